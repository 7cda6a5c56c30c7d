#pragma once

#include "core/sync/sync_status.h"

#include <QToolButton>

namespace korvane {

namespace ui {
class Spinner;
}

// The synchronisation button of the dashboard's top bar: a cloud with a tick when idle, a
// small white spinner (and no press) while a run goes on, a crossed-out cloud after an error
// or without network.
class SyncButton : public QToolButton {
    Q_OBJECT
public:
    explicit SyncButton(QWidget* parent = nullptr);

    void setStatus(SyncStatus status);
    SyncStatus status() const { return status_; }
    ui::Spinner* spinner() const { return spinner_; }

    // "Synchronisé", "Synchronisation…", "Erreur de sync", "Hors ligne".
    static QString infoBulle(SyncStatus status);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ui::Spinner* spinner_;
    SyncStatus status_ = SyncStatus::idle;
};

} // namespace korvane
