#pragma once

#include <QWidget>

namespace korvane {

namespace ui {
class AppBar;
}

// Stands for a page whose screen is not built yet: its title bar with the page's French name,
// so the route table already leads somewhere recognisable.
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderPage(const QString& title, QWidget* parent = nullptr);

    QString title() const;
    ui::AppBar* appBar() const { return appBar_; }

private:
    ui::AppBar* appBar_;
};

} // namespace korvane
