#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

namespace korvane::ui {

// A question before an action that cannot be taken back: a title, a sentence, "Annuler" and
// one action button, red when the action destroys something. Escape and "Annuler" reject.
class ConfirmDialog : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Normal, Destructive };

    ConfirmDialog(const QString& title, const QString& text, const QString& action, Kind kind = Kind::Normal,
                  QWidget* parent = nullptr);

    // Opens a window-modal dialog that deletes itself on closing and runs `onConfirm` when the
    // action is chosen.
    static ConfirmDialog* ask(QWidget* parent, const QString& title, const QString& text,
                              const QString& action, std::function<void()> onConfirm,
                              Kind kind = Kind::Normal);

    QLabel* titleLabel() const { return title_; }
    QLabel* textLabel() const { return text_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* actionButton() const { return action_; }

private:
    QLabel* title_;
    QLabel* text_;
    QPushButton* cancel_;
    QPushButton* action_;
};

} // namespace korvane::ui
