#pragma once

#include <QObject>

namespace korvane::test {

// Stands for a state that tells its listeners when it changed.
class ChangeSource : public QObject {
    Q_OBJECT
signals:
    void changed();
};

} // namespace korvane::test
