/*
 * Builds, places and removes the message bar, a child widget of the window it speaks for. Showing
 * one first dismisses the window's current bar, then creates, places, shows and raises the new
 * one. No pointer to the current bar is kept: it is looked up by object name among the window's
 * children, and dismissing it clears that name. An event filter on the window places the bar again
 * at each resize.
 */
#include "framework/ui/snack_bar.h"

#include "framework/log/logger.h"
#include "framework/ui/spinner.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace korvane::ui {

namespace {

// Both the key for `currentSnackBar` and the `#snackBar` selector written out in the style sheet
// below: the two must change together.
const char* const currentName = "snackBar";
constexpr int margin = 16;
constexpr int maxWidth = 720;

} // namespace

SnackBar::SnackBar(QWidget* host, const QString& text, SnackBarKind kind, std::chrono::milliseconds duration,
                   SnackBarAction action, bool busy)
    : QFrame(host)
    , host_(host)
    , label_(new QLabel(text, this))
    , timer_(new QTimer(this))
    , kind_(kind) {
    setObjectName(QLatin1String(currentName));
    setAttribute(Qt::WA_StyledBackground);
    setProperty("kind", int(kind));

    // The colours are read once and written into the style sheet, so a later palette change does
    // not reach a bar already shown. The Active group keeps them the same when the window is not
    // the active one.
    const QPalette appPalette = host->palette();
    foreground_ = QColor(Qt::white);
    switch (kind) {
    case SnackBarKind::Default:
        background_ = appPalette.color(QPalette::Active, QPalette::WindowText);
        foreground_ = appPalette.color(QPalette::Active, QPalette::Base);
        break;
    case SnackBarKind::Success:
        background_ = QColor(0x15, 0x80, 0x3D);
        break;
    case SnackBarKind::Error:
        background_ = QColor(0xDC, 0x26, 0x26);
        break;
    case SnackBarKind::Warning:
        background_ = QColor(0xD9, 0x77, 0x06);
        break;
    }
    setStyleSheet(QStringLiteral("QFrame#snackBar { background-color: %1; border: none; border-radius: 8px; }"
                                 "QFrame#snackBar QLabel { color: %2; background: transparent;"
                                 " font-size: 14px; font-weight: 400; }"
                                 "QFrame#snackBar QPushButton { color: %2; background: transparent;"
                                 " border: 1px solid %2; border-radius: 6px; padding: 0px 12px;"
                                 " min-height: 30px; max-height: 30px;"
                                 " font-size: 14px; font-weight: 600; }")
                      .arg(background_.name(), foreground_.name()));

    label_->setObjectName(QStringLiteral("snackBarText"));
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    if (busy) {
        spinner_ = new Spinner(18, 2, this);
        spinner_->setColor(foreground_);
        layout->addWidget(spinner_, 0, Qt::AlignVCenter);
        layout->addSpacing(12);
    }
    layout->addWidget(label_, 1);
    if (!action.label.isEmpty()) {
        action_ = new QPushButton(action.label, this);
        action_->setObjectName(QStringLiteral("snackBarAction"));
        action_->setCursor(Qt::PointingHandCursor);
        // In a dialog, push buttons are auto-default unless told otherwise, and Enter could then
        // press this one instead of the dialog's own.
        action_->setAutoDefault(false);
        // The bar goes first, so that `onPressed` may show another without finding this one as
        // current. Its deletion is deferred, which keeps the captured function alive while it
        // runs.
        connect(action_, &QPushButton::clicked, this, [this, onPressed = std::move(action.onPressed)] {
            dismiss();
            if (onPressed)
                onPressed();
        });
        layout->addSpacing(12);
        layout->addWidget(action_, 0, Qt::AlignVCenter);
    }

    host->installEventFilter(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &SnackBar::dismiss);
    // With `untilHidden` (zero) the timer never starts, and that is what `dismissesItself` reads.
    if (duration > std::chrono::milliseconds::zero())
        timer_->start(duration);
}

bool SnackBar::dismissesItself() const {
    return timer_->isActive();
}

SnackBar* showBar(QWidget* context, const QString& text, SnackBarKind kind,
                  std::chrono::milliseconds duration, SnackBarAction action, bool busy) {
    if (!context) {
        log::logger().w(QStringLiteral("Snack bar sans fenêtre : ") + text);
        return nullptr;
    }
    // The old bar must go before the new one takes the same object name, or the lookup could find
    // either. Placing comes before showing, so the bar appears where it belongs.
    hideSnackBar(context);
    auto* bar = new SnackBar(context->window(), text, kind, duration, std::move(action), busy);
    bar->place();
    bar->show();
    bar->raise();
    return bar;
}

SnackBar* showSnackBar(QWidget* context, const QString& text, SnackBarKind kind,
                       std::chrono::milliseconds duration, SnackBarAction action) {
    return showBar(context, text, kind, duration, std::move(action), false);
}

SnackBar* showBusySnackBar(QWidget* context, const QString& text, SnackBarKind kind) {
    return showBar(context, text, kind, untilHidden, {}, true);
}

void hideSnackBar(QWidget* context) {
    if (SnackBar* bar = currentSnackBar(context))
        bar->dismiss();
}

SnackBar* currentSnackBar(QWidget* context) {
    if (!context)
        return nullptr;
    // Direct children only: a dialog is often itself a child of the main window, and its bar must
    // not be taken for the main window's.
    return context->window()->findChild<SnackBar*>(QLatin1String(currentName), Qt::FindDirectChildrenOnly);
}

QString SnackBar::text() const {
    return label_->text();
}

// Reached from the signals of the bar's own timer and button, hence the deferred delete: deleting
// at once would destroy the sender while its signal is still running.
void SnackBar::dismiss() {
    // Renamed first, so that currentSnackBar() no longer finds it before the deferred delete.
    setObjectName(QString());
    timer_->stop();
    host_->removeEventFilter(this);
    hide();
    deleteLater();
}

namespace {

// The top of a dialog's lowest row of push buttons (its actions), or its height when it has none;
// the bar's own button is none of them.
int topOfActionRow(const QWidget* dialog, const QWidget* bar) {
    // Starts below any real row, so the first button that counts sets both values.
    int bottom = -1;
    int top = dialog->height();
    for (const QPushButton* b : dialog->findChildren<QPushButton*>()) {
        // Asks whether the button would show along with the dialog, which also works before the
        // dialog itself is on screen.
        if (!b->isVisibleTo(dialog) || bar->isAncestorOf(b))
            continue;
        const QRect r(b->mapTo(dialog, QPoint(0, 0)), b->size());
        // A button wholly outside the dialog's rectangle, scrolled away for instance, is no row to
        // keep clear of.
        if (!dialog->rect().intersects(r))
            continue;
        // Buttons of unequal height can share a bottom edge: spans of 400 to 429 and 390 to 429
        // give a top of 390. One ending at 300 then changes nothing.
        if (r.bottom() > bottom) {
            bottom = r.bottom();
            top = r.top();
        } else if (r.bottom() == bottom) {
            top = std::min(top, r.top());
        }
    }
    return top;
}

} // namespace

void SnackBar::place() {
    // A host 600 wide gives a bar of 568; one 1000 wide gives the full 720, starting at x = 140.
    // The width is settled first because the wrapped text's height depends on it.
    const int width = std::min(host_->width() - 2 * margin, maxWidth);
    const int height =
        layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
    // A dialog has its title at the top and its actions at its foot: the message floats just above
    // the actions, over the last fields, and both stay in sight.
    int bottom = host_->height() - margin;
    // With the action row at 500 in a dialog 560 high, the bar ends at 492 rather than 544.
    // Without buttons the helper returns the dialog's height, and the plain margin, being the
    // smaller value, wins.
    if (qobject_cast<QDialog*>(host_))
        bottom = std::min(bottom, topOfActionRow(host_, this) - margin / 2);
    // In a very short window the bar keeps its top margin and may run over what lies below.
    setGeometry((host_->width() - width) / 2, std::max(margin, bottom - height), width, height);
}

// The host already has its new size when the resize event arrives. The event is only observed and
// goes on to the host.
bool SnackBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == host_ && event->type() == QEvent::Resize)
        place();
    return QFrame::eventFilter(watched, event);
}

} // namespace korvane::ui
