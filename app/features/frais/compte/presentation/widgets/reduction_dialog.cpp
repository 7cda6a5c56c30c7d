/*
 * Builds the form that describes one reduction and sends it to the web service. Choices made by
 * click (category, type, percentage or amount, fee codes) live in plain members from which the
 * widgets are repainted, while the texts are read from their fields on submission. valider gathers
 * both into a NouvelleReduction and hands it to the coroutine envoyer, which accepts the dialog on
 * success or shows the error and gives the buttons back. The value field's validator and valider
 * both pass the text through nettoyer, so what was checked is what is sent.
 */
#include "features/frais/compte/presentation/widgets/reduction_dialog.h"

#include "core/theme/palette.h"
#include "core/utils/montant.h"
#include "features/frais/compte/presentation/pages/compte_eleve_page.h"
#include "features/frais/domain/entities/type_bourse.h"
#include "features/frais/domain/entities/type_remise.h"
#include "framework/async/fire_and_forget.h"
#include "framework/async/settle.h"
#include "framework/state/provider_scope.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/chip.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/text.h"
#include "framework/ui/text_field.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace korvane {

namespace {

// These codes go to the web service as they stand in limitesAuxTypes; compteEleve's libelleFrais
// turns them into the texts of the chips.
const char* const kFraisProposes[] = {"inscription", "scolarite", "examen", "cantine", "transport"};

// A chosen segment is filled, the others outlined.
void marquer(QPushButton* bouton, bool choisi) {
    // In an exclusive group Qt ignores setChecked(false) on the button that is checked. Going from
    // "remise" to "bourse", the first call changes only the look of "remise"; it is unchecked when
    // "bourse" gets setChecked(true).
    bouton->setChecked(choisi);
    bouton->setProperty("variant", choisi ? QString() : QStringLiteral("outlined"));
    // Qt does not apply style sheet rules again when a dynamic property changes, so without this
    // pair the button would keep the look of its former "variant".
    bouton->style()->unpolish(bouton);
    bouton->style()->polish(bouton);
}

} // namespace

QString ReductionDialog::nettoyer(const QString& texte) {
    QString t = texte.trimmed();
    t.remove(QLatin1Char(' '));
    t.remove(QChar(0x00A0));
    t.remove(QChar(0x202F));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return t;
}

// The scope is held by reference and must outlive the dialog. The account is the dialog's own
// copy, so the ids and the year sent are those it had on opening.
ReductionDialog::ReductionDialog(state::ProviderScope& scope, CompteEleve compte, QWidget* parent)
    : QDialog(parent)
    , scope_(scope)
    , compte_(std::move(compte))
    , erreur_(ui::makeText(ui::Text::Body, {}, {.color = palette::red}))
    , choixType_(new QComboBox)
    , libelleValeur_(ui::makeText(ui::Text::Caption, {}, {.tone = ui::Tone::Muted}))
    , valeur_(new ui::TextField)
    , suffixe_(ui::makeText(ui::Text::Body, {}, {.tone = ui::Tone::Muted}))
    , libelle_(new ui::TextField)
    , blocOrganisme_(new QWidget)
    , organisme_(new ui::TextField)
    , annuler_(new QPushButton(QStringLiteral("Annuler")))
    , ajouter_(new ui::BusyButton(QStringLiteral("Ajouter"))) {
    setObjectName(QStringLiteral("reductionDialog"));
    setWindowTitle(QStringLiteral("Ajouter une réduction"));
    setModal(true);
    setFixedWidth(480);

    auto* formulaire = new QWidget;
    auto* col = new QVBoxLayout(formulaire);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    erreur_->setObjectName(QStringLiteral("texteErreur"));
    erreur_->setWordWrap(true);
    erreur_->hide();
    col->addWidget(erreur_);

    // Makes one row of joined buttons and records each in segments_ under its value, so segment()
    // and the click wiring below find both rows in a single list. Each row gets its own
    // QButtonGroup, exclusive by default, so checking a category does not uncheck the mode.
    auto segmente = [this](std::initializer_list<std::pair<const char*, const char*>> choix) {
        auto* ligne = new QHBoxLayout;
        ligne->setSpacing(0);
        auto* groupe = new QButtonGroup(this);
        for (const auto& [valeur, texte] : choix) {
            auto* b = new QPushButton(QString::fromUtf8(texte));
            b->setObjectName(QStringLiteral("segment_") + QString::fromLatin1(valeur));
            b->setCheckable(true);
            b->setProperty("variant", QStringLiteral("outlined"));
            b->setCursor(Qt::PointingHandCursor);
            groupe->addButton(b);
            // Ignoring the size hint, together with the stretch of 1, gives the buttons equal
            // widths whatever the length of their texts.
            b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            ligne->addWidget(b, 1);
            segments_.emplace_back(QString::fromLatin1(valeur), b);
        }
        return ligne;
    };
    col->addLayout(segmente({{"remise", "Remise"}, {"bourse", "Bourse"}}));
    col->addWidget(ui::makeText(ui::Text::Caption, QStringLiteral("Type *"), {.tone = ui::Tone::Muted}));
    choixType_->setObjectName(QStringLiteral("choixType"));
    col->addWidget(choixType_);
    col->addLayout(segmente({{"pourcentage", "Pourcentage"}, {"montant", "Montant"}}));
    col->addWidget(libelleValeur_);
    auto* ligneValeur = new QHBoxLayout;
    valeur_->setObjectName(QStringLiteral("champValeur"));
    valeur_->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    ligneValeur->addWidget(valeur_, 1);
    suffixe_->setContentsMargins(0, 10, 0, 0);
    ligneValeur->addWidget(suffixe_, 0, Qt::AlignTop);
    col->addLayout(ligneValeur);
    // pourcentage_ is read when the check runs, so the same text is judged by the current mode:
    // "150" is refused as a percentage, while an amount only has to be whole and at least 1.
    valeur_->setValidator([this](const QString& texte) -> std::optional<QString> {
        const QString t = nettoyer(texte);
        bool ok = false;
        if (pourcentage_) {
            const double v = t.toDouble(&ok);
            if (!ok || !(v > 0 && v <= 100))
                return QStringLiteral("Entre 0 et 100 %");
            return std::nullopt;
        }
        const auto v = Montant::parseWhole(t);
        if (!v || *v < 1)
            return QStringLiteral("Montant entier positif");
        return std::nullopt;
    });

    col->addWidget(ui::makeText(ui::Text::Caption,
                                QStringLiteral("Appliquer sur (aucune case = total des frais)"),
                                {.tone = ui::Tone::Muted}));
    auto* puces = new QGridLayout;
    puces->setSpacing(6);
    int rang = 0;
    for (const char* code : kFraisProposes) {
        const QString c = QString::fromLatin1(code);
        auto* b = new ui::Chip(compte_eleve::libelleFrais(c));
        b->setObjectName(QStringLiteral("puce_") + c);
        connect(b, &QPushButton::clicked, this, [this, c] { basculerFrais(c); });
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // Three chips to a row: "cantine", with rang 3, lands on row 1, column 0.
        puces->addWidget(b, rang / 3, rang % 3);
        ++rang;
        puces_.emplace_back(c, b);
    }
    col->addLayout(puces);

    col->addWidget(
        ui::makeText(ui::Text::Caption, QStringLiteral("Libellé (facultatif)"), {.tone = ui::Tone::Muted}));
    libelle_->setObjectName(QStringLiteral("champLibelle"));
    libelle_->edit()->setPlaceholderText(QStringLiteral("ex. Remise 2e enfant"));
    col->addWidget(libelle_);
    // The caption and the field share one widget so that choisirCategorie can hide or show them
    // together.
    auto* colOrganisme = new QVBoxLayout(blocOrganisme_);
    colOrganisme->setContentsMargins(0, 0, 0, 0);
    colOrganisme->addWidget(ui::makeText(
        ui::Text::Caption, QStringLiteral("Organisme financeur (facultatif)"), {.tone = ui::Tone::Muted}));
    organisme_->setObjectName(QStringLiteral("champOrganisme"));
    colOrganisme->addWidget(organisme_);
    col->addWidget(blocOrganisme_);
    col->addStretch(1);

    auto* defilement = new QScrollArea;
    ui::setUpVerticalScroll(defilement);
    // Set only after the form has its layout, as QScrollArea requires. The form scrolls while the
    // title and the buttons, added to racine, stay in place.
    defilement->setWidget(formulaire);

    annuler_->setObjectName(QStringLiteral("boutonAnnuler"));
    annuler_->setProperty("variant", QStringLiteral("text"));
    ajouter_->setObjectName(QStringLiteral("boutonAjouter"));
    ajouter_->setDefault(true);
    connect(annuler_, &QPushButton::clicked, this, &QDialog::reject);
    connect(ajouter_, &QPushButton::clicked, this, &ReductionDialog::valider);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(annuler_);
    boutons->addWidget(ajouter_);

    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(24, 20, 24, 16);
    racine->setSpacing(12);
    racine->addWidget(ui::makeText(ui::Text::Title, windowTitle()));
    racine->addWidget(defilement, 1);
    racine->addLayout(boutons);

    // The handlers listen to clicked, which setChecked does not emit, so marquer cannot call them
    // back. Each keeps its own copy of the value, because it outlives the loop.
    for (const auto& [valeur, bouton] : segments_) {
        const QString v = valeur;
        connect(bouton, &QPushButton::clicked, this, [this, v] {
            if (v == QLatin1String("remise") || v == QLatin1String("bourse"))
                choisirCategorie(v);
            else
                choisirModePourcentage(v == QLatin1String("pourcentage"));
        });
    }
    // activated reports a choice by the user, not a change made by code, so refilling the list
    // never overwrites type_ through this handler.
    connect(choixType_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            type_ = choixType_->itemData(index).toString();
    });
    // Brings the widgets in line with the initial members. It must follow the filling of
    // segments_, because marquer uses the button segment() returns without a null check.
    choisirCategorie(categorie_);
    choisirModePourcentage(true);
    resize(480, 680);
}

QPushButton* ReductionDialog::segment(const QString& valeur) const {
    for (const auto& [v, b] : segments_)
        if (v == valeur)
            return b;
    return nullptr;
}

QPushButton* ReductionDialog::puceFrais(const QString& code) const {
    for (const auto& [c, b] : puces_)
        if (c == code)
            return b;
    return nullptr;
}

// The type goes back to the category's default, "etat" or "fratrie", because each category has its
// own list; clicking the current category again resets it as well. type_ must be set before
// remplirTypes, which selects the entry by it. Any value but "bourse" is shown as a discount.
void ReductionDialog::choisirCategorie(const QString& categorie) {
    categorie_ = categorie;
    type_ = categorie == QLatin1String("bourse") ? QStringLiteral("etat") : QStringLiteral("fratrie");
    marquer(segment(QStringLiteral("remise")), categorie_ != QLatin1String("bourse"));
    marquer(segment(QStringLiteral("bourse")), categorie_ == QLatin1String("bourse"));
    blocOrganisme_->setVisible(categorie_ == QLatin1String("bourse"));
    remplirTypes();
}

void ReductionDialog::remplirTypes() {
    // Refilling passes through an empty list and then its first entry before type_ is selected;
    // the blocker hides these steps from listeners of the combo box.
    const QSignalBlocker bloque(choixType_);
    choixType_->clear();
    if (categorie_ == QLatin1String("bourse")) {
        for (const TypeBourse t : TypeBourse::values())
            choixType_->addItem(t.libelle(), t.code());
    } else {
        for (const TypeRemise t : TypeRemise::values())
            choixType_->addItem(t.libelle(), t.code());
    }
    choixType_->setCurrentIndex(choixType_->findData(type_));
}

// The typed value is kept, so "50" turns from 50 % into 50 FCFA; valider checks it again under the
// new mode.
void ReductionDialog::choisirModePourcentage(bool pourcentage) {
    pourcentage_ = pourcentage;
    marquer(segment(QStringLiteral("pourcentage")), pourcentage);
    marquer(segment(QStringLiteral("montant")), !pourcentage);
    libelleValeur_->setText(pourcentage ? QStringLiteral("Pourcentage *") : QStringLiteral("Montant *"));
    suffixe_->setText(pourcentage ? QStringLiteral("%") : QStringLiteral("FCFA"));
}

// frais_ holds a code at most once, in the order of choice. Left empty, it means the total of the
// fees, and corpsReduction then omits the key.
void ReductionDialog::basculerFrais(const QString& code) {
    if (frais_.contains(code))
        frais_.removeAll(code);
    else
        frais_ << code;
    // A click may already have toggled the chip; setting it from frais_ makes the list decide,
    // also when this is called from code.
    if (QPushButton* b = puceFrais(code))
        b->setChecked(frais_.contains(code));
}

// Only the two buttons are held back: Escape can still close the dialog while the request runs,
// which is why envoyer checks visibility.
void ReductionDialog::setBusy(bool busy) {
    ajouter_->setBusy(busy);
    annuler_->setEnabled(!busy);
}

// The busy test comes first, so a second press before the answer cannot send the reduction twice.
void ReductionDialog::valider() {
    if (ajouter_->isBusy() || !valeur_->validate())
        return;
    setBusy(true);
    erreur_->hide();
    const QString valeur = nettoyer(valeur_->text());
    // Just one of pourcentage and montant is filled. With "12,5" in percentage mode, pourcentage
    // becomes 12.5 and montant stays empty, so the body carries no amount.
    NouvelleReduction r;
    r.anneeAcademique = compte_.anneeAcademique.value_or(QString());
    r.categorie = categorie_;
    r.eleveId = compte_.id;
    r.etablissementId = compte_.etablissementId;
    r.libelle = libelle_->text().trimmed();
    r.limitesAuxTypes = frais_;
    if (pourcentage_)
        r.pourcentage = valeur.toDouble();
    else
        r.montant = Montant::parseWhole(valeur).value_or(Montant{});
    // A funding body typed before switching back to "remise" stays in its hidden field and is not
    // sent.
    if (categorie_ == QLatin1String("bourse"))
        r.organismeFinanceur = organisme_->text().trimmed();
    r.type = type_;
    async::fireAndForget(
        envoyer(QPointer<ReductionDialog>(this), scope_.read(compteEleveDataSourceProvider), std::move(r)),
        QStringLiteral("Ajout d'une réduction"));
}

// Static, with a QPointer in place of this, since the dialog may be destroyed during the wait; the
// pointer then reads as null. The shared source stays alive in the coroutine's parameters.
QCoro::Task<> ReductionDialog::envoyer(QPointer<ReductionDialog> moi,
                                       std::shared_ptr<CompteEleveDataSource> source,
                                       NouvelleReduction reduction) {
    auto envoi = async::settle(source->ajouterReduction(std::move(reduction)));
    const auto fin = co_await std::move(envoi);
    const std::exception_ptr erreur = fin.error;
    // Dismissed meanwhile: nothing more to show.
    if (!moi || !moi->isVisible())
        co_return;
    // The error arrives as a value in fin.error, so a refusal leads here and the buttons work
    // again for another try; valider hides the old text when that starts.
    if (erreur) {
        moi->setBusy(false);
        moi->erreur_->setText(messageErreur(erreur));
        moi->erreur_->show();
        co_return;
    }
    moi->accept();
}

} // namespace korvane
