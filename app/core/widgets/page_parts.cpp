/*
 * Supplies the shared parts of list and form pages: a floating button, a centred column, a tinted
 * icon disc, a message view, an error band, and a stack that shows loading, a message or a list.
 * CorpsListe ties several together: montrerMessage fills its MessageView, montrerListe swaps the
 * content through remplacerContenu, and both then switch the visible page. The floating button
 * belongs to no layout, so its page has to call placerBoutonFlottant again whenever the page's
 * size or the button's text changes.
 */
#include "core/widgets/page_parts.h"

#include "core/errors/store_failure.h"
#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "core/widgets/icone.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/spinner.h"
#include "framework/ui/text.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace korvane::page_parts {

QPushButton* boutonFlottant(const QString& libelle, QWidget* page) {
    auto* bouton = new QPushButton(libelle, page);
    bouton->setObjectName(QStringLiteral("boutonFlottant"));
    bouton->setIcon(icone(QStringLiteral("add"), AppTheme::light().colors().onPrimary, 20));
    bouton->setIconSize(QSize(20, 20));
    bouton->setMinimumHeight(48);
    bouton->setCursor(Qt::PointingHandCursor);
    bouton->adjustSize();
    bouton->raise();
    return bouton;
}

void placerBoutonFlottant(QPushButton* bouton, QWidget* page) {
    // Starting again from the size hint keeps the extra 16 px from adding up over repeated calls.
    // A hint 150 wide gives 166, which puts the button at x = 800 - 166 - 24 = 610 on a page 800
    // wide.
    bouton->adjustSize();
    bouton->resize(std::max(bouton->width() + 16, 140), std::max(bouton->height(), 48));
    bouton->move(page->width() - bouton->width() - 24, page->height() - bouton->height() - 24);
    // Widgets added to the page since the last call would otherwise cover the button.
    bouton->raise();
}

QVBoxLayout* colonneCentree(QWidget* contenu, int espacement) {
    auto* ligne = new QHBoxLayout(contenu);
    ligne->setContentsMargins(24, 20, 24, 96); // room for the floating button
    auto* colonneWidget = new QWidget;
    colonneWidget->setMaximumWidth(820);
    auto* colonne = new QVBoxLayout(colonneWidget);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(espacement);
    // With stretches of 1, 100 and 1 the column takes nearly all the width until it reaches its
    // 820 px maximum; what is left over is then shared between the two sides, which centres it.
    ligne->addStretch(1);
    ligne->addWidget(colonneWidget, 100);
    ligne->addStretch(1);
    return colonne;
}

void remplacerContenu(QScrollArea* liste, QWidget* contenu) {
    // Read before the content goes, because the scroll range changes with it. Setting the value
    // back clamps it to the new range, so shorter content ends up at its end.
    const int position = liste->verticalScrollBar()->value();
    // takeWidget hands over ownership, so the old content is deleted here, at once: no code of a
    // widget inside it may still be running. On an empty area it returns null, which delete
    // ignores.
    delete liste->takeWidget();
    liste->setWidget(contenu);
    liste->verticalScrollBar()->setValue(position);
}

IconeRonde::IconeRonde(const QString& icone, const QColor& couleur, int diametre, QWidget* parent)
    : QWidget(parent)
    , icone_(icone)
    , couleur_(couleur)
    , diametre_(diametre) {
    setFixedSize(diametre, diametre);
}

void IconeRonde::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor teinte = couleur_;
    teinte.setAlphaF(0.12);
    p.setPen(Qt::NoPen);
    p.setBrush(teinte);
    p.drawEllipse(rect());
    // The icon takes half the disc: 48 px in a disc of 96, set 24 px in from each side.
    const int cote = diametre_ / 2;
    const QPixmap image = pixmapIcone(icone_, couleur_, cote, devicePixelRatioF());
    p.drawPixmap(QRect((width() - cote) / 2, (height() - cote) / 2, cote, cote), image);
}

bool estRefus(const FailurePtr& echec) {
    // A null failure is no refusal, and the test comes first because the next ones dereference the
    // pointer.
    return echec &&
           (echec->is<ForbiddenFailure>() || echec->is<OfflineFailure>() || isLaterVersionFailure(echec));
}

MessageView::MessageView(QWidget* parent)
    : QWidget(parent)
    , cadreIcone_(new QWidget)
    , texte_(ui::makeText(ui::Text::Body, {}, {.size = ui::TextSize::Large})) {
    texte_->setObjectName(QStringLiteral("texteMessage"));
    texte_->setAlignment(Qt::AlignCenter);
    texte_->setWordWrap(true);
    texte_->setMaximumWidth(520);
    // This holder keeps the icon's place in the column while afficher replaces the disc inside it.
    auto* cadre = new QHBoxLayout(cadreIcone_);
    cadre->setContentsMargins(0, 0, 0, 0);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(32, 32, 32, 32);
    colonne->setSpacing(16);
    colonne->addStretch(1);
    colonne->addWidget(cadreIcone_, 0, Qt::AlignHCenter);
    // Centred by stretches, not by an alignment: an aligned wrapped label gets the height of its
    // one-line width and cuts its second line.
    auto* ligneTexte = new QHBoxLayout;
    ligneTexte->addStretch(1);
    ligneTexte->addWidget(texte_, 100);
    ligneTexte->addStretch(1);
    colonne->addLayout(ligneTexte);
    colonne->addStretch(1);
}

void MessageView::afficher(const QString& icone, const QColor& couleur, const QString& texte) {
    // Deleting the old disc also removes it from the holder's layout, so the new one takes its
    // place instead of standing beside it.
    delete rond_;
    rond_ = new IconeRonde(icone, couleur, 96);
    cadreIcone_->layout()->addWidget(rond_);
    icone_ = icone;
    texte_->setText(texte);
}

void MessageView::afficherRefus(const Failure& refus) {
    // The lock stands for every refusal that is neither an offline nor a cache failure.
    QString icone = QStringLiteral("lock");
    if (refus.is<OfflineFailure>())
        icone = QStringLiteral("cloud_off");
    else if (refus.is<CacheFailure>())
        icone = QStringLiteral("warning");
    afficher(icone, palette::amber, refus.message());
}

QString MessageView::texte() const {
    return texte_->text();
}

BandeErreur::BandeErreur(QWidget* parent)
    : QWidget(parent)
    , texte_(ui::makeText(ui::Text::Body, {}, {.tone = ui::Tone::Error})) {
    setObjectName(QStringLiteral("bandeErreur"));
    texte_->setWordWrap(true);
    auto* ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(12, 10, 12, 10);
    ligne->setSpacing(8);
    auto* pictogramme = new QLabel;
    pictogramme->setPixmap(pixmapIcone(QStringLiteral("error"), AppTheme::light().colors().error, 20));
    ligne->addWidget(pictogramme, 0, Qt::AlignTop);
    ligne->addWidget(texte_, 1);
    hide();
}

void BandeErreur::setTexte(const QString& texte) {
    texte_->setText(texte);
    // Read before setVisible changes it. isHidden tells whether the band itself was hidden, even
    // while its window is not on screen yet, where isVisible would be false either way.
    const bool appears = isHidden() && !texte.isEmpty();
    setVisible(!texte.isEmpty());
    if (texte.isEmpty())
        return;
    // A dialog on screen grows to hold the band, instead of squeezing what lies under it.
    auto* dialog = qobject_cast<QDialog*>(window());
    if (appears && dialog && dialog->isVisible() && dialog->layout()) {
        // Showing the band only schedules a new layout; activating it now makes the sizes asked
        // for below count the band.
        dialog->layout()->activate();
        // Wrapped text makes the height depend on the width, so the dialog's current width is used
        // where its layout supports that. The dialog is only enlarged: with 360 wanted, 300
        // becomes 360 and 400 stays.
        const int wanted = dialog->hasHeightForWidth() ? dialog->heightForWidth(dialog->width())
                                                       : dialog->sizeHint().height();
        if (dialog->height() < wanted)
            dialog->resize(dialog->width(), wanted);
    }
    montrer();
}

void BandeErreur::montrer() {
    // The user may be far down the scrolled form that holds the band: a message out of sight
    // would change nothing they see.
    ui::scrollIntoView(this);
}

QString BandeErreur::texte() const {
    return texte_->text();
}

void BandeErreur::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fond = AppTheme::light().colors().error;
    fond.setAlphaF(0.08);
    QColor bord = AppTheme::light().colors().error;
    bord.setAlphaF(0.35);
    QPainterPath forme;
    // The half-pixel inset centres the 1 px border on whole pixels, which keeps it sharp and
    // inside the widget.
    forme.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.fillPath(forme, fond);
    p.setPen(bord);
    p.drawPath(forme);
}

// Without a list from the caller it makes its own scroll area; either way the stack becomes the
// parent of all three pages.
CorpsListe::CorpsListe(QScrollArea* liste, QWidget* parent)
    : QStackedWidget(parent)
    , chargement_(new QWidget)
    , message_(new MessageView)
    , liste_(liste ? liste : new QScrollArea) {
    auto* centre = new QVBoxLayout(chargement_);
    centre->addWidget(new ui::Spinner(40, 4), 0, Qt::AlignCenter);
    chargement_->setObjectName(QStringLiteral("chargement"));
    message_->setObjectName(QStringLiteral("message"));
    liste_->setObjectName(QStringLiteral("liste"));
    ui::setUpVerticalScroll(liste_);
    // The first page added becomes the current one, so the stack opens on loading.
    addWidget(chargement_);
    addWidget(message_);
    addWidget(liste_);
}

void CorpsListe::montrerChargement() {
    setCurrentWidget(chargement_);
}

void CorpsListe::montrerMessage(const QString& icone, const QColor& couleur, const QString& texte) {
    message_->afficher(icone, couleur, texte);
    setCurrentWidget(message_);
}

void CorpsListe::montrerListe(QWidget* contenu) {
    remplacerContenu(liste_, contenu);
    setCurrentWidget(liste_);
}

QString CorpsListe::etat() const {
    // Returns "chargement", "message" or "liste", the object names given in the constructor;
    // renaming a page there changes what callers compare with.
    return currentWidget()->objectName();
}

QColor CorpsListe::couleurEchec() {
    return palette::amber;
}

} // namespace korvane::page_parts
