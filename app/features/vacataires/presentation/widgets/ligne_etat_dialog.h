#pragma once

#include "features/vacataires/domain/entities/vacataires_entities.h"

#include <QDialog>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

namespace korvane {
namespace state {
class ProviderScope;
}
namespace ui {
class BusyButton;
}
namespace page_parts {
class BandeErreur;
}
} // namespace korvane

namespace korvane::vacataires {

class VacActionNotifier;

// One teacher's line of the monthly statement: hours, rate and amount per work site, ISB,
// advances and one other deduction, with a live preview of gross and net that is never sent.
// It refuses nothing: what does not read counts as 0 and the web service decides.
class LigneEtatDialog : public QDialog {
    Q_OBJECT
public:
    LigneEtatDialog(state::ProviderScope& scope, const EtatVacation& etat, LigneEtatVacation ligne,
                    QWidget* parent = nullptr);

    QLineEdit* discipline() const { return _discipline; }
    QLineEdit* heures(int i) const { return _heures[static_cast<size_t>(i)]; }
    QLineEdit* taux(int i) const { return _taux[static_cast<size_t>(i)]; }
    QLineEdit* montant(int i) const { return _montants[static_cast<size_t>(i)]; }
    QLineEdit* isb() const { return _isb; }
    QLineEdit* avances() const { return _avances; }
    QLineEdit* autres() const { return _autres; }
    QLineEdit* autresLibelle() const { return _autresLibelle; }
    QLabel* apercu() const { return apercu_; }
    // Null unless the teacher recorded sessions this month.
    QPushButton* boutonReprendre() const { return reprendre_; }
    // Null for a line that is not entered.
    QPushButton* boutonRetirer() const { return retirer_; }
    QPushButton* boutonAnnuler() const { return annuler_; }
    ui::BusyButton* boutonEnregistrer() const { return enregistrer_; }
    QString texteErreur() const;
    bool apercuNegatif() const { return net_ < 0; }

    // Digits only are read: "12 500" gives 12500, "1.5" gives 15; nothing or too long gives 0.
    static qint64 _lireEntier(const QString& texte);
    // "7,5" and "7.5" give 7.5; anything unreadable ("1,5,2", "NaN", "1e1") gives 0.
    static double _lireHeures(const QString& texte);
    static QString _txtEntier(qint64 n);
    static QString _txtHeures(double x);

private:
    void _recalculer(int i);
    void apercuCalcule();
    void _enregistrer(bool retirer = false);
    void setOccupe(bool occupe);
    static QCoro::Task<> attendre(QPointer<LigneEtatDialog> moi, VacActionNotifier& notifier,
                                  SaisieLigneVacation saisie);

    state::ProviderScope& scope_;
    LigneEtatVacation ligne_;
    qint64 net_ = 0;
    page_parts::BandeErreur* erreur_;
    QLineEdit* _discipline;
    std::array<QLineEdit*, 3> _heures{};
    std::array<QLineEdit*, 3> _taux{};
    std::array<QLineEdit*, 3> _montants{};
    QLineEdit* _isb;
    QLineEdit* _avances;
    QLineEdit* _autres;
    QLineEdit* _autresLibelle;
    QLabel* apercu_;
    QPushButton* reprendre_ = nullptr;
    QPushButton* retirer_ = nullptr;
    QPushButton* annuler_;
    ui::BusyButton* enregistrer_;
};

} // namespace korvane::vacataires
