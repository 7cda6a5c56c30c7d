#pragma once

#include <QWidget>

#include <functional>
#include <initializer_list>
#include <optional>

class QLabel;
class QLineEdit;

namespace korvane::ui {

// A line edit with its error message underneath. The field is checked only when validate() is
// called; the message then stays until the next check.
class TextField : public QWidget {
    Q_OBJECT
public:
    // The message for an invalid text, nothing for a valid one.
    using Validator = std::function<std::optional<QString>(const QString&)>;

    explicit TextField(QWidget* parent = nullptr);

    QLineEdit* edit() const { return edit_; }
    QString text() const;
    void setValidator(Validator validator) { validator_ = std::move(validator); }

    // Shows the validator's message (or clears it); true when the text is valid.
    bool validate();
    QString errorText() const;
    // An empty text clears the error.
    void setErrorText(const QString& text);

private:
    QLineEdit* edit_;
    QLabel* error_;
    Validator validator_;
};

// Checks every field (each shows its own message); true when all are valid.
bool validateAll(std::initializer_list<TextField*> fields);

} // namespace korvane::ui
