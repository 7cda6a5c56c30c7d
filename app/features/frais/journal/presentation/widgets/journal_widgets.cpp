/*
 * Widgets for the payments journal: a bar of key figures and two drop-down filters. The bar
 * discards its items and builds new ones from fresh statistics each time it is given a list; an
 * item keeps its full value apart from the label, whose text is cut to the available width. The
 * filters report the user's choices through a callback, and can be set from outside without
 * calling it, which avoids a loop between the widget and the state it reflects.
 */
#include "features/frais/journal/presentation/widgets/journal_widgets.h"

#include "core/theme/palette.h"
#include "core/utils/currency_formatter.h"
#include "core/widgets/icone.h"
#include "features/frais/journal/domain/entities/statistiques_paiements_journal.h"
#include "framework/ui/text.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace korvane {

namespace {

const QColor kVertSuccesJournal(0x15, 0x80, 0x3D);
const QColor kOrangeJournal(0xEA, 0x58, 0x0C);

// A caption and a combo box with an icon in front, as one compact control.
QComboBox* filtre(QWidget* hote, const QString& libelle, const QString& icone) {
    auto* combo = new QComboBox;
    // The label doubles as part of the object name, so "Mode" gives "filtreMode"; changing a label
    // also changes the name used to find or style the combo box.
    combo->setObjectName(QStringLiteral("filtre") + libelle);
    combo->setAccessibleName(libelle);
    auto* titre = ui::makeText(ui::Text::Caption, libelle, {.tone = ui::Tone::Muted});
    auto* pictogramme = new QLabel;
    pictogramme->setPixmap(pixmapIcone(icone, QColor(0x4B, 0x55, 0x63), 18));
    auto* ligne = new QHBoxLayout;
    ligne->setSpacing(6);
    ligne->addWidget(pictogramme);
    ligne->addWidget(combo, 1);
    // Installing the layout on the host gives it ownership of the widgets created here without a
    // parent. The host must not have a layout already.
    auto* colonne = new QVBoxLayout(hote);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(2);
    colonne->addWidget(titre);
    colonne->addLayout(ligne);
    return combo;
}

} // namespace

StatItem::StatItem(const QString& label, const QString& value, const QColor& color,
                   const std::optional<QString>& caption, QWidget* parent)
    : QWidget(parent)
    , label_(ui::makeText(ui::Text::Caption, label, {.tone = ui::Tone::Muted, .size = ui::TextSize::Small}))
    , value_(
          ui::makeText(ui::Text::Body, value, {.size = ui::TextSize::Large, .strong = true, .color = color}))
    , fullValue_(value)
    , color_(color) {
    setObjectName(QStringLiteral("statItem"));
    value_->setMinimumWidth(0);
    // With its size hint ignored, the label can become narrower than its text. Otherwise a long
    // amount would hold the item wide and would not be shortened.
    value_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(4, 0, 4, 0);
    colonne->setSpacing(2);
    colonne->addWidget(label_);
    colonne->addWidget(value_);
    if (caption) {
        caption_ =
            ui::makeText(ui::Text::Caption, *caption, {.tone = ui::Tone::Muted, .size = ui::TextSize::Small});
        colonne->addWidget(caption_);
    }
    // Items with and without a caption line up at the top.
    colonne->addStretch(1);
}

QString StatItem::label() const {
    return label_->text();
}

// Returns the stored value, as the label may hold a shortened text.
QString StatItem::value() const {
    return fullValue_;
}

QString StatItem::caption() const {
    return caption_ ? caption_->text() : QString();
}

// The text that fits depends on the width, so it is cut afresh from the full value at each resize;
// it grows back when the item widens.
void StatItem::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    elide();
}

void StatItem::elide() {
    const int largeur = std::max(0, value_->width());
    value_->setText(value_->fontMetrics().elidedText(fullValue_, Qt::ElideRight, largeur));
    // The tooltip gives the full value only when the label had to shorten it.
    value_->setToolTip(value_->text() == fullValue_ ? QString() : fullValue_);
}

BarreStats::BarreStats(QWidget* parent)
    : QWidget(parent)
    , ligne_(new QHBoxLayout(this)) {
    setObjectName(QStringLiteral("barreStats"));
    ligne_->setContentsMargins(16, 10, 16, 10);
    ligne_->setSpacing(8);
}

void BarreStats::afficher(const std::vector<Paiement>& paiements) {
    // takeAt() releases the layout item without freeing anything, so the widget and its item are
    // deleted separately. The widgets go at once: pointers obtained earlier from items() are
    // invalid after this.
    while (QLayoutItem* item = ligne_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto stats = journal::StatistiquesPaiements::depuis(paiements);
    const qsizetype nombre = qsizetype(paiements.size());
    // French uses the singular for zero as well as one: "0 paiement", "1 paiement", "2 paiements".
    // The count is that of the whole list, cancelled payments included.
    const QString legende =
        QString::number(nombre) + (nombre >= 2 ? QStringLiteral(" paiements") : QStringLiteral(" paiement"));
    // Groups three modes under one heading; cheques and bank transfers get no item of their own in
    // this bar.
    const Montant transferts = stats.montantMode(ModePaiement::nitaTransfert) +
                               stats.montantMode(ModePaiement::amanata) +
                               stats.montantMode(ModePaiement::airtelMoney);
    // Every item is added with the same stretch, so the bar is shared out evenly, whether it holds
    // three items or four.
    ligne_->addWidget(new StatItem(QStringLiteral("Total"), CurrencyFormatter::formatCompact(stats.total),
                                   palette::green, legende),
                      1);
    ligne_->addWidget(new StatItem(QStringLiteral("Espèces"),
                                   CurrencyFormatter::formatCompact(stats.montantMode(ModePaiement::especes)),
                                   kVertSuccesJournal),
                      1);
    ligne_->addWidget(
        new StatItem(QStringLiteral("Transferts"), CurrencyFormatter::formatCompact(transferts), kOrangeJournal), 1);
    if (stats.annules > 0)
        ligne_->addWidget(
            new StatItem(QStringLiteral("Annulés"), QString::number(stats.annules), palette::red), 1);
}

std::vector<StatItem*> BarreStats::items() const {
    std::vector<StatItem*> out;
    for (int i = 0; i < ligne_->count(); ++i)
        if (auto* item = qobject_cast<StatItem*>(ligne_->itemAt(i)->widget()))
            out.push_back(item);
    return out;
}

ModeFilterDropdown::ModeFilterDropdown(OnChanged onChanged, QWidget* parent)
    : QWidget(parent)
    , combo_(filtre(this, QStringLiteral("Mode"), QStringLiteral("payments")))
    , onChanged_(std::move(onChanged)) {
    // Must stay first: setMode() treats index 0 as "no filter". The entry carries no data, so
    // choosing it passes an empty string to fromCode().
    combo_->addItem(QStringLiteral("Tous"));
    for (ModePaiement mode : {ModePaiement::especes, ModePaiement::nitaTransfert, ModePaiement::amanata,
                              ModePaiement::airtelMoney, ModePaiement::cheque, ModePaiement::virement})
        combo_->addItem(mode.libelle(), mode.code());
    // The activated signal is sent for a choice by the user and not for setCurrentIndex(). It also
    // comes when the current entry is chosen again, so the callback can receive an unchanged
    // value.
    connect(combo_, &QComboBox::activated, this, [this](int index) {
        if (onChanged_)
            onChanged_(ModePaiement::fromCode(combo_->itemData(index).toString()));
    });
}

void ModeFilterDropdown::setMode(const std::optional<ModePaiement>& mode) {
    // Silences the combo box until the end of the method, so listeners to its index do not take
    // this update for a choice.
    const QSignalBlocker bloque(combo_);
    // findData() returns -1 for a mode that is not listed; raising it to 0 shows "Tous" instead of
    // an empty box.
    combo_->setCurrentIndex(mode ? std::max(0, combo_->findData(mode->code())) : 0);
}

StatutFilterDropdown::StatutFilterDropdown(OnChanged onChanged, QWidget* parent)
    : QWidget(parent)
    , combo_(filtre(this, QStringLiteral("Statut"), QStringLiteral("check_circle")))
    , onChanged_(std::move(onChanged)) {
    // As with the modes, this entry has no data and must keep index 0, on which setStatut()
    // relies.
    combo_->addItem(QStringLiteral("Tous"));
    for (StatutPaiement statut : {StatutPaiement::enregistre, StatutPaiement::valide, StatutPaiement::annule,
                                  StatutPaiement::rembourse})
        combo_->addItem(statut.libelle(), statut.code());
    connect(combo_, &QComboBox::activated, this, [this](int index) {
        if (onChanged_)
            onChanged_(StatutPaiement::fromCode(combo_->itemData(index).toString()));
    });
}

void StatutFilterDropdown::setStatut(const std::optional<StatutPaiement>& statut) {
    const QSignalBlocker bloque(combo_);
    // `valide` is the second status after "Tous" and so selects index 2; no status, or one that is
    // not listed, selects 0.
    combo_->setCurrentIndex(statut ? std::max(0, combo_->findData(statut->code())) : 0);
}

} // namespace korvane
