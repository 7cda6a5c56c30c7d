#include "features/communication/presentation/widgets/cloche_annonces.h"

#include "core/routing/app_routes.h"
#include "core/theme/app_theme.h"
#include "core/widgets/icone.h"
#include "features/communication/presentation/providers/communication_providers.h"
#include "framework/routing/router_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace korvane {

ClocheAnnonces::ClocheAnnonces(state::ProviderScope& scope, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , bouton_(new QToolButton(this))
    , badge_(new QLabel(this)) {
    setObjectName(QStringLiteral("cloche_annonces"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bouton_);
    bouton_->setIconSize(QSize(24, 24));
    bouton_->setCursor(Qt::PointingHandCursor);

    badge_->setObjectName(QStringLiteral("badge"));
    badge_->setAlignment(Qt::AlignCenter);
    badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge_->setStyleSheet(
        QStringLiteral(
            "QLabel#badge { background-color: %1; color: white; border-radius: 8px; font-size: 10px;"
            " font-weight: 700; padding: 0px 4px; }")
            .arg(AppTheme::light().colors().error.name()));
    badge_->hide();

    connect(bouton_, &QToolButton::clicked, this, [this] {
        if (auto* router = routing::RouterView::routerOf(this))
            router->push(AppRoutes::annonces);
    });
    renderNow();
}

QString ClocheAnnonces::infoBulle(qint64 nombre) {
    if (nombre <= 0)
        return QStringLiteral("Mes annonces");
    return QStringLiteral("Mes annonces (%1 non lue%2)")
        .arg(nombre)
        .arg(nombre == 1 ? QString() : QStringLiteral("s"));
}

QString ClocheAnnonces::texteBadge(qint64 nombre) {
    if (nombre <= 0)
        return {};
    return nombre > 99 ? QStringLiteral("99+") : QString::number(nombre);
}

void ClocheAnnonces::render() {
    const auto valeur = watch(annoncesNonLuesProvider);
    // Nothing yet, or a failed count, shows as 0.
    const qint64 n = valeur.hasValue() ? valeur.value() : 0;
    if (n == nombre_)
        return;
    nombre_ = n;
    bouton_->setIcon(icone(n > 0 ? QStringLiteral("bell_ring") : QStringLiteral("bell"), Qt::white, 24));
    const QString bulle = infoBulle(n);
    bouton_->setToolTip(bulle);
    bouton_->setAccessibleName(bulle);
    badge_->setText(texteBadge(n));
    badge_->setVisible(n > 0);
    placerBadge();
}

void ClocheAnnonces::resizeEvent(QResizeEvent* event) {
    ConsumerWidget::resizeEvent(event);
    placerBadge();
}

void ClocheAnnonces::placerBadge() {
    badge_->adjustSize();
    const int hauteur = 16;
    const int largeur = std::max(hauteur, badge_->sizeHint().width());
    const QPoint centreIcone = bouton_->geometry().center();
    badge_->setGeometry(centreIcone.x() + 2, centreIcone.y() - 15, largeur, hauteur);
    badge_->raise();
}

} // namespace korvane
