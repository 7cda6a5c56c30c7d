#pragma once

#include <QWidget>

class QToolButton;

namespace korvane {

namespace ui {
class AppBar;
}

// Stands for a page whose screen is not built yet: its title bar with the page's French name,
// so the route table already leads somewhere recognisable, and a way out: the back arrow when
// the page is stacked on another, else a button to the dashboard ("Tableau de bord").
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderPage(const QString& title, QWidget* parent = nullptr);

    QString title() const;
    ui::AppBar* appBar() const { return appBar_; }
    QToolButton* backButton() const { return back_; }
    QToolButton* homeButton() const { return home_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    ui::AppBar* appBar_;
    QToolButton* back_;
    QToolButton* home_;
};

} // namespace korvane
