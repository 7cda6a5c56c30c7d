/*
 * Builds a settings row as a horizontal layout: pictogram, then a column with the title and the
 * caption, then an optional chevron. The row starts without an action; setAction installs one
 * through ui::setClickAction, and painting asks estActive whether to react. Enter and leave events
 * only flip survol_ and request a repaint, and paintEvent turns that state into a background tint.
 */
#include "features/parametres/presentation/widgets/ligne_parametre.h"

#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "core/widgets/icone.h"
#include "framework/ui/clickable.h"
#include "framework/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace korvane {

LigneParametre::LigneParametre(const QString& icone, const QString& titre, const QString& sousTitre,
                               QWidget* parent)
    : QWidget(parent)
    , icone_(icone)
    , pictogramme_(new QLabel(this))
    , titre_(ui::makeText(ui::Text::Body, titre, {.strong = true}, this))
    , sousTitre_(ui::makeText(ui::Text::Caption, sousTitre, {.tone = ui::Tone::Muted}, this)) {
    const AppColorScheme couleurs = AppTheme::light().colors();
    setObjectName(QStringLiteral("ligneParametre"));
    setAccessibleName(titre);
    // Without a caption the row may shrink to 52 pixels; with one it needs at least 60.
    setMinimumHeight(sousTitre.isEmpty() ? 52 : 60);
    pictogramme_->setFixedSize(24, 24);
    pictogramme_->setPixmap(pixmapIcone(icone_, couleurs.onSurfaceVariant, 22));
    pictogramme_->setAlignment(Qt::AlignCenter);
    titre_->setObjectName(QStringLiteral("titre"));
    sousTitre_->setObjectName(QStringLiteral("sousTitre"));
    sousTitre_->setWordWrap(true);
    // A hidden label takes no room in the layout, so a title alone stays vertically centred.
    sousTitre_->setVisible(!sousTitre.isEmpty());

    auto* ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(16, 8, 16, 8);
    ligne->setSpacing(16);
    ligne->addWidget(pictogramme_, 0, Qt::AlignVCenter);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(2);
    textes->addWidget(titre_);
    textes->addWidget(sousTitre_);
    ligne->addLayout(textes, 1);
}

QString LigneParametre::titre() const {
    return titre_->text();
}

QString LigneParametre::sousTitre() const {
    return sousTitre_->text();
}

// Keeps no flag of its own, so the answer follows whatever click action the row currently carries.
bool LigneParametre::estActive() const {
    return ui::isClickable(this);
}

// The chevron is created at most once, however often the action is replaced. Passing false later
// leaves an existing chevron in place.
void LigneParametre::setAction(std::function<void()> action, bool chevron) {
    ui::setClickAction(this, std::move(action));
    if (chevron && !chevron_) {
        chevron_ = new QLabel(this);
        chevron_->setObjectName(QStringLiteral("chevron"));
        chevron_->setPixmap(
            pixmapIcone(QStringLiteral("chevron_right"), AppTheme::light().colors().onSurfaceVariant, 20));
        // The cast relies on the constructor having installed a QHBoxLayout; change both together.
        static_cast<QHBoxLayout*>(layout())->addWidget(chevron_, 0, Qt::AlignVCenter);
    }
}

// The pixmap is rendered in a fixed colour, so it has to be produced again from icone_. The
// chevron keeps its own colour.
void LigneParametre::setCouleur(const QColor& couleur) {
    ui::setTextLook(titre_, ui::Text::Body, {.strong = true, .color = couleur});
    pictogramme_->setPixmap(pixmapIcone(icone_, couleur, 22));
}

// Keyboard focus gets the same tint as the mouse, and an inert row gets none.
void LigneParametre::paintEvent(QPaintEvent*) {
    if (!estActive() || !(survol_ || hasFocus()))
        return;
    QPainter p(this);
    p.fillRect(rect(), palette::hoverOverlay);
}

void LigneParametre::enterEvent(QEnterEvent* event) {
    survol_ = true;
    update();
    QWidget::enterEvent(event);
}

void LigneParametre::leaveEvent(QEvent* event) {
    survol_ = false;
    update();
    QWidget::leaveEvent(event);
}

} // namespace korvane
