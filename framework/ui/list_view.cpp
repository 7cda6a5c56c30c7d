/*
 * Stacks a list and a sentence and shows the one that fits the model's row count. follow makes
 * that choice; it runs at construction, when the model is replaced, and on the model signals
 * connected in setModel.
 */
#include "framework/ui/list_view.h"

#include "framework/ui/text.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QListView>

namespace korvane::ui {

ListView::ListView(const QString& emptyText, QWidget* parent)
    : QStackedWidget(parent)
    , view_(new QListView)
    , empty_(makeText(Text::Body, emptyText, {.tone = Tone::Muted})) {
    setObjectName(QStringLiteral("listView"));
    view_->setObjectName(QStringLiteral("liste"));
    view_->setFrameShape(QFrame::NoFrame);
    view_->setUniformItemSizes(false);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    empty_->setObjectName(QStringLiteral("listeVide"));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    addWidget(view_);
    addWidget(empty_);
    follow();
}

void ListView::setModel(QAbstractItemModel* model) {
    // Drops every connection from the old model to this object, so a model that lives on elsewhere
    // no longer switches the page, and setting the same model twice does not connect it twice.
    if (QAbstractItemModel* old = view_->model())
        disconnect(old, nullptr, this, nullptr);
    view_->setModel(model);
    if (model) {
        connect(model, &QAbstractItemModel::modelReset, this, &ListView::follow);
        connect(model, &QAbstractItemModel::layoutChanged, this, &ListView::follow);
        connect(model, &QAbstractItemModel::rowsInserted, this, &ListView::follow);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &ListView::follow);
    }
    follow();
}

QAbstractItemModel* ListView::model() const {
    return view_->model();
}

void ListView::setEmptyText(const QString& text) {
    empty_->setText(text);
}

bool ListView::showsEmptyText() const {
    return currentWidget() == static_cast<const QWidget*>(empty_);
}

void ListView::follow() {
    const QAbstractItemModel* model = view_->model();
    // No model counts as empty. The cast is needed because the two pointer types have no common
    // type of their own in a conditional expression.
    setCurrentWidget(model && model->rowCount() > 0 ? static_cast<QWidget*>(view_) : empty_);
}

} // namespace korvane::ui
