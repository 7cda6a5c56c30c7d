/*
 * A sheet at the bottom of the parent's window that lists the pupils called to one exam. The
 * constructor stacks three pages, a spinner, a message and a scrolled list, and render chooses
 * among them from the exam's convocations provider, run again through the watcher. part_ is the
 * share of the window's height that the sheet covers: setPart bounds it and placer turns it into a
 * geometry. eventFilter receives both the handle's mouse events, which change that share, and the
 * window's moves and resizes, which call for a new placement.
 */
#include "features/examens/presentation/widgets/convocations_sheet.h"

#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "features/examens/presentation/providers/examens_providers.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/spinner.h"
#include "framework/ui/text.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace korvane {

namespace {

// The seat number in a tinted circle, "–" without one.
class PastillePlace : public QWidget {
public:
    // The parameter is moved into texte_, so the body must use the member.
    explicit PastillePlace(QString texte)
        : texte_(std::move(texte)) {
        setFixedSize(36, 36);
        setFont(ui::textFont(ui::Text::Body, ui::TextSize::Small, true));
        setObjectName(QStringLiteral("place"));
        // The text is painted rather than held by a label, so assistive tools get it from the
        // accessible name.
        setAccessibleName(texte_);
    }
    QString texte() const { return texte_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor primaire = AppTheme::light().colors().primary;
        QColor fond = primaire;
        // 28 out of 255 is about 11 % opacity: a pale disc under a number drawn in the full
        // colour.
        fond.setAlpha(28);
        p.setPen(Qt::NoPen);
        p.setBrush(fond);
        p.drawEllipse(rect());
        p.setPen(primaire);
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, texte_);
    }

private:
    QString texte_;
};

// The bar the sheet is pulled up by.
class Poignee : public QWidget {
protected:
    // Centres a bar of 40 by 4: in a handle 400 wide and 20 high it starts at x 180 and y 8. The
    // rest of the height still takes the mouse.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppTheme::light().colors().outline);
        p.drawRoundedRect(QRectF((width() - 40) / 2.0, (height() - 4) / 2.0, 40, 4), 2, 2);
    }
};

} // namespace

// titre_ reads the member examen_, since the parameter has been moved into it; examen_ must
// therefore stay declared before titre_.
ConvocationsSheet::ConvocationsSheet(state::ProviderScope& scope, Examen examen, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , scope_(scope)
    , examen_(std::move(examen))
    , watcher_(scope, [this] { render(); })
    , poignee_(new Poignee)
    , titre_(ui::makeText(ui::Text::Section, QStringLiteral("Convocations — ") + examen_.libelle, {.strong = true},
                          "titreConvocations"))
    , corps_(new QStackedWidget)
    , chargement_(new QWidget)
    , message_(ui::makeText(ui::Text::Body, {}, {.tone = ui::Tone::Muted}, "messageConvocations"))
    , liste_(new QWidget)
    , lignes_(new QVBoxLayout(liste_)) {
    setObjectName(QStringLiteral("convocationsSheet"));
    setWindowTitle(titre_->text());
    // Blocks the parent's window but not the application's other windows.
    setWindowModality(Qt::WindowModal);
    setAutoFillBackground(true);

    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(20, 8, 20, 12);
    colonne->setSpacing(8);
    poignee_->setObjectName(QStringLiteral("poignee"));
    poignee_->setFixedHeight(20);
    poignee_->setCursor(Qt::SizeVerCursor);
    // The handle only paints itself; pressing and dragging are dealt with in eventFilter.
    poignee_->installEventFilter(this);
    colonne->addWidget(poignee_);
    titre_->setWordWrap(true);
    colonne->addWidget(titre_);

    auto* centre = new QVBoxLayout(chargement_);
    centre->addWidget(new ui::Spinner(32, 3), 0, Qt::AlignCenter);
    chargement_->setObjectName(QStringLiteral("chargement"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    liste_->setObjectName(QStringLiteral("liste"));
    lignes_->setContentsMargins(0, 0, 0, 0);
    lignes_->setSpacing(0);
    auto* defilement = new QScrollArea;
    defilement->setObjectName(QStringLiteral("defilement"));
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    ui::setUpVerticalScroll(defilement);
    defilement->setWidget(liste_);
    // The order counts: render selects the list by index 2, and the third page is the scroll area,
    // not liste_. etat reports "liste" for whatever is neither of the first two.
    corps_->addWidget(chargement_);
    corps_->addWidget(message_);
    corps_->addWidget(defilement);
    colonne->addWidget(corps_, 1);

    // The filter goes on the window rather than on the direct parent, because placer measures the
    // window.
    if (parent)
        parent->window()->installEventFilter(this);
    // Comes last, because render needs the stacked pages and the rows' layout in place.
    watcher_.renderNow();
}

QString ConvocationsSheet::titre() const {
    return titre_->text();
}

QString ConvocationsSheet::etat() const {
    QWidget* w = corps_->currentWidget();
    return w == chargement_ ? QStringLiteral("chargement") : w == message_ ? QStringLiteral("message")
                                                                         : QStringLiteral("liste");
}

QString ConvocationsSheet::message() const {
    return message_->text();
}

// Reads the rows back from the widgets as seat, name, detail and room. It finds them by object
// name, so render must keep those names: a missing one would give a null pointer. The static_cast
// relies on "place" being given to a PastillePlace alone.
QList<QStringList> ConvocationsSheet::lignes() const {
    QList<QStringList> out;
    for (auto* ligne : liste_->findChildren<QWidget*>(QStringLiteral("convocation"), Qt::FindDirectChildrenOnly)) {
        QStringList champs;
        champs << static_cast<PastillePlace*>(ligne->findChild<QWidget*>(QStringLiteral("place")))->texte();
        for (const char* nom : {"nom", "detail", "salle"})
            champs << ligne->findChild<QLabel*>(QString::fromLatin1(nom))->text();
        out << champs;
    }
    return out;
}

// i counts the pupils' rows, not the separators. It must be within range, as value(i) gives null
// beyond it.
QColor ConvocationsSheet::couleurSalle(int i) const {
    const auto lignes = liste_->findChildren<QWidget*>(QStringLiteral("convocation"), Qt::FindDirectChildrenOnly);
    return lignes.value(i)->findChild<QLabel*>(QStringLiteral("salle"))->palette().color(QPalette::WindowText);
}

void ConvocationsSheet::render() {
    const auto valeur = watcher_.watch(convocationsProvider(examen_.id));
    // During a reload that still holds a value this test fails, and the rows are built from that
    // value instead of giving way to the spinner.
    if (valeur.isLoading() && !valeur.hasValue()) {
        corps_->setCurrentWidget(chargement_);
        return;
    }
    // An error of the future itself, distinct from the failure that a finished Result may carry,
    // tested below. Both end on the message page.
    if (valeur.hasError()) {
        message_->setText(valeur.errorMessage());
        corps_->setCurrentWidget(message_);
        return;
    }
    if (!valeur.hasValue())
        return;
    const auto& resultat = valeur.value();
    if (resultat.isFailure()) {
        message_->setText(resultat.failure()->message());
        corps_->setCurrentWidget(message_);
        return;
    }
    // A layout item does not own its widget, so both are deleted. The closing stretch has no
    // widget, and deleting null does nothing. Immediate deletion also keeps lignes() from finding
    // former rows.
    while (QLayoutItem* item = lignes_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // A separator precedes each row but the first: three pupils give two separators.
    bool premiere = true;
    for (const ConvocationExamen& c : resultat.value()) {
        if (!premiere) {
            auto* trait = new QFrame;
            trait->setFrameShape(QFrame::HLine);
            trait->setObjectName(QStringLiteral("separateur"));
            lignes_->addWidget(trait);
        }
        premiere = false;
        auto* ligne = new QWidget;
        ligne->setObjectName(QStringLiteral("convocation"));
        auto* h = new QHBoxLayout(ligne);
        h->setContentsMargins(0, 8, 0, 8);
        h->setSpacing(12);
        h->addWidget(new PastillePlace(c.numeroPlace ? QString::number(*c.numeroPlace) : QStringLiteral("–")));
        auto* textes = new QVBoxLayout;
        textes->setSpacing(0);
        textes->addWidget(ui::makeText(ui::Text::Body, c.nomComplet, {.strong = true}, "nom"));
        // Class "3e B" and number "M12" give "3e B · M12"; without a number the class stands
        // alone.
        QString detail = c.classe.value_or(QString());
        if (c.matricule)
            detail += QStringLiteral(" · ") + *c.matricule;
        textes->addWidget(ui::makeText(ui::Text::Caption, detail, {.tone = ui::Tone::Muted}, "detail"));
        h->addLayout(textes, 1);
        // The room decides, not the seat number: a pupil with a number but no room is still shown
        // as "Sans place".
        h->addWidget(c.salle ? ui::makeText(ui::Text::Body, *c.salle, {.tone = ui::Tone::Muted}, "salle")
                             : ui::makeText(ui::Text::Body, QStringLiteral("Sans place"), {.color = palette::red},
                                            "salle"));
        lignes_->addWidget(ligne);
    }
    // Keeps a short list at the top; the loop above removes this stretch at the next render.
    lignes_->addStretch(1);
    corps_->setCurrentIndex(2);
}

// Dragging down stops at kPartInitiale; it does not close the sheet.
void ConvocationsSheet::setPart(double part) {
    part_ = std::clamp(part, kPartInitiale, kPartMax);
    placer();
}

// Keeps the sheet's bottom edge on the window's: for a window at y 100, 800 high, with part_ at
// 0.5, the sheet is 400 high and starts at y 500. Without a parent the geometry is left alone.
void ConvocationsSheet::placer() {
    QWidget* fenetre = parentWidget() ? parentWidget()->window() : nullptr;
    if (!fenetre)
        return;
    const QRect cadre = fenetre->geometry();
    const int hauteur = int(cadre.height() * part_);
    setGeometry(cadre.x(), cadre.y() + cadre.height() - hauteur, cadre.width(), hauteur);
}

// Placed after the base class, since QDialog may choose a position of its own when shown.
void ConvocationsSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    placer();
}

bool ConvocationsSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == poignee_) {
        // Only mouse events are mouse events: the handle also gets style, resize and paint events.
        auto hauteurSouris = [event] { return static_cast<QMouseEvent*>(event)->globalPosition().toPoint().y(); };
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // Moves are measured from these two starting values, not from the previous move, so
            // the sheet follows the pointer back after hitting a bound. Screen coordinates are
            // needed because the handle moves with the sheet.
            departGlisse_ = hauteurSouris();
            partDepart_ = part_;
            return true;
        case QEvent::MouseMove:
            if (departGlisse_ >= 0 && parentWidget()) {
                // Screen y grows downwards, so going up from 600 to 520 gives 80, which adds 0.1
                // in a window 800 high. The cast to double avoids an integer division that would
                // give 0.
                const int delta = departGlisse_ - hauteurSouris();
                setPart(partDepart_ + double(delta) / parentWidget()->window()->height());
            }
            return true;
        case QEvent::MouseButtonRelease:
            // A negative value means that no drag is under way, which MouseMove tests.
            departGlisse_ = -1;
            return true;
        case QEvent::MouseButtonDblClick:
            // Any share below the maximum goes to the maximum, an intermediate one included; only
            // from there does it return to the initial share.
            setPart(part_ < kPartMax ? kPartMax : kPartInitiale);
            return true;
        default:
            break;
        }
    } else if (event->type() == QEvent::Resize || event->type() == QEvent::Move) {
        placer();
    }
    // Events of the window, and those of the handle not dealt with above, must go on to their
    // target; returning true would withhold them.
    return QDialog::eventFilter(watched, event);
}

} // namespace korvane
