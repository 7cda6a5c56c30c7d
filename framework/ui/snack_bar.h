#pragma once

#include <QColor>
#include <QFrame>

#include <chrono>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;

namespace korvane::ui {

class Spinner;

enum class SnackBarKind {
    // The application palette's text colour as background, its base colour as text.
    Default,
    Success, // green #15803D
    Error,   // red #DC2626
    Warning, // amber #D97706
};

// What a snack bar offers to do about its message ("Voir"): pressed, it runs and the bar goes.
struct SnackBarAction {
    QString label;
    std::function<void()> onPressed;
};

// A short message floating at the bottom of a window, or in a dialog just above its row of
// actions, clear of its title and of its buttons. A window shows one at a time: showing
// another replaces it. Being a child of the window, not of a page, it outlives a navigation.
class SnackBar : public QFrame {
    Q_OBJECT
public:
    QString text() const;
    SnackBarKind kind() const { return kind_; }
    // False for a snack bar shown until hidden or replaced.
    bool dismissesItself() const;
    QColor background() const { return background_; }
    QColor foreground() const { return foreground_; }
    // Its action's button, null when it offers none.
    QPushButton* action() const { return action_; }
    // Whether it turns a small wheel before its text: work under way (showBusySnackBar).
    bool isBusy() const { return spinner_ != nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend SnackBar* showBar(QWidget*, const QString&, SnackBarKind, std::chrono::milliseconds, SnackBarAction,
                             bool);
    friend void hideSnackBar(QWidget*);

    SnackBar(QWidget* host, const QString& text, SnackBarKind kind, std::chrono::milliseconds duration,
             SnackBarAction action, bool busy);
    void place();
    void dismiss();

    QWidget* host_;
    QLabel* label_;
    QPushButton* action_ = nullptr;
    Spinner* spinner_ = nullptr;
    QTimer* timer_;
    SnackBarKind kind_;
    QColor background_;
    QColor foreground_;
};

inline constexpr std::chrono::milliseconds defaultSnackBarDuration{4000};
// A snack bar that stays until it is hidden or replaced.
inline constexpr std::chrono::milliseconds untilHidden{0};

// Shows `text` exactly as given at the bottom of `context`'s window (above a dialog's actions)
// for `duration` (untilHidden: until hidden or replaced), replacing the snack bar shown there.
// Nothing happens without a context. With an `action` (a label), the bar offers it beside the text.
SnackBar* showSnackBar(QWidget* context, const QString& text, SnackBarKind kind = SnackBarKind::Default,
                       std::chrono::milliseconds duration = defaultSnackBarDuration,
                       SnackBarAction action = {});
// The same, until hidden or replaced, with a small turning wheel before `text`: work under way.
SnackBar* showBusySnackBar(QWidget* context, const QString& text, SnackBarKind kind = SnackBarKind::Default);
// Hides the snack bar shown in `context`'s window, if any.
void hideSnackBar(QWidget* context);
SnackBar* currentSnackBar(QWidget* context);

} // namespace korvane::ui
