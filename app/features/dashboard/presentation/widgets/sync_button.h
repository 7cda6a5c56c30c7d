#pragma once

#include "core/sync/sync_status.h"

#include <QToolButton>

namespace korvane {

namespace ui {
class Spinner;
}

// The synchronisation button of the dashboard's top bar: a cloud with a tick when idle, a
// small white spinner (and no press) while a run goes on, a crossed-out cloud after an error
// or without network. Its tooltip adds a line when changes of other accounts wait on this
// computer: this account's runs do not send them.
class SyncButton : public QToolButton {
    Q_OBJECT
public:
    explicit SyncButton(QWidget* parent = nullptr);

    void setStatus(SyncStatus status);
    SyncStatus status() const { return status_; }
    // The changes queued by other accounts that wait on this computer, and for how many accounts.
    void setAutresComptesEnAttente(qint64 modifications, qint64 comptes);
    ui::Spinner* spinner() const { return spinner_; }

    // "Synchronisé", "Synchronisation…", "Erreur de sync", "Hors ligne".
    static QString infoBulle(SyncStatus status);
    // "2 modifications d'un autre compte attendent sur cet ordinateur."; empty when none waits.
    static QString ligneAutresComptes(qint64 modifications, qint64 comptes);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void majTextes();

    ui::Spinner* spinner_;
    SyncStatus status_ = SyncStatus::idle;
    QString autresComptes_;
};

} // namespace korvane
