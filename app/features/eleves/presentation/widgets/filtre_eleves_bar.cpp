#include "features/eleves/presentation/widgets/filtre_eleves_bar.h"

#include "core/theme/palette.h"
#include "core/widgets/icone.h"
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

void peindrePilule(QWidget* w, const QColor& fill, const QColor& border, qreal width) {
    QPainter p(w);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(w->rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    p.setPen(QPen(border, width));
    p.setBrush(fill);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}

} // namespace

_FilterChipBox::_FilterChipBox(const QString& icon, QComboBox* box, QWidget* parent)
    : QWidget(parent)
    , icon_(icon)
    , iconLabel_(new QLabel)
    , dropdown_(box) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 2, 8, 2);
    row->setSpacing(4);
    row->addWidget(iconLabel_);
    row->addWidget(dropdown_);
    setSet(false);
}

void _FilterChipBox::setSet(bool set) {
    set_ = set;
    iconLabel_->setPixmap(pixmapIcone(icon_, set ? palette::green : grey, 16));
    update();
}

void _FilterChipBox::paintEvent(QPaintEvent*) {
    peindrePilule(this, set_ ? chipSetFill : chipFill, set_ ? palette::green : chipBorder, set_ ? 1.2 : 1.0);
}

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
    peindrePilule(this, chipFill, chipBorder, 1.0);
}

FiltreElevesBar::FiltreElevesBar(state::ProviderScope& scope, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , _searchCtrl(new QLineEdit)
    , loadingChip_(new _LoadingChip)
    , classeChip_(new _FilterChipBox(QStringLiteral("school"), dropdown(QStringLiteral("classe"))))
    , statutChip_(new _FilterChipBox(QStringLiteral("flag"), dropdown(QStringLiteral("statut"))))
    , sexeChip_(new _FilterChipBox(QStringLiteral("wc"), dropdown(QStringLiteral("sexe"))))
    , effacer_(new QPushButton(QStringLiteral("Effacer"))) {
    setObjectName(QStringLiteral("filtreElevesBar"));
    _searchCtrl->setPlaceholderText(QStringLiteral("Rechercher par matricule, nom ou prénoms…"));
    _searchCtrl->addAction(icone(QStringLiteral("search"), grey, 18), QLineEdit::LeadingPosition);
    // The field's own clear icon shows while it holds any character, spaces included.
    _searchCtrl->setClearButtonEnabled(true);
    _searchCtrl->setText(scope.read(filtreElevesProvider).recherche.value_or(QString()));
    connect(_searchCtrl, &QLineEdit::textChanged, this, [this](const QString& texte) {
        FiltreEleves::Changes changes;
        changes.recherche = texte;
        ecrire(changes);
    });

    statutChip_->dropdown()->addItem(QStringLiteral("Tous statuts"));
    for (StatutEleve s : StatutEleve::values())
        statutChip_->dropdown()->addItem(s.libelle());
    sexeChip_->dropdown()->addItem(QStringLiteral("Tous sexes"));
    sexeChip_->dropdown()->addItem(QStringLiteral("Masculin"));
    sexeChip_->dropdown()->addItem(QStringLiteral("Féminin"));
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

    effacer_->setObjectName(QStringLiteral("effacer"));
    effacer_->setProperty("variant", QStringLiteral("danger"));
    effacer_->setFlat(true);
    effacer_->setIcon(icone(QStringLiteral("filter_off"), palette::red, 18));
    connect(effacer_, &QPushButton::clicked, this, [this] {
        {
            const QSignalBlocker bloque(_searchCtrl);
            _searchCtrl->clear();
        }
        this->scope().read(filtreElevesProvider.notifier()).set(FiltreEleves());
    });

    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    chips->addWidget(loadingChip_);
    chips->addWidget(classeChip_);
    chips->addWidget(statutChip_);
    chips->addWidget(sexeChip_);
    chips->addWidget(effacer_);
    chips->addStretch(1);

    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(12, 12, 12, 12);
    colonne->setSpacing(12);
    colonne->addWidget(_searchCtrl);
    colonne->addLayout(chips);
}

void FiltreElevesBar::ecrire(const FiltreEleves::Changes& changes) {
    if (remplissage_)
        return;
    auto& notifier = scope().read(filtreElevesProvider.notifier());
    notifier.set(scope().read(filtreElevesProvider).copyWith(changes));
}

void FiltreElevesBar::render() {
    const FiltreEleves filtre = watch(filtreElevesProvider);
    const auto classes = watch(classesProvider);
    remplissage_ = true;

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
        const QSignalBlocker bloque(box);
        box->clear();
        classeIds_.clear();
        box->addItem(QStringLiteral("Toutes les classes"));
        int choisi = 0;
        for (const Classe& c : classes.value().value()) {
            classeIds_.push_back(c.id);
            box->addItem(c.libelleAffichage());
            if (filtre.classeId && *filtre.classeId == c.id)
                choisi = int(classeIds_.size());
        }
        box->setCurrentIndex(choisi);
    }
    classeChip_->setSet(filtre.classeId.has_value());

    statutChip_->dropdown()->setCurrentIndex(filtre.statut ? filtre.statut->index() + 1 : 0);
    statutChip_->setSet(filtre.statut.has_value());
    sexeChip_->dropdown()->setCurrentIndex(filtre.sexe ? (*filtre.sexe == Sexe::masculin ? 1 : 2) : 0);
    sexeChip_->setSet(filtre.sexe.has_value());
    effacer_->setVisible(!filtre.estVide());
    remplissage_ = false;
}

void FiltreElevesBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(chipBorder, 1));
    p.setBrush(palette::white);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

} // namespace korvane
