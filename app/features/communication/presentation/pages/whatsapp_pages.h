#pragma once

#include "features/communication/presentation/providers/whatsapp_providers.h"
#include "framework/state/consumer_widget.h"

#include <QDialog>

#include <qcoro/qcorotask.h>

#include <set>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace korvane {

namespace ui {
class AppBar;
class TextField;
} // namespace ui

// The number on which a parent uses WhatsApp. Saving keeps the parent's consent as loaded; a
// blank field clears the number.
class NumeroWhatsAppDialog : public QDialog {
    Q_OBJECT
public:
    NumeroWhatsAppDialog(const ParentWhatsApp& parent, QWidget* widgetParent = nullptr);
    ui::TextField* champ() const { return champ_; }
    // None for a blank field; the checked number (blanks, dots, hyphens, parentheses removed).
    std::optional<QString> numero() const;

private:
    void enregistrer();

    ui::TextField* champ_;
};

class ParentsWhatsAppPage : public state::ConsumerWidget {
    Q_OBJECT
public:
    explicit ParentsWhatsAppPage(state::ProviderScope& scope, QWidget* parent = nullptr);

    QLineEdit* recherche() const { return recherche_; }
    // "chargement", "message" or "liste".
    QString etatCorps() const;
    QString texteMessage() const;
    bool enCours(const QString& id) const { return enCours_.count(id) > 0; }
    // Sends a parent's consent and number; a failure shows its text in a red snack bar.
    QCoro::Task<> _maj(ParentWhatsApp parent, bool whatsappOk, std::optional<QString> numero);
    void _numero(const ParentWhatsApp& parent);

protected:
    void render() override;

private:
    QWidget* _ligne(const ParentWhatsApp& parent);
    void remplir();

    ui::AppBar* appBar_;
    QLineEdit* recherche_;
    QStackedWidget* corps_;
    QWidget* chargement_;
    QLabel* message_;
    QWidget* liste_;
    QVBoxLayout* lignes_;
    std::set<QString> enCours_;
    ParentsWhatsApp charge_;
};

class RecusWhatsAppPage : public state::ConsumerWidget {
    Q_OBJECT
public:
    explicit RecusWhatsAppPage(state::ProviderScope& scope, QWidget* parent = nullptr);

    QString etatCorps() const;
    QString texteMessage() const;
    // Reloads the replies (the desktop's pull-down).
    void actualiser();

protected:
    void render() override;

private:
    ui::AppBar* appBar_;
    QStackedWidget* corps_;
    QWidget* chargement_;
    QLabel* message_;
    QWidget* liste_;
    QVBoxLayout* lignes_;
};

} // namespace korvane
