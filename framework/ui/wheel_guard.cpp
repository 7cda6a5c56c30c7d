#include "framework/ui/wheel_guard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QWheelEvent>

namespace korvane::ui {

namespace {

// The field `widget` is, or belongs to (the text box inside a spin box or an editable drop-down).
QWidget* fieldOf(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w))
            return w;
        if (w != widget || w->isWindow())
            break;
    }
    return nullptr;
}

class WheelGuard final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish) {
            // Qt gives these fields the focus on a wheel turn before any filter sees it.
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && fieldOf(widget) == widget && widget->focusPolicy() == Qt::WheelFocus)
                widget->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (event->type() != QEvent::Wheel || forwarding_)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        QWidget* field = widget ? fieldOf(widget) : nullptr;
        if (!field || field->hasFocus())
            return false;
        forwardToHolders(field, *static_cast<QWheelEvent*>(event));
        return true;
    }

private:
    // Hands the turn to the field's holders, innermost first, until one takes it.
    void forwardToHolders(QWidget* field, const QWheelEvent& wheel) {
        forwarding_ = true;
        for (QPointer<QWidget> holder = field->parentWidget(); holder; holder = holder->parentWidget()) {
            QWheelEvent copy(holder->mapFromGlobal(wheel.globalPosition()), wheel.globalPosition(),
                             wheel.pixelDelta(), wheel.angleDelta(), wheel.buttons(), wheel.modifiers(),
                             wheel.phase(), wheel.inverted(), wheel.source(), wheel.pointingDevice());
            copy.setTimestamp(wheel.timestamp());
            copy.setAccepted(false);
            QCoreApplication::sendEvent(holder, &copy);
            if (!holder || copy.isAccepted() || holder->isWindow())
                break;
        }
        forwarding_ = false;
    }

    bool forwarding_ = false;
};

} // namespace

QObject* installWheelGuard(QApplication& app) {
    static QPointer<WheelGuard> installed;
    if (installed && installed->parent() == &app)
        return installed;
    auto* guard = new WheelGuard(&app);
    app.installEventFilter(guard);
    installed = guard;
    // Fields made before the guard keep the wheel focus otherwise.
    for (QWidget* widget : QApplication::allWidgets()) {
        if (fieldOf(widget) == widget && widget->focusPolicy() == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
    }
    return guard;
}

} // namespace korvane::ui
