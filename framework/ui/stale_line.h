#pragma once

#include "framework/state/async_value.h"

#include <QWidget>

#include <memory>

class QLabel;

namespace korvane::ui {

// The line over a page shown from what this computer stored while the service is slow, silent or
// unavailable (a provisional value, see state::AsyncValue::isProvisional): it stays until the
// service's answer replaces the page's data. Hidden otherwise, its place kept, so that nothing under
// it moves.
//
//     ligne_->follow(watch(provider));          // from render()
class StaleLine : public QWidget {
    Q_OBJECT
public:
    // "Données enregistrées sur ce poste : le service tarde à répondre.", "… : le service est
    // indisponible." while the service answers that it cannot serve, or "… : le service est
    // injoignable." while its connection is refused (http::serviceSilence); every line follows it
    // as it changes.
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
    std::shared_ptr<void> unavailable_;
};

} // namespace korvane::ui
