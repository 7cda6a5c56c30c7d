#pragma once

#include <QString>

class QPushButton;
class QWidget;

namespace korvane::ui {

// Every "Réessayer" of the application: a click tells the user's retry (http::userRetried) before
// anything the page connects, so that a client that stopped asking a silent service asks it again
// and the page's new request waits for its answer instead of being turned away.
//
//     auto* reessayer = ui::retryButton();
//     connect(reessayer, &QPushButton::clicked, this, [this] { recharger(); });
QPushButton* retryButton(const QString& text = QStringLiteral("Réessayer"), QWidget* parent = nullptr);

} // namespace korvane::ui
