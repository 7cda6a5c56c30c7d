#include "framework/ui/retry_button.h"

#include "framework/http/user_retry.h"

#include <QPushButton>

namespace korvane::ui {

QPushButton* retryButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    // Connected first: Qt runs a signal's connections in the order they were made.
    QObject::connect(button, &QPushButton::clicked, button, [] { http::userRetried(); });
    return button;
}

} // namespace korvane::ui
