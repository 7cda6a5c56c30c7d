#pragma once

#include <QWidget>

namespace korvane::engine {

// The engine's view: the widget the host window takes as its content. The application's root
// widget lives inside it and is kept filling it.
class EngineView : public QWidget {
    Q_OBJECT
public:
    explicit EngineView(QWidget* parent = nullptr);

    void fillWithChildren();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;
};

} // namespace korvane::engine
