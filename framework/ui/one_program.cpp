/*
 * Lets one program at a time work on a store, and lets a later start call the running one to the
 * front. `claimStore` takes the lock and turns its state into the caller's answer: a lock means go
 * on, null means stop. When the lock is held, `bringWindowsForward` is registered on it as the
 * handler for such calls.
 */
#include "framework/ui/one_program.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>

namespace korvane::ui {

namespace {

void tellTerminal(const QString& line) {
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

// Only the minimized bit is cleared, so a window that was maximized before it was minimized comes
// back maximized.
void bringForward(QWidget* window) {
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

void bringWindowsForward() {
    QWidget* modal = QApplication::activeModalWidget();
    // Hidden windows stay hidden, and top-level widgets of other types, such as menus and
    // tooltips, are left alone. The modal is skipped here because each raise would cover the one
    // before.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = window->windowType();
        if (window == modal || !window->isVisible() || (type != Qt::Window && type != Qt::Dialog))
            continue;
        bringForward(window);
    }
    if (modal)
        bringForward(modal);
}

std::unique_ptr<sql::StoreLock> claimStore(const QString& storeFile, const QString& programName) {
    auto lock = std::make_unique<sql::StoreLock>(storeFile);
    switch (lock->state()) {
    case sql::StoreLock::State::Held:
        lock->onComeForward(&bringWindowsForward);
        if (!lock->error().isEmpty())
            tellTerminal(QStringLiteral("Un second lancement de %1 ne pourra pas mettre cette fenêtre au "
                                        "premier plan : %2.")
                             .arg(programName, lock->error()));
        return lock;
    case sql::StoreLock::State::HeldElsewhere: {
        if (lock->askToComeForward(comeForwardWait)) {
            tellTerminal(
                QStringLiteral("%1 est déjà ouvert sur ce poste : sa fenêtre est mise au premier plan.")
                    .arg(programName));
        } else {
            // Without a positive process number the second argument is empty and the sentence
            // reads on without the parenthesis.
            const qint64 holder = lock->holderProcess();
            tellTerminal(QStringLiteral("%1 est déjà ouvert sur ce poste%2, mais sa fenêtre ne répond pas.")
                             .arg(programName,
                                  holder > 0 ? QStringLiteral(" (processus %1)").arg(holder) : QString()));
        }
        return nullptr;
    }
    case sql::StoreLock::State::Unavailable:
        tellTerminal(QStringLiteral("%1 n'a pas pu vérifier qu'il n'est pas déjà ouvert sur ce poste (%2) : "
                                    "il démarre quand même.")
                         .arg(programName, lock->error()));
        return lock;
    }
    return lock;
}

} // namespace korvane::ui
