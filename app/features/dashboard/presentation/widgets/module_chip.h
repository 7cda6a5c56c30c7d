#pragma once

#include <QAbstractButton>

namespace korvane {

// A module entry of the dashboard: an outlined chip with the module's icon, its label and a
// forward arrow. The route is where a press leads.
class ModuleChip : public QAbstractButton {
    Q_OBJECT
public:
    ModuleChip(const QString& label, const QString& icone, QString route, QWidget* parent = nullptr);

    const QString& route() const { return route_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString icone_;
    QString route_;
    bool survol_ = false;
};

} // namespace korvane
