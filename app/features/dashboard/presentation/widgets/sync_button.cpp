#include "features/dashboard/presentation/widgets/sync_button.h"

#include "core/widgets/icone.h"
#include "framework/ui/spinner.h"

namespace korvane {

SyncButton::SyncButton(QWidget* parent)
    : QToolButton(parent)
    , spinner_(new ui::Spinner(18, 2, this)) {
    setObjectName(QStringLiteral("boutonSync"));
    setIconSize(QSize(24, 24));
    setCursor(Qt::PointingHandCursor);
    spinner_->setColor(Qt::white);
    spinner_->resize(spinner_->sizeHint());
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
        return QStringLiteral("Erreur de sync");
    case SyncStatus::offline:
        return QStringLiteral("Hors ligne");
    }
    return {};
}

void SyncButton::setStatus(SyncStatus status) {
    if (status == status_)
        return;
    status_ = status;
    const bool enCours = status == SyncStatus::syncing;
    setIcon(enCours ? QIcon()
                    : icone(status == SyncStatus::idle ? QStringLiteral("cloud_check")
                                                       : QStringLiteral("cloud_off"),
                            Qt::white, 24));
    setEnabled(!enCours);
    spinner_->setVisible(enCours);
    setToolTip(infoBulle(status));
    setAccessibleName(infoBulle(status));
}

void SyncButton::resizeEvent(QResizeEvent* event) {
    QToolButton::resizeEvent(event);
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
}

} // namespace korvane
