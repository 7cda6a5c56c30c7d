/*
 * Shows the receipts of one contract and prints one of them or all those not cancelled. montrer()
 * rebuilds the whole list from three things: the provider's value, the printing job in progress
 * and the last printing error. It runs when the provider changes and again when a job starts,
 * fails or has its data. A click goes through _imprimer(), which admits one job at a time, then a
 * coroutine fetches each receipt's details before making a single PDF.
 */
#include "features/vacataires/presentation/widgets/quittances_contrat_dialog.h"

#include "core/pdf/pdf_service.h"
#include "core/theme/palette.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_utils.h"
#include "core/utils/mode_versement.h"
#include "core/widgets/icone.h"
#include "features/vacataires/presentation/pdf/quittance_vacation_pdf_generator.h"
#include "features/vacataires/presentation/providers/vacataires_providers.h"
#include "framework/async/fire_and_forget.h"
#include "framework/http/error_text.h"
#include "framework/json/precise_date_time.h"
#include "framework/state/provider_scope.h"
#include "framework/ui/clickable.h"
#include "framework/ui/spinner.h"
#include "framework/ui/text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane::vacataires {

namespace {

// Stands in enCours_ for a job covering several receipts. The same field otherwise holds a payment
// id, so this word must differ from every id.
const QString kTout = QStringLiteral("tout");
constexpr int kLargeurQuittances = 420;

// A payment without a status counts as not cancelled.
bool estAnnule(const PaiementVacation& p) {
    return p.statut.value_or(QString()) == QLatin1String("annule");
}

// Missing or unreadable text gives nothing, and the caller then leaves its line out. Conversion to
// local time can move the day: 23:30 UTC on the last day of a month belongs to the next month one
// hour further east.
std::optional<QDateTime> instant(const std::optional<QString>& texte) {
    if (!texte)
        return std::nullopt;
    if (const auto lu = json::readIsoDateTime(*texte))
        return lu->when.toLocalTime();
    return std::nullopt;
}

// Builds the text under a receipt number: month, amount with payment mode, payment date,
// cancellation. Only the amount line is always there; the others depend on the data.
QString detail(const PaiementVacation& p) {
    QStringList lignes;
    if (const auto debut = instant(p.periodeDebut)) {
        QString mois = DateUtils::moisAnnee(debut->date());
        // Indexing the first letter needs a text that is not empty.
        if (!mois.isEmpty())
            mois[0] = mois[0].toUpper();
        lignes << mois;
    }
    // A missing mode becomes an empty text and takes the first branch, so *p.mode is reached only
    // when a value exists.
    const QString mode = p.mode.value_or(QString()).isEmpty() ? QString() : ModeVersement::libelleDe(*p.mode);
    lignes << CurrencyFormatter::format(p.montantNet) + QStringLiteral(" · ") + mode;
    if (const auto paye = instant(p.datePaiement))
        lignes << QStringLiteral("payée le ") + paye->toString(QStringLiteral("dd/MM/yyyy"));
    if (estAnnule(p)) {
        const QString motif = p.motifAnnulation.value_or(QString());
        lignes << (motif.isEmpty() ? QStringLiteral("ANNULÉE") : QStringLiteral("ANNULÉE : ") + motif);
    }
    return lignes.join(QLatin1Char('\n'));
}

} // namespace

// The subtitle reads the contrat_ member because the parameter has already been moved from. This
// relies on contrat_ being declared before soustitre_ in the class, since members are initialised
// in declaration order.
QuittancesContratDialog::QuittancesContratDialog(state::ProviderScope& scope, ContratVacation contrat,
                                                 QWidget* parent)
    : QDialog(parent)
    , scope_(scope)
    , contrat_(std::move(contrat))
    , soustitre_(ui::makeText(ui::Text::Caption,
                              contrat_.enseignantNom.value_or(QString()) + QStringLiteral(" · ") + contrat_.reference,
                              {.tone = ui::Tone::Muted, .size = ui::TextSize::Small}, "soustitre"))
    , contenu_(new QWidget)
    , lignes_(new QVBoxLayout(contenu_))
    , fermer_(new QPushButton(QStringLiteral("Fermer")))
    , boutons_(nullptr) {
    setObjectName(QStringLiteral("quittancesContratDialog"));
    setWindowTitle(QStringLiteral("Quittances"));
    contenu_->setObjectName(QStringLiteral("contenuQuittances"));
    contenu_->setFixedWidth(kLargeurQuittances);
    lignes_->setContentsMargins(0, 0, 0, 0);
    lignes_->setSpacing(0);

    fermer_->setObjectName(QStringLiteral("boutonFermer"));
    fermer_->setProperty("variant", QStringLiteral("text"));
    fermer_->setAutoDefault(false);
    connect(fermer_, &QPushButton::clicked, this, &QDialog::reject);

    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(24, 20, 24, 16);
    colonne->setSpacing(8);
    colonne->addWidget(ui::makeText(ui::Text::Section, QStringLiteral("Quittances")));
    colonne->addWidget(soustitre_);
    colonne->addWidget(contenu_);
    auto* barre = new QHBoxLayout;
    barre->addStretch(1);
    barre->addWidget(fermer_);
    colonne->addLayout(barre);
    // A separate layout holds the print-all button, so montrer() can replace it without disturbing
    // the close button to its left.
    boutons_ = new QVBoxLayout;
    barre->addLayout(boutons_);

    // Listening comes last because montrer() fills lignes_ and boutons_, which must both exist by
    // then. The value passed in is ignored: montrer() reads the provider itself, so it can also be
    // called when only the printing state has changed.
    scope_.listen(quittancesContratProvider(contrat_.id), this, [this](const auto&) { montrer(); }, true);
}

QString QuittancesContratDialog::soustitre() const {
    return soustitre_->text();
}

// Finds a row by its object name and gives null when no row carries that id.
QWidget* QuittancesContratDialog::ligne(const QString& paiementId) const {
    return contenu_->findChild<QWidget*>(QStringLiteral("quittance_") + paiementId);
}

// The rows and the button are rebuilt from a click on one of them: the old ones go once that
// click is over.
static void retirer(QWidget* w) {
    // Accepts null, as there may be no print-all button to remove.
    if (!w)
        return;
    // Until it is deleted the old widget is still a child of its parent. It is hidden so that it
    // does not show beside its replacement, and the names are emptied, its children's too, so that
    // ligne() and other searches find only the new row.
    w->hide();
    w->setObjectName({});
    for (QWidget* enfant : w->findChildren<QWidget*>())
        enfant->setObjectName({});
    w->deleteLater();
}

void QuittancesContratDialog::montrer() {
    // takeAt() hands over the layout item but not its widget, so the item is deleted here and the
    // widget goes its own way.
    while (QLayoutItem* item = lignes_->takeAt(0)) {
        retirer(item->widget());
        delete item;
    }
    retirer(toutImprimer_);
    // The old button is about to be deleted, and the next rebuild must not touch it through this
    // pointer.
    toutImprimer_ = nullptr;

    const auto valeur = scope_.read(quittancesContratProvider(contrat_.id));
    const auto message = [this](const QString& texte, ui::TextLook look) {
        auto* l = ui::makeText(ui::Text::Body, texte, look, "etatQuittances");
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignCenter);
        lignes_->addWidget(l);
    };
    // The order matters: value() is read only once loading and error have been ruled out.
    if (valeur.isLoading()) {
        auto* attente = new QWidget;
        attente->setFixedHeight(120);
        auto* centre = new QVBoxLayout(attente);
        centre->addWidget(new ui::Spinner(28), 0, Qt::AlignCenter);
        lignes_->addWidget(attente);
        return;
    }
    if (valeur.hasError())
        return message(http::errorTextForUsers(valeur.error()), {.tone = ui::Tone::Error});
    // The provider can deliver a result that is itself a failure, which is separate from the
    // provider's own error above.
    if (valeur.value().isFailure())
        return message(valeur.value().failureOrNull()->message(), {.tone = ui::Tone::Error});
    const std::vector<PaiementVacation>& paiements = valeur.value().value();
    if (paiements.empty())
        return message(QStringLiteral("Aucune quittance pour ce contrat.\nLe paiement se fait depuis l'État du mois."),
                       {.tone = ui::Tone::Muted});

    const bool occupe = enCours_.has_value();
    // A printing error is placed above the rows, which stay usable for another try.
    if (erreur_) {
        auto* e = ui::makeText(ui::Text::Body, *erreur_, {.tone = ui::Tone::Error}, "erreurImpression");
        e->setWordWrap(true);
        lignes_->addWidget(e);
    }
    std::vector<PaiementVacation> imprimables;
    for (size_t i = 0; i < paiements.size(); ++i) {
        const PaiementVacation& p = paiements[i];
        // Cancelled receipts are left out of the print-all list but keep their own print button.
        // With three receipts of which one is cancelled, the button reads "Tout imprimer (2)".
        if (!estAnnule(p))
            imprimables.push_back(p);
        if (i > 0) {
            auto* trait = new QFrame;
            trait->setFrameShape(QFrame::HLine);
            trait->setFrameShadow(QFrame::Plain);
            lignes_->addWidget(trait);
        }
        const bool annule = estAnnule(p);
        auto* tuile = new QWidget;
        tuile->setObjectName(QStringLiteral("quittance_") + p.id);
        auto* rangee = new QHBoxLayout(tuile);
        rangee->setContentsMargins(4, 6, 4, 6);
        auto* textes = new QVBoxLayout;
        textes->setSpacing(2);
        auto* numero = ui::makeText(ui::Text::Body, p.numeroQuittance, {.tone = annule ? ui::Tone::Muted : ui::Tone::Normal},
                                    "numero");
        QFont police = numero->font();
        police.setStyleHint(QFont::Monospace);
        police.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
        police.setWeight(QFont::DemiBold);
        police.setStrikeOut(annule);
        numero->setFont(police);
        auto* lignesDetail = ui::makeText(ui::Text::Caption, detail(p),
                                          annule ? ui::TextLook{.color = palette::red} : ui::TextLook{.tone = ui::Tone::Muted},
                                          "detail");
        textes->addWidget(numero);
        textes->addWidget(lignesDetail);
        rangee->addLayout(textes, 1);
        // With no job running, enCours_ is empty and equals no id. During a job for one receipt,
        // only that row swaps its button for a spinner.
        if (enCours_ == p.id) {
            rangee->addWidget(new ui::Spinner(18, 2), 0, Qt::AlignVCenter);
        } else {
            auto* bouton = new QToolButton;
            bouton->setObjectName(QStringLiteral("boutonImprimer"));
            bouton->setToolTip(QStringLiteral("Imprimer la quittance"));
            bouton->setAccessibleName(QStringLiteral("Imprimer la quittance"));
            bouton->setIcon(icone(QStringLiteral("print"), palette::green, 20));
            bouton->setAutoRaise(true);
            bouton->setEnabled(!occupe);
            // The payment is captured by copy, because the list read from the provider may have
            // been replaced by the time of the click.
            connect(bouton, &QToolButton::clicked, this, [this, p] { _imprimer({p}); });
            rangee->addWidget(bouton, 0, Qt::AlignVCenter);
        }
        // The whole row prints as well as its button, but only when the list was built with no job
        // running.
        if (!occupe)
            ui::setClickAction(tuile, [this, p] { _imprimer({p}); });
        lignes_->addWidget(tuile);
    }

    // With a single printable receipt the row's own button is enough.
    if (imprimables.size() > 1) {
        toutImprimer_ = new QPushButton(QStringLiteral("Tout imprimer (%1)").arg(imprimables.size()));
        toutImprimer_->setObjectName(QStringLiteral("boutonToutImprimer"));
        toutImprimer_->setIcon(icone(QStringLiteral("print"), palette::white, 18));
        toutImprimer_->setEnabled(!occupe);
        if (enCours_ == kTout) {
            toutImprimer_->setIcon({});
            // The spinner is a child of the button placed by hand, so it is deleted along with it
            // at the next rebuild.
            auto* roue = new ui::Spinner(14, 2, toutImprimer_);
            roue->move(8, 8);
        }
        connect(toutImprimer_, &QPushButton::clicked, this,
                [this, imprimables] { _imprimer(imprimables); });
        boutons_->addWidget(toutImprimer_);
    }
}

// A second request is ignored while a job is running, and an empty list never starts one. The
// vector is taken by value because the clicked row that supplied it is being replaced.
void QuittancesContratDialog::_imprimer(std::vector<PaiementVacation> paiements) {
    if (enCours_ || paiements.empty())
        return;
    erreur_.reset();
    // The id is copied here, before the vector is moved into the coroutine. montrer() then shows
    // the spinner and disables the other buttons before the first request goes out.
    enCours_ = paiements.size() == 1 ? paiements.front().id : kTout;
    montrer();
    async::fireAndForget(imprimer(this, scope_.read(vacatairesRepositoryProvider), std::move(paiements), contrat_.reference),
                         QStringLiteral("Impression de quittances de vacation"));
}

// Parameters, not lambda captures: they live in the coroutine's frame across the awaits.
QCoro::Task<> QuittancesContratDialog::imprimer(QPointer<QuittancesContratDialog> moi,
                                                std::shared_ptr<VacatairesRepository> depot,
                                                std::vector<PaiementVacation> paiements, QString reference) {
    // Details are fetched one after another and nothing is printed until all are there. If the
    // second of three fails, the third is not requested and no PDF is made.
    std::vector<QuittanceVacation> quittances;
    for (const PaiementVacation& p : paiements) {
        auto lecture = depot->quittanceDetail(p.id);
        const Result<QuittanceVacation> r = co_await std::move(lecture);
        if (r.isFailure()) {
            // The dialog may have gone during the wait, so it is tested before each use. The
            // shared repository pointer does not depend on it.
            if (moi) {
                moi->erreur_ = r.failureOrNull()->message();
                moi->enCours_.reset();
                moi->montrer();
            }
            co_return;
        }
        quittances.push_back(r.value());
    }
    // The busy state ends once the data is ready, so the list is usable again while the preview is
    // open. If the dialog has been destroyed, the preview still goes ahead.
    if (moi) {
        moi->enCours_.reset();
        moi->montrer();
    }
    // One receipt gives its own number to the job name; several give the contract reference.
    const QString tache = quittances.size() == 1 ? QStringLiteral("Quittance_") + quittances.front().numeroQuittance
                                                 : QStringLiteral("Quittances_") + reference;
    // The service is a local of the coroutine, so it lives until the awaited preview has finished.
    PdfService service;
    auto impression = service.previsualiser(QuittanceVacationPdfGenerator().generer(quittances), tache);
    co_await std::move(impression);
}

} // namespace korvane::vacataires
