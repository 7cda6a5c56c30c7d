#pragma once

#include "core/sync/sync_status.h"

#include <QToolButton>

namespace korvane {

namespace ui {
class Spinner;
}

// The synchronisation button of the dashboard's top bar: a cloud with a tick when idle, a
// small white spinner (and no press) while a run goes on, a crossed-out cloud after an error
// or without network, two arrows while this account's changes wait and a warning sign while
// the service refuses some the account has not seen (pressing it then lists them). Its tooltip
// says why the last run failed, how many of this account's changes wait or were refused, and
// which of them wait behind another account's change or a refusal still to be read, and adds a
// line when changes of other accounts wait on this computer: this account's runs do not send them.
class SyncButton : public QToolButton {
    Q_OBJECT
public:
    explicit SyncButton(QWidget* parent = nullptr);

    void setStatus(SyncStatus status);
    SyncStatus status() const { return status_; }
    // The changes queued by other accounts that wait on this computer, for how many accounts, and
    // those of theirs the service refused.
    void setAutresComptesEnAttente(qint64 modifications, qint64 comptes, qint64 refusees = 0);
    // This account's changes still on this computer: waiting to be sent, and refused by the
    // service, with the service's words for the first refusal. While any remain, the button never
    // says everything is synchronised.
    void setModificationsPropres(qint64 enAttente, qint64 refusees, const QString& premierRefus);
    // This account's refused changes it has not seen yet: pressing the button shows them.
    qint64 refusees() const { return refusees_; }
    // Of this account's waiting changes, those held behind an earlier change of their record made
    // here by another account (`compte`: its name, empty when unknown): they leave only after it.
    void setRetenuesParAutreCompte(qint64 retenues, const QString& compte);
    // Of the others, those held behind a refused change of their record whose service copy is still
    // to be read: they leave once it is.
    void setRetenuesDerriereRefus(qint64 retenues);
    // Why the last run failed; shown first in the detail while the status is `error`.
    void setRaisonErreur(const QString& raison);
    ui::Spinner* spinner() const { return spinner_; }

    // "Synchronisé", "Synchronisation…", "Erreur de synchronisation", "Hors ligne".
    static QString infoBulle(SyncStatus status);
    // "2 modifications d'un autre compte attendent sur cet ordinateur." and "1 modification d'un
    // autre compte a été refusée par le service.", one line each when there is any; empty when none.
    static QString ligneAutresComptes(qint64 modifications, qint64 comptes, qint64 refusees = 0);
    // "1 modification de ce compte attend d'être envoyée." and "1 modification refusée par le
    // service : « … »", one line each when there is any; empty when none.
    static QString lignesPropres(qint64 enAttente, qint64 refusees, const QString& premierRefus);
    // "1 modification de ce compte partira après l'envoi d'une modification de <compte> faite sur
    // ce poste, à sa prochaine connexion." (whenSent); empty when none.
    static QString ligneRetenues(qint64 retenues, const QString& compte);
    // "1 modification de ce compte partira quand le serveur répondra de nouveau : une modification
    // précédente du même enregistrement a été refusée, …" (whenSent); empty when none.
    static QString ligneDerriereRefus(qint64 retenues);
    // The first line: the status, but "Modifications en attente" or "Modifications refusées"
    // instead of "Synchronisé" while this account's changes remain.
    QString texteStatut() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void majTextes();
    void majIcone();

    ui::Spinner* spinner_;
    SyncStatus status_ = SyncStatus::idle;
    QString autresComptes_;
    qint64 enAttente_ = 0;
    qint64 refusees_ = 0;
    QString premierRefus_;
    QString retenues_;
    QString derriereRefus_;
    QString raisonErreur_;
};

} // namespace korvane
