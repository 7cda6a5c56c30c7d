/*
 * Shows the issued certificates as cards and starts the actions on them. `render` watches the list
 * provider and rebuilds the cards from its value, so refreshing only means invalidating that
 * provider. Issue, verification and revocation each open a dialog that receives the page's scope;
 * the outcome of an issue or a revocation comes back through `certActionProvider`, which the
 * constructor listens to in order to show a snack bar. Printing follows its own path: a detached
 * coroutine loads the logo, lays out the PDF and opens the preview, and reports a failure on the
 * card that asked for it.
 */
#include "features/certificats/presentation/pages/certificats_page.h"

#include "core/core_providers.h"
#include "core/errors/exception_text.h"
#include "core/pdf/logo_pdf.h"
#include "core/pdf/pdf_service.h"
#include "core/routing/app_routes.h"
#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_navigation.h"
#include "core/widgets/page_parts.h"
#include "features/certificats/presentation/pdf/certificat_pdf_generator.h"
#include "features/certificats/presentation/providers/certificats_providers.h"
#include "features/certificats/presentation/widgets/certificat_card.h"
#include "features/certificats/presentation/widgets/creer_certificat_dialog.h"
#include "features/certificats/presentation/widgets/revoquer_certificat_dialog.h"
#include "features/certificats/presentation/widgets/verifier_certificat_dialog.h"
#include "framework/async/fire_and_forget.h"
#include "framework/async/settle.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/spinner.h"

#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

// The parameters are taken by value because the coroutine outlives the call that started it. The
// logo is awaited before `generer`, which runs synchronously and draws a substitute disc when no
// logo bytes are there.
QCoro::Task<> imprimerCertificat(Certificat certificat, QString adresseService) {
    auto logo = LogoPdf::charger();
    co_await std::move(logo);
    pdf::LaidOutDocument document = CertificatPdfGenerator(adresseService).generer(certificat);
    auto apercu =
        PdfService().previsualiser(std::move(document), QStringLiteral("Certificat_") + certificat.numero);
    co_await std::move(apercu);
}

// `settle` hands an exception back as `fin.error`, so a failed load, layout or preview ends in a
// message. The `QPointer` turns null if the card is destroyed during the wait; the failure then
// goes unreported instead of reaching a dead widget.
QCoro::Task<> imprimerOuSignaler(QPointer<QWidget> carte, Certificat certificat, QString adresseService) {
    auto tache = async::settle(imprimerCertificat(std::move(certificat), std::move(adresseService)));
    const async::Settled<void> fin = co_await std::move(tache);
    if (fin.error && carte)
        ui::showSnackBar(carte, QStringLiteral("Erreur PDF : ") + describeException(fin.error),
                         ui::SnackBarKind::Error);
}

} // namespace

CertificatsPage::CertificatsPage(state::ProviderScope& scope, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , appBar_(new ui::AppBar(QStringLiteral("Certificats"), this))
    , retour_(appBarButton(QStringLiteral("arrow_back"), QStringLiteral("Retour"), "boutonRetour"))
    , verifier_(appBarButton(QStringLiteral("verified"), QStringLiteral("Vérifier un certificat"),
                             "boutonVerifier"))
    , actualiser_(appBarButton(QStringLiteral("refresh"), QStringLiteral("Actualiser"), "boutonActualiser"))
    , corps_(new page_parts::CorpsListe)
    , emettre_(page_parts::boutonFlottant(QStringLiteral("Émettre"), this)) {
    setObjectName(QStringLiteral("certificatsPage"));
    appBar_->setLeading(retour_);
    appBar_->addAction(verifier_);
    appBar_->addAction(actualiser_);
    connect(retour_, &QToolButton::clicked, this, [this] { goBackOr(this, AppRoutes::dashboard); });
    connect(verifier_, &QToolButton::clicked, this, &CertificatsPage::ouvrirVerification);
    connect(actualiser_, &QToolButton::clicked, this,
            [this] { this->scope().invalidate(certificatsListeProvider); });
    // The key clicks the button rather than invalidating the list itself, so both share one path.
    ui::onRefreshKey(this, actualiser_, &QToolButton::click);
    emettre_->setObjectName(QStringLiteral("boutonEmettre"));
    connect(emettre_, &QPushButton::clicked, this, &CertificatsPage::ouvrirEmission);

    ui::layOutUnderAppBar(this, appBar_, corps_);

    // The message is shown before the reset because `succes` and `erreur` point into the state
    // being replaced. The reset publishes `CertIdle`, which matches neither branch, so it shows
    // nothing and the outcome does not linger in the provider.
    this->scope().listen(certActionProvider, this, [this](const CertActionState& etat) {
        if (const auto* succes = etat.as<CertSuccess>()) {
            ui::showSnackBar(this, succes->message, ui::SnackBarKind::Success);
            this->scope().read(certActionProvider.notifier()).reset();
        } else if (const auto* erreur = etat.as<CertError>()) {
            ui::showSnackBar(this, erreur->failure->message(), ui::SnackBarKind::Error);
            this->scope().read(certActionProvider.notifier()).reset();
        }
    });
}

QString CertificatsPage::etatCorps() const {
    return corps_->etat();
}

std::vector<CertificatCard*> CertificatsPage::cartes() const {
    return corps_->cartes<CertificatCard>();
}

// Runs again whenever the watched list changes, and builds new cards each time: nothing may count
// on a card surviving a reload.
void CertificatsPage::render() {
    const AppColorScheme couleurs = AppTheme::light().colors();
    const auto valeur = watch(certificatsListeProvider);
    const auto* certificats = corps_->suivre(
        valeur, couleurs.error,
        {QStringLiteral("verified"), couleurs.onSurfaceVariant, QStringLiteral("Aucun certificat émis.")});
    // Null means there is no list to lay out, and `suivre` has been given what it needs to show an
    // error or the empty text.
    if (!certificats)
        return;
    auto* contenu = new QWidget;
    QVBoxLayout* colonne = page_parts::colonneCentree(contenu, 12);
    for (const Certificat& c : *certificats) {
        auto* carte = new CertificatCard(c);
        connect(carte, &CertificatCard::pdfDemande, this, &CertificatsPage::imprimer);
        connect(carte, &CertificatCard::revocationDemandee, this, &CertificatsPage::ouvrirRevocation);
        colonne->addWidget(carte);
    }
    // The stretch takes the spare height, keeping a short list at the top.
    colonne->addStretch(1);
    corps_->montrerListe(contenu);
}

// The floating button is not handed to the page's layout, so it has to be placed again at each new
// size.
void CertificatsPage::resizeEvent(QResizeEvent* event) {
    ConsumerWidget::resizeEvent(event);
    page_parts::placerBoutonFlottant(emettre_, this);
}

void CertificatsPage::ouvrirEmission() {
    auto* dialogue = new CreerCertificatDialog(scope(), this);
    // `open` returns at once, so the dialog cannot live on the stack; this attribute frees it on
    // closing, and the page, its parent, frees it if the page goes first.
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->open();
}

void CertificatsPage::ouvrirVerification() {
    auto* dialogue = new VerifierCertificatDialog(scope(), this);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->open();
}

void CertificatsPage::ouvrirRevocation(const Certificat& certificat) {
    auto* dialogue = new RevoquerCertificatDialog(scope(), certificat, this);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->open();
}

void CertificatsPage::imprimer(const Certificat& certificat) {
    // `sender()` is the card when its signal led here and null on a direct call, in which case the
    // page itself carries the error message.
    QPointer<QWidget> carte = qobject_cast<QWidget*>(sender());
    if (!carte)
        carte = this;
    // Read now, while the page is alive: the coroutine gets a copy and never touches the page's
    // scope.
    const QString adresse = scope().read(apiClientConfigProvider).baseUrl.url;
    async::fireAndForget(imprimerOuSignaler(carte, certificat, adresse),
                         QStringLiteral("Impression d'un certificat"));
}

} // namespace korvane
