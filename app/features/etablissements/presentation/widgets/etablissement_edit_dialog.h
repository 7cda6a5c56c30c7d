#pragma once

#include "core/widgets/kept_input.h"
#include "features/etablissements/domain/entities/etablissement.h"

#include <QDialog>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <map>

class QLabel;
class QPushButton;

namespace korvane {

namespace state {
class ProviderScope;
}
class EtabActionNotifier;
struct ModifierEtablissementPayload;
namespace ui {
class BusyButton;
}
namespace page_parts {
class BandeErreur;
}

// "Modifier <code>": the thirteen fields the documents print. "Enregistrer" waits for the web
// service; a refusal stays in the red band at the top with everything typed kept. The
// establishment is read afresh at the dialog's opening and followed: the fields the user left take
// the later reads, those typed stay, and a save waits for the read under way.
class EtablissementEditDialog : public QDialog {
    Q_OBJECT
public:
    EtablissementEditDialog(state::ProviderScope& scope, Etablissement etablissement,
                            QWidget* parent = nullptr);

    // Fields by the record's key ("nom", "sousTitre", "tutelles"...).
    QString valeur(const QString& cle) const;
    void setValeur(const QString& cle, const QString& texte);
    QWidget* editeur(const QString& cle) const;
    QString erreurNom() const;
    QString texteErreur() const;
    bool enregistrementEnCours() const { return enCours_; }
    // The dialog's own read of the establishment has not come yet.
    bool lectureEnCours() const { return lecture_.underWay(); }
    QPushButton* boutonAnnuler() const { return annuler_; }
    ui::BusyButton* boutonEnregistrer() const { return enregistrer_; }

private:
    void enregistrer();
    void envoyer();
    void reprendre(const Etablissement& lu);
    void setEnCours(bool enCours);
    static QCoro::Task<> attendreModification(QPointer<EtablissementEditDialog> moi,
                                              EtabActionNotifier& notifier, QString id,
                                              ModifierEtablissementPayload payload);

    state::ProviderScope& scope_;
    Etablissement etablissement_;
    std::map<QString, QWidget*> editeurs_;
    QLabel* erreurNom_;
    page_parts::BandeErreur* bande_;
    QPushButton* annuler_;
    ui::BusyButton* enregistrer_;
    bool enCours_ = false;
    kept_input::Fields gardes_;
    kept_input::FollowedRead lecture_;
};

} // namespace korvane
