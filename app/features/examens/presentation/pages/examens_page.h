#pragma once

#include "core/widgets/page_parts.h"
#include "features/examens/domain/entities/examen_entities.h"
#include "framework/state/consumer_widget.h"

#include <qcoro/qcorotask.h>

#include <vector>

class QPushButton;
class QStackedWidget;
class QToolButton;

namespace korvane {

namespace ui {
class AppBar;
}
class ExamenCard;
class PullToRefreshArea;

// The exams: one card each, the planning form, convocation runs, grade publication and
// cancellation, each through the exams' action notifier whose outcome shows in a snack bar.
class ExamensPage : public state::ConsumerWidget {
    Q_OBJECT
public:
    explicit ExamensPage(state::ProviderScope& scope, QWidget* parent = nullptr);

    ui::AppBar* appBar() const { return appBar_; }
    QToolButton* boutonActualiser() const { return actualiser_; }
    QPushButton* boutonPlanifier() const { return planifier_; }
    // "chargement", "message" or "liste".
    QString etatCorps() const;
    page_parts::MessageView* message() const { return corps_->message(); }
    std::vector<ExamenCard*> cartes() const;

    void ouvrirFormulaire();
    void _voirConvocations(const Examen& examen);

    // Asks before an action; true only when the user chose `action`.
    static QCoro::Task<bool> _confirmer(QWidget* contexte, QString action, QString texte, QString titre);

protected:
    void render() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> publier(Examen examen);
    QCoro::Task<> annuler(Examen examen);

    ui::AppBar* appBar_;
    QToolButton* retour_;
    QToolButton* actualiser_;
    PullToRefreshArea* liste_;
    page_parts::CorpsListe* corps_;
    QPushButton* planifier_;
};

} // namespace korvane
