/*
 * Keeps the filter bar and the shared student filter in step. A user's edit goes through ecrire(),
 * which lays one change over the current filter and sets the result on the notifier; render()
 * watches that filter and the class list, and brings the dropdowns, chips and clear button in line
 * with them. While render() works, remplissage_ makes ecrire() do nothing, so filling the widgets
 * is not taken for an edit. The class dropdown shows only once the classes have been read; until
 * then the loading chip stands in its place and says why.
 */
#include "features/eleves/presentation/widgets/filtre_eleves_bar.h"

#include "core/theme/palette.h"
#include "core/widgets/filter_bar_parts.h"
#include "core/widgets/icone.h"
#include "features/classes/presentation/providers/classes_providers.h"
#include "features/eleves/presentation/providers/eleves_providers.h"
#include "framework/ui/spinner.h"
#include "framework/ui/text.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace korvane {

using filter_bar::dropdown;

// The label and the spinner are made without a parent; adding them to the row installed on this
// widget makes the chip their owner.
_LoadingChip::_LoadingChip(QWidget* parent)
    : QWidget(parent)
    , label_(ui::makeText(ui::Text::Body)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 12, 6);
    row->setSpacing(6);
    auto* spinner = new ui::Spinner(14, 2);
    spinner->setFixedSize(14, 14);
    row->addWidget(spinner);
    row->addWidget(label_);
}

void _LoadingChip::setText(const QString& text) {
    label_->setText(text);
}

QString _LoadingChip::text() const {
    return label_->text();
}

void _LoadingChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    filter_bar::paintChip(p, rect(), false);
}

FiltreElevesBar::FiltreElevesBar(state::ProviderScope& scope, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , _searchCtrl(new QLineEdit)
    , loadingChip_(new _LoadingChip)
    , classeChip_(new filter_bar::ChipBox(QStringLiteral("school"), dropdown(QStringLiteral("classe"))))
    , statutChip_(new filter_bar::ChipBox(QStringLiteral("flag"), dropdown(QStringLiteral("statut"))))
    , sexeChip_(new filter_bar::ChipBox(QStringLiteral("wc"), dropdown(QStringLiteral("sexe"))))
    , effacer_(new QPushButton(QStringLiteral("Effacer"))) {
    setObjectName(QStringLiteral("filtreElevesBar"));
    filter_bar::setUpSearch(_searchCtrl, QStringLiteral("Rechercher par matricule, nom ou prénoms…"));
    // Set before textChanged is connected, so restoring the text of an existing filter does not
    // write that filter again.
    _searchCtrl->setText(scope.read(filtreElevesProvider).recherche.value_or(QString()));
    connect(_searchCtrl, &QLineEdit::textChanged, this, [this](const QString& texte) {
        FiltreEleves::Changes changes;
        changes.recherche = texte;
        ecrire(changes);
    });

    // Entry 0 means no criterion, and the others follow the order of StatutEleve::values(). The
    // handler below and render() both count on that offset of one.
    statutChip_->dropdown()->addItem(QStringLiteral("Tous statuts"));
    for (StatutEleve s : StatutEleve::values())
        statutChip_->dropdown()->addItem(s.libelle());
    // The order is fixed by the code that reads it: the handler below and render() take 1 for
    // Masculin and 2 for Féminin.
    sexeChip_->dropdown()->addItem(QStringLiteral("Tous sexes"));
    sexeChip_->dropdown()->addItem(QStringLiteral("Masculin"));
    sexeChip_->dropdown()->addItem(QStringLiteral("Féminin"));
    // activated is emitted for a user's choice, not for setCurrentIndex(), so render() can move
    // the selection without coming back here. Entry n stands for classeIds_[n - 1]: entry 3 gives
    // classeIds_[2]. Entry 0, or an index beyond the known classes, clears the criterion.
    connect(classeChip_->dropdown(), &QComboBox::activated, this, [this](int i) {
        FiltreEleves::Changes c;
        if (i <= 0 || i > int(classeIds_.size()))
            c.effacerClasse = true;
        else
            c.classeId = classeIds_[std::size_t(i - 1)];
        ecrire(c);
    });
    connect(statutChip_->dropdown(), &QComboBox::activated, this, [this](int i) {
        FiltreEleves::Changes c;
        if (i <= 0)
            c.effacerStatut = true;
        else
            c.statut = StatutEleve::values()[std::size_t(i - 1)];
        ecrire(c);
    });
    connect(sexeChip_->dropdown(), &QComboBox::activated, this, [this](int i) {
        FiltreEleves::Changes c;
        if (i <= 0)
            c.effacerSexe = true;
        else
            c.sexe = i == 1 ? Sexe::masculin : Sexe::feminin;
        ecrire(c);
    });

    filter_bar::setUpClear(effacer_);
    connect(effacer_, &QPushButton::clicked, this, [this] {
        {
            // Without the blocker, clear() would run the textChanged handler and set a filter with
            // an empty search just before the full reset below.
            const QSignalBlocker bloque(_searchCtrl);
            _searchCtrl->clear();
        }
        this->scope().read(filtreElevesProvider.notifier()).set(FiltreEleves());
    });

    filter_bar::layOut(this, _searchCtrl, {loadingChip_, classeChip_, statutChip_, sexeChip_, effacer_});
}

void FiltreElevesBar::ecrire(const FiltreEleves::Changes& changes) {
    if (remplissage_)
        return;
    auto& notifier = scope().read(filtreElevesProvider.notifier());
    // Starts from the filter the provider holds now, so that criteria set through the other
    // controls are carried over.
    notifier.set(scope().read(filtreElevesProvider).copyWith(changes));
}

void FiltreElevesBar::render() {
    const FiltreEleves filtre = watch(filtreElevesProvider);
    const auto classes = watch(classesProvider);
    // Must be lowered again at the end: a return added in between would leave ecrire() ignoring
    // the user's edits.
    remplissage_ = true;

    // value() is read only once isData() holds. An error of the provider, a read still going on
    // and a failed Result each hide the dropdown and get their own text below.
    const bool listeClasses = !classes.hasError() && classes.isData() && classes.value().isSuccess();
    loadingChip_->setVisible(!listeClasses);
    classeChip_->setVisible(listeClasses);
    if (classes.hasError())
        loadingChip_->setText(QStringLiteral("Classes (erreur)"));
    else if (!classes.isData())
        loadingChip_->setText(QStringLiteral("Classes…"));
    else if (classes.value().isFailure())
        loadingChip_->setText(QStringLiteral("Classes (offline)"));
    else {
        QComboBox* box = classeChip_->dropdown();
        // Clearing and refilling move the current index; the blocker keeps the box from signalling
        // these passing positions.
        const QSignalBlocker bloque(box);
        box->clear();
        classeIds_.clear();
        box->addItem(QStringLiteral("Toutes les classes"));
        // Stays at 0, "Toutes les classes", when the filter has no class or names one that the
        // list does not hold.
        int choisi = 0;
        // In the order of the class list's level groups.
        const std::vector<Classe>& liste = classes.value().value();
        for (const std::size_t i : levelOrder(liste)) {
            const Classe& c = liste[i];
            // Pushed in step with addItem(), in display order, so that the handler can find the id
            // from the entry. The size read after the push is the entry's own index: 2 for the
            // second class, as entry 0 is taken.
            classeIds_.push_back(c.id);
            box->addItem(c.libelleAffichage());
            if (filtre.classeId && *filtre.classeId == c.id)
                choisi = int(classeIds_.size());
        }
        box->setCurrentIndex(choisi);
    }
    // Follows the filter and not the dropdown, so the mark is right even while the classes are
    // still being read.
    classeChip_->setSet(filtre.classeId.has_value());

    // Shifted by one for the "Tous statuts" entry: a status of index 2 selects entry 3.
    statutChip_->dropdown()->setCurrentIndex(filtre.statut ? filtre.statut->index() + 1 : 0);
    statutChip_->setSet(filtre.statut.has_value());
    sexeChip_->dropdown()->setCurrentIndex(filtre.sexe ? (*filtre.sexe == Sexe::masculin ? 1 : 2) : 0);
    sexeChip_->setSet(filtre.sexe.has_value());
    effacer_->setVisible(!filtre.estVide());
    remplissage_ = false;
}

void FiltreElevesBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    filter_bar::paintBar(p, rect());
}

} // namespace korvane
