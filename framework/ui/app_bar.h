#pragma once

#include <QFrame>

class QHBoxLayout;
class QLabel;

namespace korvane::ui {

// The bar across the top of a page: an optional leading button, the title aligned to the start,
// then the actions at the end. The application's style sheet colours it through the object names
// "appBar" and "appBarTitle".
class AppBar : public QFrame {
    Q_OBJECT
public:
    explicit AppBar(const QString& title = {}, QWidget* parent = nullptr);

    QString title() const;
    void setTitle(const QString& title);
    QLabel* titleLabel() const { return title_; }

    // The bar takes ownership; a later call replaces (and deletes) the previous one.
    void setLeading(QWidget* widget);
    QWidget* leading() const { return leading_; }
    void addAction(QWidget* widget);

private:
    QHBoxLayout* layout_;
    QLabel* title_;
    QWidget* leading_ = nullptr;
};

} // namespace korvane::ui
