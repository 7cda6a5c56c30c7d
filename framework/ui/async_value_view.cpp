/*
 * Stacks three pages, for loading, error and data, and shows one at a time. The constructor builds
 * the first two and adopts the caller's widget as the third; the show functions only switch the
 * current page, so the widgets and their contents survive each change. No separate state is
 * stored: the visible page is the state.
 */
#include "framework/ui/async_value_view.h"

#include "framework/ui/retry_button.h"
#include "framework/ui/spinner.h"
#include "framework/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane::ui {

AsyncValueView::AsyncValueView(QWidget* data, QWidget* parent)
    : QStackedWidget(parent)
    , loading_(new QWidget)
    , error_(new QWidget)
    , data_(data)
    , errorIcon_(new QLabel)
    , errorText_(makeText(Text::Body))
    , retry_(ui::retryButton())
    , spinner_(new Spinner(40, 4)) {
    setObjectName(QStringLiteral("asyncValueView"));
    loading_->setObjectName(QStringLiteral("chargement"));
    auto* l = new QVBoxLayout(loading_);
    l->addStretch();
    l->addWidget(spinner_, 0, Qt::AlignCenter);
    l->addStretch();

    error_->setObjectName(QStringLiteral("blocErreur"));
    auto* e = new QVBoxLayout(error_);
    e->setContentsMargins(32, 32, 32, 32);
    e->setSpacing(16);
    e->addStretch();
    errorIcon_->hide();
    e->addWidget(errorIcon_, 0, Qt::AlignCenter);
    errorText_->setObjectName(QStringLiteral("texteErreur"));
    errorText_->setAlignment(Qt::AlignCenter);
    errorText_->setWordWrap(true);
    errorText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Most of the row's width, so the wrapped text gets the height it needs.
    auto* row = new QHBoxLayout;
    // Stretches of 1, 6 and 1 give the label about three quarters of the row: near 600 pixels out
    // of 800.
    row->addStretch(1);
    row->addWidget(errorText_, 6);
    row->addStretch(1);
    e->addLayout(row);
    retry_->setObjectName(QStringLiteral("boutonReessayer"));
    retry_->setCursor(Qt::PointingHandCursor);
    retry_->hide();
    connect(retry_, &QPushButton::clicked, this, [this] {
        if (onRetry_) {
            // The copy keeps the function alive while it runs, since the handler may itself call
            // setOnRetry and replace onRetry_.
            const auto retry = onRetry_;
            retry();
        }
    });
    e->addWidget(retry_, 0, Qt::AlignCenter);
    e->addStretch();

    // The first page added to a QStackedWidget becomes current, so a new view starts on the
    // loading face.
    addWidget(loading_);
    addWidget(error_);
    addWidget(data_);
}

// An empty function hides the button again, so it can be clicked only while there is something to
// run.
void AsyncValueView::setOnRetry(std::function<void()> retry) {
    onRetry_ = std::move(retry);
    retry_->setVisible(bool(onRetry_));
}

// A null pixmap hides the icon, so the layout reserves no room for it.
void AsyncValueView::setErrorPixmap(const QPixmap& pixmap) {
    errorIcon_->setPixmap(pixmap);
    errorIcon_->setVisible(!pixmap.isNull());
}

void AsyncValueView::showLoading() {
    setCurrentWidget(loading_);
}

void AsyncValueView::showError(const QString& text) {
    errorText_->setText(text);
    setCurrentWidget(error_);
}

void AsyncValueView::showData() {
    setCurrentWidget(data_);
}

// Read from the stack itself, so it agrees with the screen however the page was changed.
AsyncValueView::Face AsyncValueView::face() const {
    if (currentWidget() == loading_)
        return Face::Loading;
    if (currentWidget() == error_)
        return Face::Error;
    return Face::Data;
}

} // namespace korvane::ui
