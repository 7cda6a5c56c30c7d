#pragma once

class QApplication;
class QObject;

namespace korvane::ui {

// The mouse wheel never changes a field the user is not working in. Over a drop-down, a number,
// date or time field or a spin box that does not have the focus, the wheel scrolls whatever holds
// the field (the page) instead; once the field has the focus (a click, Tab) the wheel turns its
// value as usual. Such fields also stop taking the focus from the wheel alone.
//
// Installed once for the whole application (the theme does it); installing again gives the guard
// already there. The guard belongs to the application; deleting it removes it.
QObject* installWheelGuard(QApplication& app);

} // namespace korvane::ui
