#pragma once

#include <QPushButton>

namespace korvane::ui {

class Spinner;

// A push button that, while busy, is disabled and shows a small spinner in place of its text, or,
// when it has an icon, in place of the icon beside its label.
class BusyButton : public QPushButton {
    Q_OBJECT
public:
    explicit BusyButton(const QString& text, QWidget* parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return busy_; }
    Spinner* spinner() const { return spinner_; }
    // Without a colour set here, the spinner takes the button's text colour.
    void setSpinnerColor(const QColor& color);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeSpinner();

    Spinner* spinner_;
    bool busy_ = false;
    bool enabledBefore_ = true;
    QString text_;
    QIcon icon_;
    QColor spinnerColor_;
};

} // namespace korvane::ui
