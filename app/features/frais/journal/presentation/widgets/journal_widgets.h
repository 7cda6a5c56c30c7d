#pragma once

#include "features/frais/domain/entities/paiement.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QHBoxLayout;
class QLabel;

namespace korvane {

// One figure of the journal's bar (_StatItem): a small grey label, the value in bold in its
// colour on one line (cut with an ellipsis), and an optional light grey caption.
class StatItem : public QWidget {
    Q_OBJECT
public:
    StatItem(const QString& label, const QString& value, const QColor& color,
             const std::optional<QString>& caption = std::nullopt, QWidget* parent = nullptr);

    QString label() const;
    QString value() const;
    // Empty without a caption.
    QString caption() const;
    QColor color() const { return color_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QLabel* label_;
    QLabel* value_;
    QLabel* caption_ = nullptr;
    QString fullValue_;
    QColor color_;
};

// The totals of the listed payments (_BarreStats): "Total", "Espèces", "Transferts", and
// "Annulés" when some payment is cancelled, side by side in equal shares.
class BarreStats : public QWidget {
    Q_OBJECT
public:
    explicit BarreStats(QWidget* parent = nullptr);

    void afficher(const std::vector<Paiement>& paiements);
    std::vector<StatItem*> items() const;

private:
    QHBoxLayout* ligne_;
};

// The journal's mode filter (_ModeFilterDropdown): "Tous" (no mode), then the six modes by label.
class ModeFilterDropdown : public QWidget {
    Q_OBJECT
public:
    using OnChanged = std::function<void(std::optional<ModePaiement>)>;
    explicit ModeFilterDropdown(OnChanged onChanged, QWidget* parent = nullptr);

    // Shows the mode without calling back.
    void setMode(const std::optional<ModePaiement>& mode);
    QComboBox* combo() const { return combo_; }

private:
    QComboBox* combo_;
    OnChanged onChanged_;
};

// The status filter (_StatutFilterDropdown): "Tous", then enregistre, valide, annule, rembourse.
class StatutFilterDropdown : public QWidget {
    Q_OBJECT
public:
    using OnChanged = std::function<void(std::optional<StatutPaiement>)>;
    explicit StatutFilterDropdown(OnChanged onChanged, QWidget* parent = nullptr);

    void setStatut(const std::optional<StatutPaiement>& statut);
    QComboBox* combo() const { return combo_; }

private:
    QComboBox* combo_;
    OnChanged onChanged_;
};

} // namespace korvane
