/*
 * Lays out a page's top bar as one horizontal row. A stretch after the title splits it: the
 * leading widget is inserted at the front, and actions are appended behind the stretch, so they
 * gather at the end in call order.
 */
#include "framework/ui/app_bar.h"

#include <QHBoxLayout>
#include <QLabel>

namespace korvane::ui {

AppBar::AppBar(const QString& title, QWidget* parent)
    : QFrame(parent)
    , layout_(new QHBoxLayout(this))
    , title_(new QLabel(title, this)) {
    setObjectName(QStringLiteral("appBar"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(56);
    title_->setObjectName(QStringLiteral("appBarTitle"));
    title_->setTextFormat(Qt::PlainText);
    layout_->setContentsMargins(16, 0, 8, 0);
    layout_->setSpacing(8);
    layout_->addWidget(title_);
    layout_->addStretch(1);
}

QString AppBar::title() const {
    return title_->text();
}

void AppBar::setTitle(const QString& title) {
    title_->setText(title);
}

void AppBar::setLeading(QWidget* widget) {
    delete leading_;
    leading_ = widget;
    if (widget) {
        widget->setParent(this);
        layout_->insertWidget(0, widget);
    }
    // Null removes the leading widget and brings back the 16-pixel margin that the title needs
    // when it stands first.
    layout_->setContentsMargins(widget ? 4 : 16, 0, 8, 0);
}

void AppBar::addAction(QWidget* widget) {
    layout_->addWidget(widget);
}

} // namespace korvane::ui
