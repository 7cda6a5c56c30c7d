#pragma once

#include <QStackedWidget>

class QAbstractItemModel;
class QLabel;
class QListView;

namespace korvane::ui {

// A list over an item model that shows a sentence instead when the model has no row
// ("Aucun élève inscrit."). The view follows the model's resets, insertions and removals.
class ListView : public QStackedWidget {
    Q_OBJECT
public:
    explicit ListView(const QString& emptyText, QWidget* parent = nullptr);

    // The model stays the caller's.
    void setModel(QAbstractItemModel* model);
    QAbstractItemModel* model() const;
    void setEmptyText(const QString& text);

    QListView* view() const { return view_; }
    QLabel* emptyLabel() const { return empty_; }
    bool showsEmptyText() const;

private:
    void follow();

    QListView* view_;
    QLabel* empty_;
};

} // namespace korvane::ui
