/*
 * Holds two payroll dialogs. The first prepares an employee's payslip for a month: each edit of
 * the salary, contract type or allowances runs redessiner, and generer checks the fields, adds a
 * contract payload only when contratChange() says the terms differ, and awaits preparerPaie in
 * attendre. contrat_ is the reference for that comparison, and apresEchec replaces it when the
 * contract was opened but the rest failed. The second dialog records the payment of a payslip: it
 * sends the request and closes without awaiting the result, and its button follows
 * rhActionProvider.
 */
#include "features/rh/presentation/widgets/fiche_paie_dialog.h"

#include "core/theme/palette.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/mode_versement.h"
#include "core/utils/montant.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_parts.h"
#include "features/rh/presentation/providers/rh_providers.h"
#include "features/rh/presentation/widgets/rh_dialog_parts.h"
#include "framework/async/clock.h"
#include "framework/async/fire_and_forget.h"
#include "framework/state/provider_scope.h"
#include "framework/text/decimal_text.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/date_picker_dialog.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/text.h"
#include "framework/ui/text_field.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvane {

using rh_dialogs::ChampDate;
using rh_dialogs::ChampPaie;

namespace {

// Keys of champs_. The allowance fields live in the same map under their own label, so an
// allowance must not bear the name of one of these keys.
const QString kSalaire = QStringLiteral("salaire");
const QString kJours = QStringLiteral("jours");
const char* const kMontantsDuMois[] = {"avantages", "conges", "heuresSup", "avances", "autresRetenues"};

// A pay month is held as its first day, so that any day picked in it gives the same value.
QDate premierDuMois(const QDate& jour) {
    return QDate(jour.year(), jour.month(), 1);
}

// The 28th of the month after `jour`: the last day the pay-month pickers offer.
QDate vingtHuitDuMoisSuivant(const QDate& jour) {
    // Goes through the first of the month so that addMonths handles the change of year: 15
    // December 2024 gives 28 January 2025. The 28th exists in every month, so the result is a
    // valid date.
    const QDate suivant = premierDuMois(jour).addMonths(1);
    return QDate(suivant.year(), suivant.month(), 28);
}

// Puts a caption above a widget that has none of its own, such as a combo box. The returned frame
// becomes the parent of `champ` through its layout.
QWidget* colonneLibellee(const QString& libelle, QWidget* champ) {
    auto* cadre = new QWidget;
    auto* colonne = new QVBoxLayout(cadre);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(4);
    colonne->addWidget(ui::makeText(ui::Text::Caption, libelle, {.strong = true}));
    colonne->addWidget(champ);
    return cadre;
}

// Shared by both dialogs. The confirming button becomes the default, so Enter triggers it; its
// object name is left to the caller, whereas the cancel button gets the same one in both.
QHBoxLayout* boutonsDeDialogue(QPushButton* annuler, QPushButton* valider) {
    annuler->setObjectName(QStringLiteral("boutonAnnuler"));
    annuler->setProperty("variant", QStringLiteral("text"));
    valider->setDefault(true);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(annuler);
    boutons->addWidget(valider);
    return boutons;
}

} // namespace

// contrat_ is copied from the employe_ member and not from the parameter, which has been moved
// from; employe_ therefore has to be declared before contrat_.
FichePaieDialog::FichePaieDialog(state::ProviderScope& scope, Employe employe, QWidget* parent)
    : QDialog(parent)
    , scope_(scope)
    , employe_(std::move(employe))
    , contrat_(employe_.contratActif)
    , type_(new QComboBox)
    , total_(ui::makeText(ui::Text::Body, {}, {.strong = true}))
    , blocNotice_(new QWidget)
    , notice_(ui::makeText(ui::Text::Caption, {}, {.color = palette::amber}))
    , debut_(new ChampDate(QStringLiteral("Début du contrat"), QStringLiteral("calendar")))
    , mois_(new ChampDate(QStringLiteral("Mois de paie *"), QStringLiteral("event")))
    , bande_(new page_parts::BandeErreur)
    , annuler_(new QPushButton(QStringLiteral("Annuler")))
    , generer_(new ui::BusyButton(QStringLiteral("Générer la fiche"))) {
    setObjectName(QStringLiteral("fichePaieDialog"));
    const QString titre = QStringLiteral("Paie — ") + employe_.nomComplet();
    setWindowTitle(titre);
    resize(540, 700);

    const QDate aujourdhui = async::clock().nowLocal().date();
    moisPaie_ = premierDuMois(scope_.read(moisPaieProvider));
    dateDebut_ = aujourdhui;
    // With no contract yet, the new one starts by default on the hire date if that is past; a hire
    // date of today or later, or an unreadable one, leaves today. With a contract in force, a
    // replacement starts today by default.
    if (!contrat_ && employe_.dateEmbauche) {
        const QDate embauche = QDate::fromString(employe_.dateEmbauche->left(10), Qt::ISODate);
        if (embauche.isValid() && embauche < aujourdhui)
            dateDebut_ = embauche;
    }

    // The usual allowances come first, followed by those of the contract that are not among them.
    // Without these additions such an allowance would have no field, contratChange would find it
    // missing, and a new contract would drop it.
    rubriques_ = ContratEmploi::libellesIndemnites();
    if (contrat_)
        for (const auto& [libelle, montant] : contrat_->indemnitesFixes)
            if (!rubriques_.contains(libelle))
                rubriques_ << libelle;

    const auto nouveau = [this](const QString& cle, const QString& libelle) {
        auto* c = new ChampPaie(libelle);
        c->setObjectName(cle);
        champs_[cle] = c;
        return c;
    };
    // An amount field accepts digits only and may stay blank, unlike the salary below, which must
    // be above zero.
    const auto montant = [&](const QString& cle, const QString& libelle) {
        auto* c = nouveau(cle, libelle);
        c->chiffresSeulement();
        c->champ()->setValidator(rh_dialogs::montantFacultatif);
        return c;
    };

    auto* salaire = nouveau(kSalaire, QStringLiteral("Salaire de base *"));
    salaire->chiffresSeulement();
    salaire->champ()->setValidator([](const QString& v) -> std::optional<QString> {
        if (rh_dialogs::entier(v) > 0)
            return std::nullopt;
        return QStringLiteral("Salaire invalide");
    });
    type_->setObjectName(QStringLiteral("typeContrat"));
    for (const QString& code : ContratEmploi::types())
        type_->addItem(ContratEmploi::libelleType(code), code);
    const QString typeInitial = contrat_ ? contrat_->type : QStringLiteral("cdi");
    // A contract type that the list does not hold is added with its code as label. Otherwise
    // nothing could be selected for it, and contratChange would see a change of type the user
    // never made.
    if (type_->findData(typeInitial) < 0)
        type_->addItem(typeInitial, typeInitial);
    type_->setCurrentIndex(type_->findData(typeInitial));
    if (contrat_)
        salaire->setText(QString::number(contrat_->salaireBaseFcfa));

    std::vector<ChampPaie*> champsRubriques;
    for (const QString& libelle : rubriques_) {
        auto* c = montant(libelle, libelle);
        // An allowance held at 0 in the contract leaves its field blank, in keeping with
        // indemnitesSaisies, which skips zeros.
        if (contrat_)
            for (const auto& [l, m] : contrat_->indemnitesFixes)
                if (l == libelle && m != 0)
                    c->setText(QString::number(m));
        champsRubriques.push_back(c);
        // Connected only once the field is filled: redessiner reads every allowance field and the
        // section title, and at this point some of them do not exist yet.
        connect(c->edit(), &QLineEdit::textChanged, this, &FichePaieDialog::redessiner);
    }
    auto* jours = nouveau(kJours, QStringLiteral("Jours travaillés (sur 30)"));
    // A full month by default. The validator reads the text as a decimal between 0 and 30, so part
    // days can be entered.
    jours->setText(QStringLiteral("30"));
    jours->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    jours->champ()->setValidator([](const QString& v) -> std::optional<QString> {
        if (rh_dialogs::lireDecimalEntre(v, 0, 30))
            return std::nullopt;
        return QStringLiteral("Entre 0 et 30");
    });
    auto* avantages = montant(QStringLiteral("avantages"), QStringLiteral("Avantages en nature"));
    auto* conges = montant(QStringLiteral("conges"), QStringLiteral("Congés"));
    auto* heuresSup = montant(QStringLiteral("heuresSup"), QStringLiteral("Heures sup."));
    auto* avances = montant(QStringLiteral("avances"), QStringLiteral("Avances"));
    auto* autres = montant(QStringLiteral("autresRetenues"), QStringLiteral("Autres retenues"));

    mois_->setObjectName(QStringLiteral("moisPaie"));
    connect(mois_, &ChampDate::clicked, this, &FichePaieDialog::choisirMois);
    debut_->setObjectName(QStringLiteral("debutContrat"));
    connect(debut_, &ChampDate::clicked, this, &FichePaieDialog::choisirDebut);
    // The salary and the contract type already have their first values here, so setting those did
    // not call redessiner too early.
    connect(salaire->edit(), &QLineEdit::textChanged, this, &FichePaieDialog::redessiner);
    connect(type_, &QComboBox::currentIndexChanged, this, &FichePaieDialog::redessiner);

    total_->setObjectName(QStringLiteral("ligneTotal"));
    total_->setWordWrap(true);
    notice_->setObjectName(QStringLiteral("noticeContrat"));
    notice_->setWordWrap(true);
    auto* colonneNotice = new QVBoxLayout(blocNotice_);
    colonneNotice->setContentsMargins(0, 8, 0, 8);
    colonneNotice->setSpacing(6);
    colonneNotice->addWidget(notice_);
    colonneNotice->addWidget(debut_);

    auto* formulaire = new QWidget;
    formulaire->setFixedWidth(480);
    auto* champs = new QVBoxLayout(formulaire);
    champs->setContentsMargins(0, 0, 0, 0);
    champs->setSpacing(0);
    bande_->setContentsMargins(0, 0, 0, 12);
    champs->addWidget(bande_);
    champs->addWidget(mois_);
    // section() also hands back its title label through section_, whose text redessiner rewrites
    // according to the contract. It must be set before the first redessiner.
    champs->addWidget(rh_dialogs::section({}, &section_));
    champs->addLayout(rh_dialogs::paire(salaire, colonneLibellee(QStringLiteral("Contrat"), type_)));
    // Allowances go two to a row, and an odd last one is paired with null: five give the rows (0,
    // 1), (2, 3) and (4, none).
    for (std::size_t i = 0; i < champsRubriques.size(); i += 2)
        champs->addLayout(rh_dialogs::paire(champsRubriques[i],
                                            i + 1 < champsRubriques.size() ? champsRubriques[i + 1] : nullptr));
    champs->addWidget(total_);
    champs->addWidget(blocNotice_);
    champs->addWidget(rh_dialogs::section(QStringLiteral("Ce mois-ci")));
    champs->addLayout(rh_dialogs::paire(jours, avantages));
    champs->addLayout(rh_dialogs::paire(conges, heuresSup));
    champs->addLayout(rh_dialogs::paire(avances, autres));
    // The family rate comes from the employee and is shown for information; this dialog has no
    // field to change it.
    auto* note = ui::makeText(
        ui::Text::Caption,
        QStringLiteral("CNSS, abattements et ITS sont calculés automatiquement (abattement 3 : ") +
            rh_dialogs::tauxTexte(employe_.tauxAbattementFamille) + QStringLiteral(" %)."),
        {.tone = ui::Tone::Muted});
    note->setObjectName(QStringLiteral("noteCalcul"));
    note->setWordWrap(true);
    champs->addWidget(note);
    champs->addStretch(1);

    auto* defilement = new QScrollArea;
    ui::setUpVerticalScroll(defilement);
    defilement->setWidget(formulaire);

    generer_->setObjectName(QStringLiteral("boutonGenerer"));
    connect(annuler_, &QPushButton::clicked, this, &QDialog::reject);
    connect(generer_, &QPushButton::clicked, this, &FichePaieDialog::generer);

    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(24, 20, 16, 16);
    colonne->setSpacing(12);
    colonne->addWidget(ui::makeText(ui::Text::Title, titre));
    colonne->addWidget(defilement, 1);
    colonne->addLayout(boutonsDeDialogue(annuler_, generer_));
    // Comes last, when all the fields and labels that redessiner uses exist. It gives the title,
    // total, notice and dates their first text.
    redessiner();
}

// Gives null for an unknown key. The code below uses the result without a test, for keys the
// constructor has registered.
ChampPaie* FichePaieDialog::champ(const QString& cle) const {
    const auto it = champs_.find(cle);
    return it == champs_.end() ? nullptr : it->second;
}

QString FichePaieDialog::titreSection() const {
    return section_->text();
}

QString FichePaieDialog::ligneTotal() const {
    return total_->text();
}

// The notice always has a text, even while its block is hidden, so visibility decides whether
// there is a notice to report.
QString FichePaieDialog::noticeContrat() const {
    return blocNotice_->isHidden() ? QString() : notice_->text();
}

QString FichePaieDialog::texteErreur() const {
    return bande_->isHidden() ? QString() : bande_->texte();
}

// Follows the order of rubriques_ and keeps only amounts above zero. The same list serves for the
// total, for the comparison with the contract and for the new contract's payload.
std::vector<std::pair<QString, qint64>> FichePaieDialog::indemnitesSaisies() const {
    std::vector<std::pair<QString, qint64>> saisies;
    for (const QString& libelle : rubriques_) {
        const qint64 montant = rh_dialogs::entier(champ(libelle)->text());
        if (montant > 0)
            saisies.emplace_back(libelle, montant);
    }
    return saisies;
}

// Tells whether the salary terms on screen differ from contrat_. Having no contract counts as a
// change, since one must then be created. The days worked and the amounts of the month play no
// part.
bool FichePaieDialog::contratChange() const {
    if (!contrat_)
        return true;
    if (rh_dialogs::entier(champ(kSalaire)->text()) != contrat_->salaireBaseFcfa)
        return true;
    if (type_->currentData().toString() != contrat_->type)
        return true;
    const auto saisies = indemnitesSaisies();
    // Counts the contract's non-zero allowances. The loop catches those removed or altered, the
    // final count those added. With a contract holding A = 20000 and B = 0, typing A = 20000 gives
    // 1 against 1, no change; typing C = 5000 as well gives 1 against 2, a change.
    std::size_t tenues = 0;
    for (const auto& [libelle, montant] : contrat_->indemnitesFixes) {
        // A zero in the contract matches a blank field, which indemnitesSaisies leaves out.
        // Counting it would make the contract look changed for good.
        if (montant == 0)
            continue;
        ++tenues;
        const auto saisie = std::find_if(saisies.begin(), saisies.end(),
                                         [&](const auto& s) { return s.first == libelle; });
        if (saisie == saisies.end() || saisie->second != montant)
            return true;
    }
    return tenues != saisies.size();
}

// Rewrites everything on screen that derives from the fields, contrat_, dateDebut_ and moisPaie_.
// It writes to none of the fields it listens to, so it does not set itself off again.
void FichePaieDialog::redessiner() {
    if (!contrat_) {
        section_->setText(QStringLiteral("Salaire (aucun contrat : il sera créé)"));
    } else {
        QString titre = QStringLiteral("Salaire du contrat (") + contrat_->typeLibelle();
        // A missing or unreadable start date simply leaves "depuis le" out of the title.
        const QDate debut = contrat_->dateDebut ? QDate::fromString(contrat_->dateDebut->left(10), Qt::ISODate)
                                                : QDate();
        if (debut.isValid())
            titre += QStringLiteral(" depuis le ") + rh_dialogs::jour(debut);
        section_->setText(titre + QLatin1Char(')'));
    }
    // Adds the salary and the allowances for a full month: 100000 with allowances of 20000 and
    // 5000 shows 125000, even if fewer than 30 days are entered below. Overtime, leave and
    // deductions are not in it.
    Montant total = rh_dialogs::entier(champ(kSalaire)->text());
    for (const auto& [libelle, montant] : indemnitesSaisies())
        total = total + Montant(montant);
    total_->setText(QStringLiteral("Salaire total du mois (30 jours) : ") + CurrencyFormatter::format(total));
    const bool change = contratChange();
    notice_->setText(contrat_ ? QStringLiteral("Salaire ou rubriques modifiés : nouveau contrat à partir du "
                                               "(l'ancien sera clos la veille) :")
                              : QStringLiteral("Nouveau contrat à partir du :"));
    debut_->setTexte(rh_dialogs::jour(dateDebut_));
    // Hides or shows the notice and the start date together, as that date only serves when a
    // contract is to be created.
    blocNotice_->setVisible(change);
    mois_->setTexte(rh_dialogs::mois(moisPaie_));
}

// Offers from 1 January of last year to the 28th of next month. The day picked does not matter, as
// only its month is kept.
void FichePaieDialog::choisirMois() {
    const QDate aujourdhui = async::clock().nowLocal().date();
    ui::DatePickerOptions options;
    options.initialDate = moisPaie_;
    options.firstDate = QDate(aujourdhui.year() - 1, 1, 1);
    options.lastDate = vingtHuitDuMoisSuivant(aujourdhui);
    options.helpText = QStringLiteral("Mois de paie (n'importe quel jour)");
    ui::pickDate(this, options, [moi = QPointer<FichePaieDialog>(this)](std::optional<QDate> choisi) {
        if (!moi || !choisi)
            return;
        // Brought back to the first of the month, the form in which the constructor also stores
        // it.
        moi->moisPaie_ = premierDuMois(*choisi);
        moi->redessiner();
    });
}

// Reaches ten years back and up to the 28th of next month, so a contract can start a little ahead.
// Unlike the pay month, the exact day is kept.
void FichePaieDialog::choisirDebut() {
    const QDate aujourdhui = async::clock().nowLocal().date();
    ui::DatePickerOptions options;
    options.initialDate = dateDebut_;
    options.firstDate = QDate(aujourdhui.year() - 10, 1, 1);
    options.lastDate = vingtHuitDuMoisSuivant(aujourdhui);
    options.helpText = QStringLiteral("Début du contrat");
    // The dialog may be gone when the picker answers, hence the QPointer. An empty answer keeps
    // the current date.
    ui::pickDate(this, options, [moi = QPointer<FichePaieDialog>(this)](std::optional<QDate> choisi) {
        if (!moi || !choisi)
            return;
        moi->dateDebut_ = *choisi;
        moi->redessiner();
    });
}

void FichePaieDialog::generer() {
    // Gathers the fields to check in one list: salary and days, then the allowances, then the
    // amounts of the month.
    std::vector<ui::TextField*> aVerifier{champ(kSalaire)->champ(), champ(kJours)->champ()};
    for (const QString& libelle : rubriques_)
        aVerifier.push_back(champ(libelle)->champ());
    for (const char* cle : kMontantsDuMois)
        aVerifier.push_back(champ(QString::fromLatin1(cle))->champ());
    bool valide = true;
    // validate() comes before && so that each field is checked and can show its own error, even
    // after a first failure.
    for (ui::TextField* c : aVerifier)
        valide = c->validate() && valide;
    if (!valide)
        return;

    std::optional<QString> etablissement = employe_.etablissementId;
    // An employee with no establishment, or an empty one, takes that of the signed-in user; with
    // neither, nothing is sent.
    if (!etablissement || etablissement->isEmpty())
        etablissement = rh_dialogs::etabDuUser(scope_);
    if (!etablissement) {
        bande_->setTexte(QStringLiteral("Établissement de l'employé inconnu."));
        return;
    }
    bande_->setTexte({});
    generer_->setBusy(true);

    std::optional<CreateContratEmploiPayload> contrat;
    // Stays empty when the terms are those of contrat_, and preparerPaie then receives no contract
    // to open.
    if (contratChange()) {
        CreateContratEmploiPayload p;
        p.employeId = employe_.id;
        p.type = type_->currentData().toString();
        p.dateDebut = dateDebut_.toString(Qt::ISODate);
        p.salaireBaseFcfa = rh_dialogs::entier(champ(kSalaire)->text());
        p.etablissementId = *etablissement;
        p.indemnitesFixes = indemnitesSaisies();
        contrat = std::move(p);
    }
    SaisieMois saisie;
    // Both "15,5" and "15.5" give 15.5 days. A text that cannot be read would count as a full
    // month of 30.
    saisie.joursTravailles =
        text::readDecimal(champ(kJours)->text(), text::DecimalSeparator::CommaOrPoint).value_or(30);
    // Only leave and overtime become additional gains, each sent with its label and left out when
    // zero. The three amounts below have members of their own and are set even at 0.
    for (const auto& [cle, libelle] : {std::pair{"conges", QStringLiteral("Congés")},
                                       std::pair{"heuresSup", QStringLiteral("Heures sup.")}}) {
        const qint64 montant = rh_dialogs::entier(champ(QString::fromLatin1(cle))->text());
        if (montant > 0)
            saisie.gainsAdditionnels.emplace_back(libelle, montant);
    }
    saisie.avantagesNatureFcfa = rh_dialogs::entier(champ(QStringLiteral("avantages"))->text());
    saisie.avancesFcfa = rh_dialogs::entier(champ(QStringLiteral("avances"))->text());
    saisie.autresRetenuesFcfa = rh_dialogs::entier(champ(QStringLiteral("autresRetenues"))->text());

    async::fireAndForget(attendre(this, scope_.read(rhActionProvider.notifier()), employe_.id, *etablissement,
                                  moisCode(moisPaie_), std::move(contrat), std::move(saisie)),
                         QStringLiteral("Fiche de paie"));
}

// Parameters, not lambda captures: they live in the coroutine's frame across the await.
QCoro::Task<> FichePaieDialog::attendre(QPointer<FichePaieDialog> moi, RhActionNotifier& notifier,
                                        QString employeId, QString etablissementId, QString mois,
                                        std::optional<CreateContratEmploiPayload> contrat, SaisieMois saisie) {
    // Copied before `contrat` is moved into the call, because apresEchec needs the terms that were
    // sent to rebuild the contract.
    const std::optional<CreateContratEmploiPayload> envoye = contrat;
    auto preparation = notifier.preparerPaie(std::move(employeId), std::move(etablissementId), std::move(mois),
                                             std::move(contrat), std::move(saisie));
    const PreparationPaie resultat = co_await std::move(preparation);
    // A dialog deleted or closed during the wait is left alone, so a failure arriving after that
    // is not shown here.
    if (!moi || !moi->isVisible())
        co_return;
    if (!resultat.failure) {
        moi->accept();
        co_return;
    }
    moi->apresEchec(resultat, envoye);
}

void FichePaieDialog::apresEchec(const PreparationPaie& resultat,
                                 const std::optional<CreateContratEmploiPayload>& envoye) {
    // The new contract is open on the service: a retry must not open a second one.
    if (resultat.contratCree && envoye) {
        // Rebuilt from what was sent and kept as the new reference. With the fields unchanged,
        // contratChange() is then false and a retry sends no contract; changing the terms again
        // would ask for another one.
        ContratEmploi ouvert;
        ouvert.type = envoye->type;
        ouvert.salaireBaseFcfa = envoye->salaireBaseFcfa;
        ouvert.indemnitesFixes = envoye->indemnitesFixes;
        ouvert.dateDebut = envoye->dateDebut;
        contrat_ = std::move(ouvert);
    }
    generer_->setBusy(false);
    bande_->setTexte(resultat.failure->message());
    // contrat_ may have just changed: this brings the section title up to date and hides the
    // notice if the fields match the new contract.
    redessiner();
}

VerserFicheDialog::VerserFicheDialog(state::ProviderScope& scope, FichePaie fiche, QWidget* parent)
    : QDialog(parent)
    , scope_(scope)
    , fiche_(std::move(fiche))
    , mode_(new QComboBox)
    , reference_(new ChampPaie({}, QStringLiteral("tag")))
    , bande_(new page_parts::BandeErreur)
    , confirmer_(new QPushButton(QStringLiteral("Confirmer le versement"))) {
    setObjectName(QStringLiteral("verserFicheDialog"));
    const QString titre = QStringLiteral("Verser — ") + fiche_.numero;
    setWindowTitle(titre);
    auto* annuler = new QPushButton(QStringLiteral("Annuler"));

    mode_->setObjectName(QStringLiteral("modeVersement"));
    // Each entry carries the mode's code as its data, which is what referenceObligatoire tests and
    // verser sends.
    for (const ModeVersement m : ModeVersement::values())
        mode_->addItem(icone(QStringLiteral("wallet"), palette::green, 18), m.libelle(), m.code());
    mode_->setCurrentIndex(0);
    reference_->setObjectName(QStringLiteral("reference"));
    connect(mode_, &QComboBox::currentIndexChanged, this, [this] {
        // A message about a missing reference may no longer apply to the new mode, so it is
        // cleared along with the change of label.
        bande_->setTexte({});
        reference_->setLibelle(referenceObligatoire() ? QStringLiteral("N° de chèque / référence *")
                                                      : QStringLiteral("Référence (facultatif)"));
    });
    // The connection above acts only on later changes of mode, so the first label is set by hand.
    reference_->setLibelle(QStringLiteral("Référence (facultatif)"));

    auto* net = ui::makeText(ui::Text::Figure,
                             QStringLiteral("Net à payer : ") + CurrencyFormatter::format(fiche_.netFcfa),
                             {.strong = true, .color = palette::green});
    net->setObjectName(QStringLiteral("netAPayer"));

    auto* formulaire = new QWidget;
    formulaire->setFixedWidth(440);
    auto* champs = new QVBoxLayout(formulaire);
    champs->setContentsMargins(0, 0, 0, 0);
    champs->setSpacing(12);
    champs->addWidget(bande_);
    champs->addWidget(net);
    champs->addWidget(colonneLibellee(QStringLiteral("Mode de versement"), mode_));
    champs->addWidget(reference_);

    confirmer_->setObjectName(QStringLiteral("boutonConfirmer"));
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirmer_, &QPushButton::clicked, this, &VerserFicheDialog::verser);

    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(24, 20, 16, 16);
    colonne->setSpacing(12);
    colonne->addWidget(ui::makeText(ui::Text::Title, titre));
    colonne->addWidget(formulaire);
    colonne->addLayout(boutonsDeDialogue(annuler, confirmer_));

    scope_.listen(
        rhActionProvider, this, [this](const RhActionState& etat) { suivreEtat(etat.is<RhSubmitting>()); });
    // listen covers the changes to come; the present state is read as well, in case a submission
    // is already under way when the dialog opens.
    const RhActionState etat = scope_.read(rhActionProvider);
    suivreEtat(etat.is<RhSubmitting>());
}

// Cheques and transfers need a reference. The label only marks it with a star; it is verser that
// enforces it.
bool VerserFicheDialog::referenceObligatoire() const {
    const QString code = mode_->currentData().toString();
    return code == QLatin1String("cheque") || code == QLatin1String("virement");
}

QString VerserFicheDialog::texteErreur() const {
    return bande_->isHidden() ? QString() : bande_->texte();
}

// The action state is shared through the provider, so a submission started elsewhere disables this
// button too.
void VerserFicheDialog::suivreEtat(bool enCours) {
    confirmer_->setEnabled(!enCours);
}

void VerserFicheDialog::verser() {
    // Trimmed before the test, so a reference made of spaces counts as empty.
    const QString reference = reference_->text().trimmed();
    if (referenceObligatoire() && reference.isEmpty()) {
        bande_->setTexte(QStringLiteral("Indiquez le n° de chèque ou la référence du virement."));
        return;
    }
    RhActionNotifier& notifier = scope_.read(rhActionProvider.notifier());
    // The payslip id, mode code and reference are handed over before accept() closes the dialog.
    // The result is not awaited, so accept() means that the payment was requested, not that it
    // succeeded.
    async::fireAndForget(notifier.verser(fiche_.id, mode_->currentData().toString(), reference),
                         QStringLiteral("Versement"));
    accept();
}

} // namespace korvane
