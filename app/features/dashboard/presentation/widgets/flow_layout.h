#pragma once

#include <QLayout>

#include <vector>

namespace korvane {

// Lays its items out left to right, starting a new line when the next one does not fit.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int espacementH = 12, int espacementV = 12);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items inside `rect` (only measures when `placer` is false); gives the height used.
    int disposer(const QRect& rect, bool placer) const;

    std::vector<QLayoutItem*> items_;
    int espacementH_;
    int espacementV_;
};

} // namespace korvane
