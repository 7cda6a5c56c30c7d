#pragma once

#include <QWidget>

#include <vector>

namespace korvane {

class KpiCard;

// The key-figure tiles in a grid: four columns when the width exceeds 1100 pixels, else two;
// each tile 1.55 times as wide as it is high.
class KpiGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSeuilQuatreColonnes = 1100;
    static constexpr int kEspacement = 16;
    static constexpr double kRapport = 1.55;

    explicit KpiGrid(QWidget* parent = nullptr);

    // The grid takes ownership.
    void ajouter(KpiCard* tuile);
    const std::vector<KpiCard*>& tuiles() const { return tuiles_; }

    static int colonnesPour(int largeur) { return largeur > kSeuilQuatreColonnes ? 4 : 2; }
    int colonnes() const { return colonnesPour(width()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largeur) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placer();

    std::vector<KpiCard*> tuiles_;
};

} // namespace korvane
