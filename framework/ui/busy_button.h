#pragma once

#include <QPushButton>

namespace korvane::ui {

class Spinner;

// A push button that, while busy, is disabled and shows a small spinner in place of its text, or,
// when it has an icon, in place of the icon beside its label. Being busy lies over the enabled
// state its owner sets: setEnabled before, during or after a busy spell, in any order, is what the
// button shows once the spell ends.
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
    void changeEvent(QEvent* event) override;

private:
    void placeSpinner();
    void holdDisabled();

    Spinner* spinner_;
    bool busy_ = false;
    bool holding_ = false;
    QString text_;
    QIcon icon_;
    QColor spinnerColor_;
};

} // namespace korvane::ui
