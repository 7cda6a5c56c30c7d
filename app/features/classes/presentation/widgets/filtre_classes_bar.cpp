/*
 * Builds the filter row over the class list and keeps it in step with filtreClassesProvider in
 * both directions. A user's edit fills a FiltreClasses::Changes with the one criterion touched,
 * and ecrire merges it into the current filter and stores the result. render goes the other way,
 * copying the stored filter into the chips and the clear button, with remplissage_ raised so that
 * ecrire ignores writes meanwhile. The search field is the exception: it is filled once in the
 * constructor and then only cleared by "Effacer".
 */
#include "features/classes/presentation/widgets/filtre_classes_bar.h"

#include "core/theme/palette.h"
#include "core/utils/date_utils.h"
#include "core/widgets/filter_bar_parts.h"
#include "core/widgets/icone.h"
#include "features/classes/presentation/providers/classes_providers.h"
#include "framework/ui/text.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace korvane {

using filter_bar::dropdown;

namespace {

// Two levels show their full label alone; the others are prefixed with the abbreviation and a
// dash.
QString libelleNiveau(NiveauScolaire n) {
    if (n == NiveauScolaire::elementaire || n == NiveauScolaire::moyen)
        return n.libelle();
    return n.abreviation() + QStringLiteral(" — ") + n.libelle();
}

} // namespace

_SelectChip::_SelectChip(const QString& text, QWidget* parent)
    : QAbstractButton(parent) {
    setText(text);
    // Being checkable, the chip flips its own state on a click, and clicked(bool) then carries the
    // new state to the handler.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFont(ui::textFont(ui::Text::Body));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize _SelectChip::sizeHint() const {
    const int texte = QFontMetrics(font()).horizontalAdvance(text());
    // Left margin, icon, gap, text and right margin: a text 100 px wide gives 150 by 36. The first
    // three add up to 36, where paintEvent starts the text, so change both together.
    return QSize(12 + 18 + 6 + texte + 14, 36);
}

void _SelectChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool choisi = isChecked();
    const QRectF r = filter_bar::paintChip(p, rect(), choisi);
    p.drawPixmap(12, (height() - 18) / 2,
                 pixmapIcone(choisi ? QStringLiteral("check") : QStringLiteral("archive"),
                             filter_bar::chipIconColour(choisi), 18));
    p.setFont(font());
    p.setPen(choisi ? palette::green : ui::textColor({}));
    p.drawText(rect().adjusted(36, 0, -10, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (hasFocus()) {
        // The focus ring lies 2 px inside the pill, and its radius shrinks by the same 2 px to
        // keep the ends round: a pill 36 high gets a ring 32 high with radius 16. The brush is
        // cleared so that the ring does not cover the label.
        p.setPen(QPen(palette::green, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(2, 2, -2, -2), r.height() / 2 - 2, r.height() / 2 - 2);
    }
}

QStringList FiltreClassesBar::anneesProposees() {
    // Only the first four characters of the current year count. A start of 2024 gives "2023-2024",
    // "2024-2025" and "2025-2026".
    const int courante = DateUtils::anneeAcademiqueCourante().left(4).toInt();
    QStringList out;
    for (int y = courante - 1; y <= courante + 1; ++y)
        out << QString::number(y) + QLatin1Char('-') + QString::number(y + 1);
    return out;
}

std::vector<NiveauScolaire> FiltreClassesBar::niveauxProposes() {
    std::vector<NiveauScolaire> out;
    for (const auto& groupe : {NiveauScolaire::primaire(), NiveauScolaire::college(), NiveauScolaire::lycee(),
                               NiveauScolaire::formation(), NiveauScolaire::superieur()})
        out.insert(out.end(), groupe.begin(), groupe.end());
    return out;
}

FiltreClassesBar::FiltreClassesBar(state::ProviderScope& scope, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , _searchCtrl(new QLineEdit)
    , niveauChip_(new filter_bar::ChipBox(QStringLiteral("school"), dropdown(QStringLiteral("niveau"))))
    , anneeChip_(new filter_bar::ChipBox(QStringLiteral("calendar"), dropdown(QStringLiteral("annee"))))
    , archivees_(new _SelectChip(QStringLiteral("Inclure archivées")))
    , effacer_(new QPushButton(QStringLiteral("Effacer")))
    , annees_(anneesProposees()) {
    setObjectName(QStringLiteral("filtreClassesBar"));
    filter_bar::setUpSearch(_searchCtrl, QStringLiteral("Rechercher une classe (ex. 6e A, Tle)…"));
    // Read once: later changes of the filter do not rewrite what is being typed.
    _searchCtrl->setText(scope.read(filtreClassesProvider).recherche.value_or(QString()));
    // Connected after the initial setText, so filling the field does not write the filter back.
    connect(_searchCtrl, &QLineEdit::textChanged, this, [this](const QString& texte) {
        FiltreClasses::Changes changes;
        changes.recherche = texte;
        ecrire(changes);
    });

    QComboBox* niveaux = niveauChip_->dropdown();
    niveaux->setPlaceholderText(QStringLiteral("Tous niveaux"));
    // The item data carries the level's index, and -1 stands for no level.
    niveaux->addItem(QStringLiteral("Tous niveaux"), -1);
    for (NiveauScolaire n : niveauxProposes())
        niveaux->addItem(libelleNiveau(n), n.index());
    connect(niveaux, &QComboBox::activated, this, [this, niveaux](int i) {
        FiltreClasses::Changes c;
        const int valeur = niveaux->itemData(i).toInt();
        // Removal needs its own flag, because a field left unset in Changes means that the
        // criterion is not touched. The index stored as item data must stay the level's position
        // in NiveauScolaire::values().
        if (i <= 0 || valeur < 0)
            c.effacerNiveau = true;
        else
            c.niveau = NiveauScolaire::values()[std::size_t(valeur)];
        ecrire(c);
    });

    QComboBox* annees = anneeChip_->dropdown();
    annees->setPlaceholderText(QStringLiteral("Toutes années"));
    annees->addItem(QStringLiteral("Toutes années"));
    annees->addItems(annees_);
    // activated fires on a user's choice only, so setCurrentIndex in render does not come back
    // here.
    connect(annees, &QComboBox::activated, this, [this, annees](int i) {
        FiltreClasses::Changes c;
        if (i <= 0)
            c.effacerAnnee = true;
        else
            c.anneeAcademique = annees->itemText(i);
        ecrire(c);
    });

    archivees_->setObjectName(QStringLiteral("inclureArchivees"));
    connect(archivees_, &QAbstractButton::clicked, this, [this](bool choisi) {
        FiltreClasses::Changes c;
        // Deselecting removes the criterion instead of writing true; render checks the chip by the
        // same value, false.
        if (choisi)
            c.actif = false;
        else
            c.effacerActif = true;
        ecrire(c);
    });

    filter_bar::setUpClear(effacer_);
    connect(effacer_, &QPushButton::clicked, this, [this] {
        {
            // Without the blocker, clear() would emit textChanged and write a first filter that
            // still holds the other criteria. Blocked, the reset is one single write.
            const QSignalBlocker bloque(_searchCtrl);
            _searchCtrl->clear();
        }
        // this-> is needed: the constructor's parameter hides the member function scope().
        this->scope().read(filtreClassesProvider.notifier()).set(FiltreClasses());
    });

    filter_bar::layOut(this, _searchCtrl, {niveauChip_, anneeChip_, archivees_, effacer_});
}

void FiltreClassesBar::ecrire(const FiltreClasses::Changes& changes) {
    if (remplissage_)
        return;
    // The filter is read afresh on each write, so a change builds on the latest criteria and not
    // on what the widgets show.
    auto& notifier = scope().read(filtreClassesProvider.notifier());
    notifier.set(scope().read(filtreClassesProvider).copyWith(changes));
}

void FiltreClassesBar::render() {
    const FiltreClasses filtre = watch(filtreClassesProvider);
    remplissage_ = true;

    QComboBox* niveaux = niveauChip_->dropdown();
    // findData gives -1 for a level that is not offered; max turns it into 0, the "Tous niveaux"
    // entry.
    niveaux->setCurrentIndex(filtre.niveau ? std::max(0, niveaux->findData(filtre.niveau->index())) : 0);
    niveauChip_->setSet(filtre.niveau.has_value());

    QComboBox* annees = anneeChip_->dropdown();
    int annee = 0;
    if (filtre.anneeAcademique) {
        annee = annees->findText(*filtre.anneeAcademique);
        if (annee < 0) {
            // A year set elsewhere stays readable in the chip.
            annees->addItem(*filtre.anneeAcademique);
            // With the four initial entries, the added year lands at index 4. It stays in the
            // list, so the next render finds it by text and adds no duplicate.
            annee = annees->count() - 1;
        }
    }
    annees->setCurrentIndex(annee);
    anneeChip_->setSet(filtre.anneeAcademique.has_value());

    // An unset actif does not equal false, so the chip is unchecked when there is no such
    // criterion.
    archivees_->setChecked(filtre.actif == false);
    effacer_->setVisible(!filtre.estVide());
    remplissage_ = false;
}

void FiltreClassesBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    filter_bar::paintBar(p, rect());
}

} // namespace korvane
