/*
 * Each listener lives as long as the handle its registration returned, as the list holds only a
 * weak reference to it.
 */
#include "core/auth/session_end.h"

#include <QCoreApplication>
#include <QTimer>

namespace korvane {

QString SessionEnd::reason() {
    return QStringLiteral("Votre session a pris fin : veuillez vous reconnecter.");
}

std::shared_ptr<void> SessionEnd::onEnded(std::function<void()> callback) {
    std::erase_if(listeners_, [](const Entry& e) { return e.alive.expired(); });
    auto alive = std::make_shared<int>(0);
    listeners_.push_back({alive, std::move(callback)});
    return alive;
}

void SessionEnd::end(bool pairCleared) {
    // A later end without a cleared pair does not undo an earlier one.
    ended_ = ended_ || pairCleared;
    std::erase_if(listeners_, [](const Entry& e) { return e.alive.expired(); });
    // A listener changes what the window shows: not inside the request's own steps.
    for (const Entry& e : listeners_)
        QTimer::singleShot(0, QCoreApplication::instance(), [e] {
            // Tested again because the handle may be dropped before the event loop runs this.
            if (!e.alive.expired())
                e.callback();
        });
}

} // namespace korvane
