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

QString SyncButton::ligneAutresComptes(qint64 modifications, qint64 comptes) {
    if (modifications <= 0)
        return {};
    if (comptes > 1)
        return QStringLiteral("%1 modifications de %2 autres comptes attendent sur cet ordinateur.")
            .arg(modifications)
            .arg(comptes);
    if (modifications == 1)
        return QStringLiteral("1 modification d'un autre compte attend sur cet ordinateur.");
    return QStringLiteral("%1 modifications d'un autre compte attendent sur cet ordinateur.")
        .arg(modifications);
}

void SyncButton::setAutresComptesEnAttente(qint64 modifications, qint64 comptes) {
    const QString ligne = ligneAutresComptes(modifications, comptes);
    if (ligne == autresComptes_)
        return;
    autresComptes_ = ligne;
    majTextes();
}

void SyncButton::majTextes() {
    const QString statut = infoBulle(status_);
    setToolTip(autresComptes_.isEmpty() ? statut : statut + QLatin1Char('\n') + autresComptes_);
    setAccessibleName(statut);
    setAccessibleDescription(autresComptes_);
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
    majTextes();
}

void SyncButton::resizeEvent(QResizeEvent* event) {
    QToolButton::resizeEvent(event);
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
}

} // namespace korvane
