/*
 * Shows one saved payment and offers to copy its number, print its receipt or share it. The
 * constructor builds the whole dialog once; the deferral given to it picks the band colour, which
 * the number and two icons reuse, the wording, and whether the notice box exists. A click on print
 * or share starts a coroutine that marks the dialog busy, produces the PDF from the dialog's own
 * copies of the payment, student and user, and hands it to the print sink. The user may close the
 * dialog meanwhile, so each coroutine holds a guarded pointer and tests it before touching the
 * dialog again.
 */
#include "features/frais/recu/presentation/widgets/recu_paiement_dialog.h"

#include "core/theme/palette.h"
#include "core/utils/currency_formatter.h"
#include "core/widgets/icone.h"
#include "features/frais/recu/presentation/pdf/recu_paiement_pdf_generator.h"
#include "features/frais/recu/presentation/widgets/ligne_recap.h"
#include "framework/async/fire_and_forget.h"
#include "framework/pdf/print_sink.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/spinner.h"
#include "framework/ui/text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>
#include <optional>

namespace korvane {

namespace {

// The light box of the receipt number.
const QColor kFondNumero(0xF7, 0xF8, 0xFA);
const QColor kCadreNumero(0xE5, 0xE7, 0xEB);
// The light amber box of a payment kept on this computer.
const QColor kFondAvis(0xFF, 0xF7, 0xED);
const QColor kCadreAvis(0xFD, 0xD8, 0xA8);

constexpr int kLargeurMax = 480;
constexpr QSize kTailleIcone(20, 20);
constexpr std::chrono::milliseconds kDureeCopie{1000};

// A surface of one colour, optionally framed and rounded.
class Panneau : public QWidget {
public:
    // An invalid `cadre`, such as a default QColor, means no frame; the band uses that with a
    // radius of 0.
    Panneau(QColor fond, QColor cadre, int rayon, QWidget* parent)
        : QWidget(parent)
        , fond_(fond)
        , cadre_(cadre)
        , rayon_(rayon) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(cadre_.isValid() ? QPen(cadre_, 1) : Qt::NoPen);
        p.setBrush(fond_);
        // A pen 1 wide is centred on its path, so the rectangle is drawn half a pixel inside the
        // widget. For a width of 100 it runs from 0.5 to 99.5 and the frame is not clipped at the
        // edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), rayon_, rayon_);
    }

private:
    QColor fond_;
    QColor cadre_;
    int rayon_;
};

// A white mark (the check, or the clock of a payment waiting to be sent) in its translucent disc.
class Coche : public QWidget {
public:
    // The mark is rendered once here, 36 wide, and reused at each paint. It sits in a disc of
    // fixed size 64.
    Coche(const QString& icone, QWidget* parent)
        : QWidget(parent)
        , marque_(pixmapIcone(icone, palette::white, 36)) {
        setFixedSize(64, 64);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(palette::whiteAt(64));
        p.drawEllipse(rect());
        // Sizes are compared in logical pixels: a pixmap of 72 pixels at ratio 2 counts as 36,
        // which gives an offset of (64 - 36) / 2 = 14. Its raw pixel size would push the mark off
        // centre on a dense screen.
        const QSizeF taille = marque_.deviceIndependentSize();
        p.drawPixmap(QPointF((width() - taille.width()) / 2, (height() - taille.height()) / 2), marque_);
    }

private:
    QPixmap marque_;
};

// Reads the exception's bytes as UTF-8, so accented French messages come out whole.
QString messageDeRecuPaiement(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

} // namespace

// The sentence is agreed in the masculine because it speaks of the payment, "il". The note on the
// number is added here, since notReceived is given nothing about receipts.
QString RecuPaiementDialog::avisDiffere(const Deferral& differe) {
    return notReceived(differe, Agreement::masculine, QStringLiteral("il"), Agreement::masculine) +
           QStringLiteral(" Ce numéro de reçu est provisoire : le serveur donnera le numéro définitif.");
}

// The arguments are moved into const members, so the body must read paiement_ and eleve_, not the
// emptied parameters. `differe` is not stored: all that depends on it is decided here, and the
// dialog can't change from provisional to confirmed afterwards.
RecuPaiementDialog::RecuPaiementDialog(Paiement paiement, Eleve eleve, User user, QWidget* parent,
                                       LibellesLignes libelles, Deferral differe)
    : QDialog(parent)
    , paiement_(std::move(paiement))
    , eleve_(std::move(eleve))
    , user_(std::move(user))
    , libelles_(std::move(libelles))
    // Kept here, the payment is not confirmed: amber, never the green of a success.
    , couleurBande_(differe ? palette::amber : palette::green) {
    setObjectName(QStringLiteral("recuPaiementDialog"));
    setWindowTitle(QStringLiteral("Reçu de paiement"));
    setModal(true);
    setMaximumWidth(kLargeurMax);

    // The band.
    auto* bande = new Panneau(couleurBande_, {}, 0, this);
    auto* coche = new Coche(differe ? QStringLiteral("schedule") : QStringLiteral("check"), bande);
    titre_ = ui::makeText(ui::Text::Title,
                          differe ? QStringLiteral("Paiement enregistré sur ce poste")
                                  : QStringLiteral("Paiement enregistré"),
                          {.tone = ui::Tone::OnPrimary, .size = ui::TextSize::Small}, "titreRecu", bande);
    titre_->setAlignment(Qt::AlignCenter);
    titre_->setWordWrap(true);
    auto* bandeLayout = new QVBoxLayout(bande);
    bandeLayout->setContentsMargins(24, 24, 24, 20);
    bandeLayout->setSpacing(12);
    bandeLayout->addWidget(coche, 0, Qt::AlignHCenter);
    bandeLayout->addWidget(titre_);

    // The receipt number and its copy button.
    auto* boite = new Panneau(kFondNumero, kCadreNumero, 10, this);
    auto* libelleNumero = ui::makeText(
        ui::Text::Caption, differe ? QStringLiteral("Numéro de reçu provisoire") : QStringLiteral("Numéro de reçu"),
        {.tone = ui::Tone::Muted}, "libelleNumeroRecu", boite);
    libelleNumero->setAlignment(Qt::AlignCenter);
    numero_ = ui::makeText(ui::Text::Figure, paiement_.numeroRecu, {.color = couleurBande_}, boite);
    numero_->setObjectName(QStringLiteral("numeroRecu"));
    numero_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    copier_ = new QToolButton(boite);
    copier_->setObjectName(QStringLiteral("copierNumero"));
    copier_->setIcon(icone(QStringLiteral("copy"), couleurBande_, 18));
    copier_->setIconSize(QSize(18, 18));
    copier_->setToolTip(QStringLiteral("Copier"));
    copier_->setAutoRaise(true);
    copier_->setCursor(Qt::PointingHandCursor);
    // This layout has no parent until boiteLayout adopts it below. The stretch on each side keeps
    // the number and its button centred as a pair.
    auto* ligneNumero = new QHBoxLayout;
    ligneNumero->setSpacing(6);
    ligneNumero->addStretch();
    ligneNumero->addWidget(numero_);
    ligneNumero->addWidget(copier_);
    ligneNumero->addStretch();
    auto* boiteLayout = new QVBoxLayout(boite);
    boiteLayout->setContentsMargins(16, 12, 16, 12);
    boiteLayout->setSpacing(4);
    boiteLayout->addWidget(libelleNumero);
    boiteLayout->addLayout(ligneNumero);

    // Why the number is provisional, where the cashier looks before printing.
    Panneau* boiteAvis = nullptr;
    // Without a deferral both boiteAvis and avis_ stay null, so their users have to test them.
    if (differe) {
        boiteAvis = new Panneau(kFondAvis, kCadreAvis, 10, this);
        boiteAvis->setObjectName(QStringLiteral("boiteAvis"));
        auto* iconeAvis = new QLabel(boiteAvis);
        iconeAvis->setPixmap(pixmapIcone(QStringLiteral("info"), palette::amber, 20));
        avis_ = ui::makeText(ui::Text::Body, avisDiffere(differe), {}, "avisPaiementDiffere", boiteAvis);
        avis_->setWordWrap(true);
        auto* avisLayout = new QHBoxLayout(boiteAvis);
        avisLayout->setContentsMargins(14, 12, 14, 12);
        avisLayout->setSpacing(10);
        avisLayout->addWidget(iconeAvis, 0, Qt::AlignTop);
        avisLayout->addWidget(avis_, 1);
    }

    // The recap.
    auto* recap = new QVBoxLayout;
    recap->setSpacing(0);
    // The order of this list is the order on screen, and lignesRecap() exposes it.
    lignes_ << new LigneRecap(QStringLiteral("Élève"), eleve_.nomComplet(), {}, this)
            << new LigneRecap(QStringLiteral("Matricule"), eleve_.matricule, {}, this)
            << new LigneRecap(QStringLiteral("Montant"), CurrencyFormatter::format(paiement_.montantTotal),
                              palette::green, this)
            << new LigneRecap(QStringLiteral("Mode"), paiement_.mode.libelle(), {}, this);
    // A payment without a transaction reference gets no line at all, so the recap has four or five
    // entries.
    if (paiement_.referenceTransaction)
        lignes_ << new LigneRecap(QStringLiteral("Référence"), *paiement_.referenceTransaction, {}, this);
    for (LigneRecap* ligne : lignes_)
        recap->addWidget(ligne);

    // The actions.
    imprimer_ = new QPushButton(icone(QStringLiteral("print"), palette::white, kTailleIcone.width()),
                                QStringLiteral("Imprimer le reçu"), this);
    imprimer_->setObjectName(QStringLiteral("imprimerRecu"));
    imprimer_->setIconSize(kTailleIcone);
    imprimer_->setDefault(true);
    // The ring is a child of the print button but in no layout; _placerAnneau sets its position by
    // hand.
    anneau_ = new ui::Spinner(16, 2, imprimer_);
    // The disabled button is light grey: a white ring would not show on it.
    anneau_->setColor(ui::textColor({.tone = ui::Tone::Muted}));
    anneau_->hide();
    partager_ = new QPushButton(icone(QStringLiteral("share"), palette::green, kTailleIcone.width()),
                                QStringLiteral("Partager"), this);
    partager_->setObjectName(QStringLiteral("partagerRecu"));
    partager_->setProperty("variant", QStringLiteral("outlined"));
    partager_->setIconSize(kTailleIcone);
    fermer_ = new QPushButton(QStringLiteral("Fermer"), this);
    fermer_->setObjectName(QStringLiteral("fermerRecu"));
    fermer_->setProperty("variant", QStringLiteral("text"));
    // Buttons in a QDialog are auto-default, so a focused one would take over the Enter key.
    // Turning that off here and for the share button leaves Enter on printing.
    fermer_->setAutoDefault(false);
    partager_->setAutoDefault(false);

    connect(copier_, &QToolButton::clicked, this, &RecuPaiementDialog::_copierNumero);
    connect(imprimer_, &QPushButton::clicked, this,
            [this] { async::fireAndForget(_imprimerPdf(), QStringLiteral("impression du reçu")); });
    connect(partager_, &QPushButton::clicked, this,
            [this] { async::fireAndForget(_partagerPdf(), QStringLiteral("partage du reçu")); });
    // Rejecting hides the dialog but does not by itself destroy it, which is why the coroutines
    // test visibility as well as existence.
    connect(fermer_, &QPushButton::clicked, this, &QDialog::reject);

    auto* corps = new QVBoxLayout;
    corps->setContentsMargins(24, 20, 24, 16);
    corps->setSpacing(16);
    corps->addWidget(boite);
    if (boiteAvis)
        corps->addWidget(boiteAvis);
    corps->addLayout(recap);
    auto* boutons = new QVBoxLayout;
    boutons->setSpacing(8);
    boutons->addWidget(imprimer_);
    boutons->addWidget(partager_);
    boutons->addWidget(fermer_);
    corps->addLayout(boutons);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bande);
    layout->addLayout(corps);
    // Opens 440 wide, under the maximum of 480, and as tall as the content asks.
    resize(440, sizeHint().height());
}

void RecuPaiementDialog::_copierNumero() {
    QGuiApplication::clipboard()->setText(paiement_.numeroRecu);
    ui::showSnackBar(this, QStringLiteral("Numéro copié"), ui::SnackBarKind::Default, kDureeCopie);
}

// Switches both PDF actions together, so that one can't start while the other runs. Copying and
// closing stay available. Sharing also shows its progress on the print button, the one that
// carries the ring.
void RecuPaiementDialog::_setOccupe(bool occupe) {
    occupe_ = occupe;
    imprimer_->setEnabled(!occupe);
    partager_->setEnabled(!occupe);
    if (occupe) {
        // A blank icon keeps the place the ring turns in.
        QPixmap vide(kTailleIcone * devicePixelRatio());
        // The pixmap was allocated in device pixels, 40 by 40 at ratio 2; setting the ratio brings
        // its logical size back to 20 by 20, that of the real icon.
        vide.setDevicePixelRatio(devicePixelRatio());
        // A new QPixmap has undefined contents, so it has to be cleared before use.
        vide.fill(Qt::transparent);
        imprimer_->setIcon(QIcon(vide));
        imprimer_->setText(QStringLiteral("Génération..."));
        // Comes after the text change, because the ring's place depends on the width of the
        // current text.
        _placerAnneau();
        anneau_->show();
    } else {
        anneau_->hide();
        imprimer_->setIcon(icone(QStringLiteral("print"), palette::white, kTailleIcone.width()));
        imprimer_->setText(QStringLiteral("Imprimer le reçu"));
    }
}

// No layout moves the ring, so each resize of the dialog recomputes its place from the print
// button's new width.
void RecuPaiementDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    _placerAnneau();
}

void RecuPaiementDialog::_placerAnneau() {
    // Where the button draws its icon: icon and text centred together.
    const int largeurTexte = imprimer_->fontMetrics().horizontalAdvance(imprimer_->text());
    // The 4 is the gap between icon and text.
    const int ensemble = kTailleIcone.width() + 4 + largeurTexte;
    // The first term finds the left edge of the icon, the second centres the ring in it. With a
    // button 392 wide, a text of 128 and a ring of 16: 20 + 4 + 128 = 152, (392 - 152) / 2 = 120,
    // plus 2 gives 122.
    const int x = (imprimer_->width() - ensemble) / 2 + (kTailleIcone.width() - anneau_->width()) / 2;
    anneau_->move(x, (imprimer_->height() - anneau_->height()) / 2);
}

// A failure is only noted inside the handler and shown after the dialog has been tested, since the
// snack bar needs a live parent.
QCoro::Task<> RecuPaiementDialog::_imprimerPdf() {
    QPointer<RecuPaiementDialog> self(this);
    _setOccupe(true);
    const QString tache = QStringLiteral("recu-") + paiement_.numeroRecu;
    std::optional<QString> erreur;
    try {
        // The layout is computed before the first suspension, while the members it reads certainly
        // exist; the document is then moved to the sink and no longer depends on the dialog.
        pdf::LaidOutDocument document = RecuPaiementPdfGenerator::mettreEnPage(user_, eleve_, paiement_, libelles_);
        auto impression = pdf::printSink().print(std::move(document), tache);
        co_await std::move(impression);
    } catch (const std::exception& e) {
        erreur = messageDeRecuPaiement(e);
    }
    // `self` becomes null when the dialog is destroyed during the wait, so it is tested before
    // isVisible(). From here on `this` may be used again.
    if (!self || !self->isVisible())
        co_return;
    if (erreur)
        ui::showSnackBar(this, QStringLiteral("Erreur génération PDF : ") + *erreur, ui::SnackBarKind::Error);
    _setOccupe(false);
}

// Follows the same course as printing, but with two waits: one for the bytes of the PDF, one for
// the share itself.
QCoro::Task<> RecuPaiementDialog::_partagerPdf() {
    QPointer<RecuPaiementDialog> self(this);
    _setOccupe(true);
    // Built before any wait and kept in the coroutine, so the second step needs no member: number
    // "A12" gives "recu-A12.pdf".
    const QString fichier = QStringLiteral("recu-") + paiement_.numeroRecu + QStringLiteral(".pdf");
    std::optional<QString> erreur;
    try {
        auto generation = RecuPaiementPdfGenerator::generer(user_, eleve_, paiement_, libelles_);
        QByteArray octets = co_await std::move(generation);
        // Only destruction stops the action here; a dialog that was merely closed still lets the
        // share go ahead.
        if (!self)
            co_return;
        auto partage = pdf::printSink().share(std::move(octets), fichier);
        co_await std::move(partage);
    } catch (const std::exception& e) {
        erreur = messageDeRecuPaiement(e);
    }
    if (!self || !self->isVisible())
        co_return;
    if (erreur)
        ui::showSnackBar(this, QStringLiteral("Erreur partage : ") + *erreur, ui::SnackBarKind::Default);
    _setOccupe(false);
}

} // namespace korvane
