#pragma once

#include "features/lmd/data/deliberation_data.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

namespace korvane {

namespace state {
class ProviderScope;
}
namespace ui {
class BusyButton;
}

// Chooses a level, a year and a semester (or the year's results) of the programme and prints
// their deliberation minutes. Closes itself once the minutes have lines; closed earlier, the
// print still goes on and a failure shows on the window's snack bar.
class ProcesVerbalDialog : public QDialog {
    Q_OBJECT
public:
    ProcesVerbalDialog(state::ProviderScope& scope, ProgrammeDetail programme, QWidget* parent = nullptr);

    QComboBox* niveaux() const { return niveaux_; }
    QComboBox* annees() const { return annees_; }
    QComboBox* deliberations() const { return deliberations_; }
    QLabel* erreur() const { return erreur_; }
    QPushButton* boutonAnnuler() const { return annuler_; }
    ui::BusyButton* boutonImprimer() const { return imprimer_; }

    void imprimer();

    // Four years ending with the current one, oldest first.
    static QStringList anneesProposees(const QString& anneeCourante);

private:
    void remplirDeliberations();
    void setErreur(const QString& texte);
    void setOccupe(bool occupe);
    static QCoro::Task<> executer(QPointer<ProcesVerbalDialog> moi, QPointer<QWidget> fenetre,
                                  std::shared_ptr<LmdSuiviService> service, QString programmeId,
                                  QString codeProgramme, QString niveauId, QString niveau, QString annee,
                                  std::optional<QString> semestreId);

    state::ProviderScope& scope_;
    ProgrammeDetail programme_;
    QLabel* erreur_;
    QComboBox* niveaux_;
    QComboBox* annees_;
    QComboBox* deliberations_;
    QPushButton* annuler_;
    ui::BusyButton* imprimer_;
};

} // namespace korvane
