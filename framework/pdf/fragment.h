#pragma once

#include "framework/pdf/style.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <vector>

class QPainter;

namespace korvane::pdf {

// A line of text as it sits on a laid-out page (for tests and searches).
struct TextItem {
    QString text{};
    QRectF rect;
};

// A laid-out piece of a page: a size and the means to paint itself at a given place.
// Fragments never change once made, so pages can share them and paint them many times.
class Fragment {
public:
    explicit Fragment(QSizeF size)
        : size_(size) {}
    virtual ~Fragment() = default;
    Fragment(const Fragment&) = delete;
    Fragment& operator=(const Fragment&) = delete;

    QSizeF size() const { return size_; }
    double width() const { return size_.width(); }
    double height() const { return size_.height(); }

    virtual void paint(QPainter& painter, QPointF at) const = 0;
    virtual void collectText(QPointF at, std::vector<TextItem>& out) const;

private:
    QSizeF size_;
};

using FragmentPtr = std::shared_ptr<const Fragment>;

struct FragmentEffects {
    Decoration decoration{};
    bool clip = false;
    double opacity = 1;
    double rotation = 0; // radians, clockwise
};

// A box holding positioned children, with an optional background and frame, clip, opacity
// and rotation about its centre (rotation and opacity do not change the layout).
class GroupFragment final : public Fragment {
public:
    struct Child {
        QPointF offset{};
        FragmentPtr fragment{};
    };
    using Effects = FragmentEffects;

    GroupFragment(QSizeF size, std::vector<Child> children, Effects effects = {});

    const std::vector<Child>& children() const { return children_; }
    void paint(QPainter& painter, QPointF at) const override;
    void collectText(QPointF at, std::vector<TextItem>& out) const override;

private:
    std::vector<Child> children_;
    Effects effects_;
};

// An empty box of the given size.
FragmentPtr emptyFragment(QSizeF size);

// The two halves of painting a decoration over `rect`: the background goes under the
// content, the frame over it.
void paintDecorationBackground(QPainter& painter, const QRectF& rect, const Decoration& decoration);
void paintDecorationFrame(QPainter& painter, const QRectF& rect, const Decoration& decoration);

} // namespace korvane::pdf
