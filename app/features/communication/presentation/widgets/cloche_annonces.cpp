/*
 * Shows a bell button with an unread count laid over it, both driven by annoncesNonLuesProvider.
 * The constructor builds the two widgets and then runs a first render; after that, render()
 * refreshes the icon, tooltip and badge only when the count differs from the one held in nombre_.
 * The badge stays out of the layout, so placerBadge() positions it by hand after a count change
 * and after a resize.
 */
#include "features/communication/presentation/widgets/cloche_annonces.h"

#include "core/routing/app_routes.h"
#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "core/widgets/icone.h"
#include "features/communication/presentation/providers/communication_providers.h"
#include "framework/routing/router_view.h"
#include "framework/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace korvane {

namespace {

// The unread count: white figures on a red pill.
class Pastille : public QLabel {
public:
    explicit Pastille(QWidget* parent)
        : QLabel(parent) {
        setTextFormat(Qt::PlainText);
        setContentsMargins(4, 0, 4, 0);
        QFont f = ui::textFont(ui::Text::Caption, ui::TextSize::Small);
        f.setPixelSize(10);
        f.setWeight(QFont::Bold);
        setFont(f);
        QPalette p = palette();
        p.setColor(QPalette::WindowText, palette::white);
        setPalette(p);
    }

protected:
    // Paints the pill first and lets QLabel draw the figures over it. The local painter has to end
    // before the base call, which opens its own painter on the same widget.
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppTheme::light().colors().error);
        // A radius of 8 is half the 16 px height set in placerBadge(), so the ends are fully
        // round.
        p.drawRoundedRect(QRectF(rect()), 8, 8);
        p.end();
        QLabel::paintEvent(event);
    }
};

} // namespace

ClocheAnnonces::ClocheAnnonces(state::ProviderScope& scope, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , bouton_(new QToolButton(this))
    , badge_(new Pastille(this)) {
    setObjectName(QStringLiteral("cloche_annonces"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bouton_);
    bouton_->setIconSize(QSize(24, 24));
    bouton_->setCursor(Qt::PointingHandCursor);

    badge_->setObjectName(QStringLiteral("badge"));
    badge_->setAlignment(Qt::AlignCenter);
    // The badge overlaps the button, so clicks on it must fall through to bouton_.
    badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge_->hide();

    connect(bouton_, &QToolButton::clicked, this, [this] {
        // Outside a router the click does nothing.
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
    // nombre_ starts at -1, so a first count of 0 still gets past this test and sets the icon and
    // tooltip.
    if (n == nombre_)
        return;
    nombre_ = n;
    bouton_->setIcon(icone(n > 0 ? QStringLiteral("bell_ring") : QStringLiteral("bell"), palette::white, 24));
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
    // Never narrower than high: a single digit sits in a circle, while "99+" stretches it into a
    // pill.
    const int largeur = std::max(hauteur, badge_->sizeHint().width());
    const QPoint centreIcone = bouton_->geometry().center();
    badge_->setGeometry(centreIcone.x() + 2, centreIcone.y() - 15, largeur, hauteur);
    badge_->raise();
}

} // namespace korvane
