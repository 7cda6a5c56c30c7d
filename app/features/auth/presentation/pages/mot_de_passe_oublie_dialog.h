#pragma once

#include <QDialog>

namespace korvane {

// Tells the user who resets passwords; sends nothing. "Compris" closes it.
class MotDePasseOublieDialog : public QDialog {
    Q_OBJECT
public:
    explicit MotDePasseOublieDialog(QWidget* parent = nullptr);
};

} // namespace korvane
