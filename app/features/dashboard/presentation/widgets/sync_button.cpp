/*
 * Shows the synchronisation state on a button through its icon, tooltip and accessible texts. Each
 * setter returns early when nothing changes, else stores its value and has majTextes() rebuild all
 * the texts; the setters the icon depends on call majIcone() too. The static functions turn counts
 * into French sentences and give an empty string when there is nothing to tell, which majTextes()
 * then leaves out. During a run the button is disabled and a spinner takes the icon's place.
 */
#include "features/dashboard/presentation/widgets/sync_button.h"

#include "core/errors/deferral.h"
#include "core/widgets/icone.h"
#include "framework/ui/spinner.h"

#include <QStringList>

namespace korvane {

SyncButton::SyncButton(QWidget* parent)
    : QToolButton(parent)
    , spinner_(new ui::Spinner(18, 2, this)) {
    setObjectName(QStringLiteral("boutonSync"));
    setIconSize(QSize(24, 24));
    setCursor(Qt::PointingHandCursor);
    spinner_->setColor(Qt::white);
    spinner_->resize(spinner_->sizeHint());
    // The spinner lies over the button, so mouse events must pass through it.
    spinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
    spinner_->hide();
    status_ = SyncStatus::offline; // so that the first setStatus applies
    setStatus(SyncStatus::idle);
}

QString SyncButton::infoBulle(SyncStatus status) {
    switch (status) {
    case SyncStatus::idle:
        return QStringLiteral("Synchronisé");
    case SyncStatus::syncing:
        return QStringLiteral("Synchronisation…");
    case SyncStatus::error:
        return QStringLiteral("Erreur de synchronisation");
    case SyncStatus::offline:
        return QStringLiteral("Hors ligne");
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new status is not handled.
    return {};
}

// Gives up to two lines, one for the waiting changes and one for the refused. With 3 changes of 2
// accounts and 1 refused: "3 modifications de 2 autres comptes attendent sur cet ordinateur.",
// then "1 modification d'un autre compte a été refusée par le service." All counts at zero give an
// empty string.
QString SyncButton::ligneAutresComptes(qint64 modifications, qint64 comptes, qint64 refusees) {
    QStringList lignes;
    if (modifications > 0 && comptes > 1)
        lignes << QStringLiteral("%1 modifications de %2 autres comptes attendent sur cet ordinateur.")
                      .arg(modifications)
                      .arg(comptes);
    else if (modifications == 1)
        lignes << QStringLiteral("1 modification d'un autre compte attend sur cet ordinateur.");
    else if (modifications > 1)
        lignes << QStringLiteral("%1 modifications d'un autre compte attendent sur cet ordinateur.")
                      .arg(modifications);
    // Refused changes wait for nothing: their authors see them and the service's words.
    if (refusees == 1)
        lignes << QStringLiteral("1 modification d'un autre compte a été refusée par le service.");
    else if (refusees > 1)
        lignes << QStringLiteral("%1 modifications d'autres comptes ont été refusées par le service.")
                      .arg(refusees);
    return lignes.join(QLatin1Char('\n'));
}

// Waiting changes come first, then refused ones with the first refusal's words. With 2 waiting, 1
// refused and the words "Doublon", the second line reads "1 modification refusée par le service :
// « Doublon »".
QString SyncButton::lignesPropres(qint64 enAttente, qint64 refusees, const QString& premierRefus) {
    QStringList lignes;
    if (enAttente == 1)
        lignes << QStringLiteral("1 modification de ce compte attend d'être envoyée.");
    else if (enAttente > 1)
        lignes << QStringLiteral("%1 modifications de ce compte attendent d'être envoyées.").arg(enAttente);
    const QString paroles = premierRefus.trimmed().isEmpty() ? QString()
                                                             : QStringLiteral(" : « %1 »").arg(premierRefus.trimmed());
    // The words are joined on after .arg() has filled in the count, so a "%1" inside them is left
    // as it stands.
    if (refusees == 1)
        lignes << QStringLiteral("1 modification refusée par le service") + paroles;
    else if (refusees > 1)
        lignes << QStringLiteral("%1 modifications refusées par le service ; la première").arg(refusees) + paroles;
    return lignes.join(QLatin1Char('\n'));
}

// whenSent() builds the sentence around the subject. The agreement follows the count because
// "modification" is feminine: singular for 1, plural above.
QString SyncButton::ligneRetenues(qint64 retenues, const QString& compte) {
    if (retenues <= 0)
        return {};
    const QString sujet = retenues == 1 ? QStringLiteral("1 modification de ce compte")
                                        : QStringLiteral("%1 modifications de ce compte").arg(retenues);
    return whenSent(Deferral(true, compte), sujet,
                    retenues == 1 ? Agreement::feminine : Agreement::femininePlural);
}

// Same subject and agreement as ligneRetenues(), but the deferral names no account and sets its
// third argument instead.
QString SyncButton::ligneDerriereRefus(qint64 retenues) {
    if (retenues <= 0)
        return {};
    const QString sujet = retenues == 1 ? QStringLiteral("1 modification de ce compte")
                                        : QStringLiteral("%1 modifications de ce compte").arg(retenues);
    return whenSent(Deferral(true, std::nullopt, true), sujet,
                    retenues == 1 ? Agreement::feminine : Agreement::femininePlural);
}

void SyncButton::setRetenuesDerriereRefus(qint64 retenues) {
    const QString ligne = ligneDerriereRefus(retenues);
    // Compares the finished sentences, so a call that would leave the tooltip as it is does no
    // work.
    if (ligne == derriereRefus_)
        return;
    derriereRefus_ = ligne;
    majTextes();
}

void SyncButton::setRetenuesParAutreCompte(qint64 retenues, const QString& compte) {
    const QString ligne = ligneRetenues(retenues, compte);
    if (ligne == retenues_)
        return;
    retenues_ = ligne;
    majTextes();
}

// The icon depends on these counts as well as the texts, so both are redone, after the members
// they read have been set.
void SyncButton::setModificationsPropres(qint64 enAttente, qint64 refusees, const QString& premierRefus) {
    if (enAttente == enAttente_ && refusees == refusees_ && premierRefus == premierRefus_)
        return;
    enAttente_ = enAttente;
    refusees_ = refusees;
    premierRefus_ = premierRefus;
    majIcone();
    majTextes();
}

void SyncButton::setRaisonErreur(const QString& raison) {
    if (raison == raisonErreur_)
        return;
    // Kept whatever the status, though majTextes() shows it only in the error state; it can
    // therefore be set before or after setStatus().
    raisonErreur_ = raison;
    majTextes();
}

void SyncButton::setAutresComptesEnAttente(qint64 modifications, qint64 comptes, qint64 refusees) {
    const QString ligne = ligneAutresComptes(modifications, comptes, refusees);
    if (ligne == autresComptes_)
        return;
    autresComptes_ = ligne;
    majTextes();
}

// The counts alter the wording only when idle, and refusals outrank waiting changes: 2 refused and
// 5 waiting read "Modifications refusées". majIcone() follows the same order, so a change here
// belongs there too.
QString SyncButton::texteStatut() const {
    // Nothing of this account's waits or was refused: only then is everything sent.
    if (status_ == SyncStatus::idle && refusees_ > 0)
        return QStringLiteral("Modifications refusées");
    if (status_ == SyncStatus::idle && enAttente_ > 0)
        return QStringLiteral("Modifications en attente");
    return infoBulle(status_);
}

// The status is the first line and the details follow, from the most pressing: the error's reason,
// this account's changes, those held back, then the other accounts'.
void SyncButton::majTextes() {
    const QString statut = texteStatut();
    QStringList details;
    if (status_ == SyncStatus::error && !raisonErreur_.trimmed().isEmpty())
        details << raisonErreur_.trimmed();
    if (const QString propres = lignesPropres(enAttente_, refusees_, premierRefus_); !propres.isEmpty())
        details << propres;
    if (!retenues_.isEmpty())
        details << retenues_;
    if (!derriereRefus_.isEmpty())
        details << derriereRefus_;
    if (!autresComptes_.isEmpty())
        details << autresComptes_;
    const QString detail = details.join(QLatin1Char('\n'));
    // With no details the tooltip is the status alone, without an empty line after it.
    setToolTip(detail.isEmpty() ? statut : statut + QLatin1Char('\n') + detail);
    // A screen reader gets the short status as the name and the details apart, as the description.
    setAccessibleName(statut);
    setAccessibleDescription(detail);
}

// Error and offline share "cloud_off"; the counts matter only when idle. During a run the icon is
// emptied, or it would show under the spinner.
void SyncButton::majIcone() {
    const bool enCours = status_ == SyncStatus::syncing;
    QString nom = QStringLiteral("cloud_off");
    if (status_ == SyncStatus::idle)
        nom = refusees_ > 0 ? QStringLiteral("warning")
                            : (enAttente_ > 0 ? QStringLiteral("sync") : QStringLiteral("cloud_check"));
    setIcon(enCours ? QIcon() : icone(nom, Qt::white, 24));
}

void SyncButton::setStatus(SyncStatus status) {
    if (status == status_)
        return;
    // Stored first, since majIcone() and majTextes() read the member and not the argument.
    status_ = status;
    const bool enCours = status == SyncStatus::syncing;
    majIcone();
    // No second press can come from this button while a run is under way.
    setEnabled(!enCours);
    spinner_->setVisible(enCours);
    majTextes();
}

void SyncButton::resizeEvent(QResizeEvent* event) {
    QToolButton::resizeEvent(event);
    // The spinner is in no layout, so it is centred by hand at each resize.
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
}

} // namespace korvane
