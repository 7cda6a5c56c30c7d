#pragma once

#include "framework/http/error_text.h"
#include "framework/state/async_value.h"

#include <QStackedWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace korvane::ui {

class Spinner;

// The three faces of an asynchronous value: a spinner while it loads, its error's text with a
// "Réessayer" button, or the page's own data widget. A page builds it once around its data
// widget and calls show() from render():
//
//     view_->showValue(watch(provider), [&](const T& value) { fill(value); });
class AsyncValueView : public QStackedWidget {
    Q_OBJECT
public:
    enum class Face { Loading, Error, Data };

    // Takes ownership of `data`.
    explicit AsyncValueView(QWidget* data, QWidget* parent = nullptr);

    // Run by "Réessayer"; without it the button is hidden.
    void setOnRetry(std::function<void()> retry);
    // An image above the error text (an icon in the theme's error colour).
    void setErrorPixmap(const QPixmap& pixmap);
    // Shows the data kept while reloading instead of the spinner (off by default).
    void setKeepDataWhileReloading(bool keep) { keepData_ = keep; }

    // Data goes through `fill` first, then the data face shows.
    template <typename T, typename Fill> void showValue(const state::AsyncValue<T>& value, Fill&& fill) {
        if (value.hasError()) {
            showError(http::errorTextForUsers(value.error()));
        } else if (value.isData() || (keepData_ && value.hasValue())) {
            fill(value.value());
            showData();
        } else {
            showLoading();
        }
    }
    void showLoading();
    void showError(const QString& text);
    void showData();

    Face face() const;
    QWidget* data() const { return data_; }
    QLabel* errorLabel() const { return errorText_; }
    QPushButton* retryButton() const { return retry_; }
    Spinner* spinner() const { return spinner_; }

private:
    QWidget* loading_;
    QWidget* error_;
    QWidget* data_;
    QLabel* errorIcon_;
    QLabel* errorText_;
    QPushButton* retry_;
    Spinner* spinner_;
    std::function<void()> onRetry_;
    bool keepData_ = false;
};

} // namespace korvane::ui
