#pragma once

#include "features/examens/domain/entities/examen_entities.h"
#include "framework/state/widget_watcher.h"

#include <QDialog>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace korvane {

namespace ui {
class Spinner;
}

// The convoked pupils of one exam, in a panel rising from the bottom of the window: it opens at
// 60 % of the window's height and its handle pulls it up to 95 %. It follows the exam's
// convocation list, so a run made while it is open shows at once.
class ConvocationsSheet : public QDialog {
    Q_OBJECT
public:
    ConvocationsSheet(state::ProviderScope& scope, Examen examen, QWidget* parent);

    QString titre() const;
    // "chargement", "message" or "liste".
    QString etat() const;
    QString message() const;
    // One row per convocation: seat badge, name, second line, room (or "Sans place").
    QList<QStringList> lignes() const;
    // The room column's colour of row `i`.
    QColor couleurSalle(int i) const;
    // Height as a share of the window's.
    double part() const { return part_; }
    void setPart(double part);

    static constexpr double kPartInitiale = 0.60;
    static constexpr double kPartMax = 0.95;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    void placer();

    state::ProviderScope& scope_;
    Examen examen_;
    state::WidgetWatcher watcher_;
    QWidget* poignee_;
    QLabel* titre_;
    QStackedWidget* corps_;
    QWidget* chargement_;
    QLabel* message_;
    QWidget* liste_;
    QVBoxLayout* lignes_;
    double part_ = kPartInitiale;
    int departGlisse_ = -1;
    double partDepart_ = 0;
};

} // namespace korvane
