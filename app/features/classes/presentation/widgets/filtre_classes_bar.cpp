#include "features/classes/presentation/widgets/filtre_classes_bar.h"

#include "core/theme/palette.h"
#include "core/utils/date_utils.h"
#include "core/widgets/icone.h"
#include "features/classes/presentation/providers/classes_providers.h"
#include "features/eleves/presentation/widgets/filtre_eleves_bar.h"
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

namespace {

const QColor chipSetFill(0xE6, 0xF2, 0xEC);
const QColor chipFill(0xF1, 0xF4, 0xF8);
const QColor chipBorder(0xE5, 0xE7, 0xEB);
const QColor grey(0x4B, 0x55, 0x63);

QComboBox* dropdown(const QString& name) {
    auto* box = new QComboBox;
    box->setObjectName(name);
    box->setFrame(false);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

QString libelleNiveau(NiveauScolaire n) {
    if (n == NiveauScolaire::elementaire || n == NiveauScolaire::moyen)
        return n.libelle();
    return n.abreviation() + QStringLiteral(" — ") + n.libelle();
}

} // namespace

_SelectChip::_SelectChip(const QString& text, QWidget* parent)
    : QAbstractButton(parent) {
    setText(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFont(ui::textFont(ui::Text::Body));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize _SelectChip::sizeHint() const {
    const int texte = QFontMetrics(font()).horizontalAdvance(text());
    return QSize(12 + 18 + 6 + texte + 14, 36);
}

void _SelectChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool choisi = isChecked();
    const qreal w = choisi ? 1.2 : 1.0;
    const QRectF r = QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
    p.setPen(QPen(choisi ? palette::green : chipBorder, w));
    p.setBrush(choisi ? chipSetFill : chipFill);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.drawPixmap(12, (height() - 18) / 2,
                 pixmapIcone(choisi ? QStringLiteral("check") : QStringLiteral("archive"),
                             choisi ? palette::green : grey, 18));
    p.setFont(font());
    p.setPen(choisi ? palette::green : ui::textColor({}));
    p.drawText(rect().adjusted(36, 0, -10, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (hasFocus()) {
        p.setPen(QPen(palette::green, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(2, 2, -2, -2), r.height() / 2 - 2, r.height() / 2 - 2);
    }
}

QStringList FiltreClassesBar::anneesProposees() {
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
    , niveauChip_(new _FilterChipBox(QStringLiteral("school"), dropdown(QStringLiteral("niveau"))))
    , anneeChip_(new _FilterChipBox(QStringLiteral("calendar"), dropdown(QStringLiteral("annee"))))
    , archivees_(new _SelectChip(QStringLiteral("Inclure archivées")))
    , effacer_(new QPushButton(QStringLiteral("Effacer")))
    , annees_(anneesProposees()) {
    setObjectName(QStringLiteral("filtreClassesBar"));
    _searchCtrl->setPlaceholderText(QStringLiteral("Rechercher une classe (ex. 6e A, Tle)…"));
    _searchCtrl->addAction(icone(QStringLiteral("search"), grey, 18), QLineEdit::LeadingPosition);
    // The field's own clear icon shows while it holds any character.
    _searchCtrl->setClearButtonEnabled(true);
    // Read once: later changes of the filter do not rewrite what is being typed.
    _searchCtrl->setText(scope.read(filtreClassesProvider).recherche.value_or(QString()));
    connect(_searchCtrl, &QLineEdit::textChanged, this, [this](const QString& texte) {
        FiltreClasses::Changes changes;
        changes.recherche = texte;
        ecrire(changes);
    });

    QComboBox* niveaux = niveauChip_->dropdown();
    niveaux->setPlaceholderText(QStringLiteral("Tous niveaux"));
    niveaux->addItem(QStringLiteral("Tous niveaux"), -1);
    for (NiveauScolaire n : niveauxProposes())
        niveaux->addItem(libelleNiveau(n), n.index());
    connect(niveaux, &QComboBox::activated, this, [this, niveaux](int i) {
        FiltreClasses::Changes c;
        const int valeur = niveaux->itemData(i).toInt();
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
        if (choisi)
            c.actif = false;
        else
            c.effacerActif = true;
        ecrire(c);
    });

    effacer_->setObjectName(QStringLiteral("effacer"));
    effacer_->setProperty("variant", QStringLiteral("danger"));
    effacer_->setFlat(true);
    effacer_->setIcon(icone(QStringLiteral("filter_off"), palette::red, 18));
    connect(effacer_, &QPushButton::clicked, this, [this] {
        {
            const QSignalBlocker bloque(_searchCtrl);
            _searchCtrl->clear();
        }
        this->scope().read(filtreClassesProvider.notifier()).set(FiltreClasses());
    });

    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    chips->addWidget(niveauChip_);
    chips->addWidget(anneeChip_);
    chips->addWidget(archivees_);
    chips->addWidget(effacer_);
    chips->addStretch(1);

    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(12, 12, 12, 12);
    colonne->setSpacing(12);
    colonne->addWidget(_searchCtrl);
    colonne->addLayout(chips);
}

void FiltreClassesBar::ecrire(const FiltreClasses::Changes& changes) {
    if (remplissage_)
        return;
    auto& notifier = scope().read(filtreClassesProvider.notifier());
    notifier.set(scope().read(filtreClassesProvider).copyWith(changes));
}

void FiltreClassesBar::render() {
    const FiltreClasses filtre = watch(filtreClassesProvider);
    remplissage_ = true;

    QComboBox* niveaux = niveauChip_->dropdown();
    niveaux->setCurrentIndex(filtre.niveau ? std::max(0, niveaux->findData(filtre.niveau->index())) : 0);
    niveauChip_->setSet(filtre.niveau.has_value());

    QComboBox* annees = anneeChip_->dropdown();
    int annee = 0;
    if (filtre.anneeAcademique) {
        annee = annees->findText(*filtre.anneeAcademique);
        if (annee < 0) {
            // A year set elsewhere stays readable in the chip.
            annees->addItem(*filtre.anneeAcademique);
            annee = annees->count() - 1;
        }
    }
    annees->setCurrentIndex(annee);
    anneeChip_->setSet(filtre.anneeAcademique.has_value());

    archivees_->setChecked(filtre.actif == false);
    effacer_->setVisible(!filtre.estVide());
    remplissage_ = false;
}

void FiltreClassesBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(chipBorder, 1));
    p.setBrush(palette::white);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

} // namespace korvane
