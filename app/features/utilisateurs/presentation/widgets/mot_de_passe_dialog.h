#pragma once

#include <QDialog>

#include <chrono>

class QLabel;
class QPushButton;
class QToolButton;

namespace korvane {

// Puts a secret on the clipboard and takes it back after `delai`, unless something else was
// copied meanwhile. Lives on the clipboard, so it outlasts the dialog that copied.
void copierSecret(const QString& secret, std::chrono::milliseconds delai);

// Shows a password the web service made, once. Only "Terminé" closes it: Esc and the window's
// close button do nothing.
class MotDePasseDialog : public QDialog {
    Q_OBJECT
public:
    MotDePasseDialog(const QString& motDePasse, std::chrono::milliseconds delaiPressePapiers,
                     QWidget* parent = nullptr);

    QString motDePasse() const;
    QToolButton* boutonCopier() const { return copier_; }
    QPushButton* boutonTermine() const { return termine_; }

    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* motDePasse_;
    QToolButton* copier_;
    QPushButton* termine_;
    std::chrono::milliseconds delai_;
};

} // namespace korvane
