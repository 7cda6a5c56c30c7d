#pragma once

#include <QScrollArea>

namespace korvane {

// A scroll area that asks for a reload when pulled past its top: on a desktop, turning the
// wheel (or swiping a touchpad) upward by two notches while already at the top.
class PullToRefreshArea : public QScrollArea {
    Q_OBJECT
public:
    explicit PullToRefreshArea(QWidget* parent = nullptr);

signals:
    void actualisationDemandee();

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    static constexpr int kSeuil = 240; // two notches of a wheel
    int tire_ = 0;
};

} // namespace korvane
