#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace korvane {

// A centred error: a red icon, the message and "Réessayer". The list and detail pages show it in
// place of their body.
class BlocErreur : public QWidget {
    Q_OBJECT
public:
    explicit BlocErreur(QWidget* parent = nullptr);
    void setMessage(const QString& message);
    QString message() const;
    QPushButton* reessayer() const { return reessayer_; }

private:
    QLabel* message_;
    QPushButton* reessayer_;
};

} // namespace korvane
