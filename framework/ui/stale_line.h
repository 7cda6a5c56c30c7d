#pragma once

#include "framework/state/async_value.h"

#include <QWidget>

class QLabel;

namespace korvane::ui {

// The line over a page shown from what this computer stored while the service is slow or silent
// (a provisional value, see state::AsyncValue::isProvisional): it stays until the service's answer
// replaces the page's data. Hidden otherwise, its place kept, so that nothing under it moves.
//
//     ligne_->follow(watch(provider));          // from render()
class StaleLine : public QWidget {
    Q_OBJECT
public:
    static QString text();

    explicit StaleLine(QWidget* parent = nullptr);

    // Shown while `provisional`.
    void follow(bool provisional);
    // Shown while `value` holds provisional data; a reload keeps it as it was, its data shown
    // meanwhile being the provisional one.
    template <typename T> void follow(const state::AsyncValue<T>& value) {
        if (value.isLoading())
            return;
        follow(value.isProvisional());
    }

private:
    QLabel* label_;
};

} // namespace korvane::ui
