#pragma once

#include <QWidget>

namespace korvane::entry {

// The root the application shows while its shell is not part of the module: the start-up page's
// look, a green page saying the session is being checked.
class PlaceholderRoot final : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderRoot(QWidget* parent = nullptr);
};

} // namespace korvane::entry
