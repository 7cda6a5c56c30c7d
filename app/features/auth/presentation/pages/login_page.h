#pragma once

#include "features/auth/presentation/pages/mot_de_passe_oublie_dialog.h"
#include "framework/state/consumer_widget.h"

#include <QPointer>

class QAction;
class QPushButton;

namespace korvane {

namespace ui {
class BusyButton;
class Card;
class SnackBar;
class TextField;
} // namespace ui

// The sign-in screen at "/login". It validates the two fields, hands them to the session
// state and shows a failed sign-in in a red snack bar, there until the next attempt; it never
// navigates: the router leaves it once the session is authenticated. Opened after a session the
// service ended or refused, it says why in amber until the next attempt (and what of the account
// is kept on this computer to go after signing in), the account's e-mail filled in.
class LoginPage : public state::ConsumerWidget {
    Q_OBJECT
public:
    static constexpr int kCardMaxWidth = 420;

    explicit LoginPage(state::ProviderScope& scope, QWidget* parent = nullptr);
    ~LoginPage() override;

    ui::Card* card() const { return card_; }
    ui::TextField* emailField() const { return email_; }
    ui::TextField* passwordField() const { return password_; }
    QAction* visibilityAction() const { return visibility_; }
    QPushButton* forgottenLink() const { return forgotten_; }
    ui::BusyButton* submitButton() const { return submit_; }
    bool isBusy() const { return busy_; }
    bool isPasswordVisible() const { return passwordVisible_; }
    // The forgotten-password dialog while it is open.
    MotDePasseOublieDialog* forgottenDialog() const { return dialog_; }

protected:
    void render() override;

private:
    bool signingIn();
    void onSubmit();
    void onMotDePasseOublie();
    void setPasswordVisible(bool visible);
    void setBusy(bool busy);
    QWidget* buildCard();

    ui::Card* card_ = nullptr;
    ui::TextField* email_ = nullptr;
    ui::TextField* password_ = nullptr;
    QAction* visibility_ = nullptr;
    QPushButton* forgotten_ = nullptr;
    ui::BusyButton* submit_ = nullptr;
    QPointer<MotDePasseOublieDialog> dialog_;
    // The last failure's snack bar, or why the session ended, while it is shown.
    QPointer<ui::SnackBar> failure_;
    bool passwordVisible_ = false;
    bool busy_ = false;
};

} // namespace korvane
