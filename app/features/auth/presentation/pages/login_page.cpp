/*
 * Builds the sign-in form and keeps it in step with the session state. The constructor lays out
 * the page, and buildCard() makes the widgets that the other methods act on. Input goes one way:
 * onSubmit() validates the fields and starts the notifier's login() without waiting for it. The
 * outcome comes back through authNotifierProvider, where render() turns AuthLoading into a locked
 * form and the listener turns AuthError into a snack bar. failure_ remembers which snack bar is
 * the page's own, so that the next attempt and the destructor take down that one and no other.
 */
#include "features/auth/presentation/pages/login_page.h"

#include "core/theme/app_theme.h"
#include "core/utils/validators.h"
#include "core/widgets/app_logo.h"
#include "core/widgets/brand_title.h"
#include "features/auth/presentation/pages/mot_de_passe_oublie_dialog.h"
#include "features/auth/presentation/providers/auth_notifier.h"
#include "framework/async/fire_and_forget.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/card.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/text.h"
#include "framework/ui/text_field.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane {

namespace {

const QColor kCream(0xFE, 0xF7, 0xE0);
const QColor kDarkGold(0x8A, 0x6A, 0x12);

// A rounded shape filled with one colour: the footer's pill and its dot.
class Pastille : public QFrame {
public:
    Pastille(const QColor& color, qreal radius, QWidget* parent)
        : QFrame(parent)
        , color_(color)
        , radius_(radius) {}

protected:
    // Replaces QFrame's painting altogether, so a frame style set on this widget would not show.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Without this the painter's default pen would draw a thin black outline around the fill.
        p.setPen(Qt::NoPen);
        p.setBrush(color_);
        // A radius of half the side gives a circle: the footer's dot is 8 by 8 with radius 4.
        p.drawRoundedRect(QRectF(rect()), radius_, radius_);
    }

private:
    QColor color_;
    qreal radius_;
};

// Adapts a validator of optional text to the plain text a field hands over. The validator moves
// into the closure, so it lives as long as the field's check. An empty field reaches the rules as
// an empty string, not as a missing value.
ui::TextField::Validator fieldCheck(Validator validator) {
    return [validator = std::move(validator)](const QString& text) { return validator(text); };
}

} // namespace

// The order of the steps matters: buildCard() has to run before the state is read, because the
// e-mail is written into email_ and the focus is sent to password_, and both are null until then.
LoginPage::LoginPage(state::ProviderScope& scope, QWidget* parent)
    : ConsumerWidget(scope, parent) {
    setObjectName(QStringLiteral("loginPage"));

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("loginScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the size of the viewport, which gives the stretches room to centre the
    // card. Scrolling starts once the content's minimum size no longer fits.
    scroll->setWidgetResizable(true);

    // Made without a parent: setWidget() below gives it to the scroll area, which then owns it.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("loginContent"));
    auto* centred = new QVBoxLayout(content);
    centred->setContentsMargins(24, 24, 24, 24);
    // The card takes the width up to its maximum; the two stretches share the rest.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // For example, a row of 1002 pixels would give the card 1000 by these factors, but it stops at
    // its maximum of 420 and the other 582 go to the sides, 291 each.
    row->addWidget(buildCard(), 1000);
    row->addStretch(1);
    centred->addStretch(1);
    centred->addLayout(row);
    centred->addStretch(1);
    scroll->setWidget(content);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    // Each failed sign-in, once: the failure's text on red, replacing the snack bar shown, and
    // there until the next attempt: a failure that took a minute to come must not go unread.
    scope.listen(authNotifierProvider, this, [this](const AuthState& state) {
        if (const auto* error = state.as<AuthError>()) {
            ui::hideSnackBar(this);
            // An AuthError may carry no failure, and the bar then has an empty text. failure_ is a
            // QPointer, so it becomes null by itself when the bar is destroyed.
            failure_ = ui::showSnackBar(this, error->failure ? error->failure->message() : QString(),
                                        ui::SnackBarKind::Error, ui::untilHidden);
        }
    });
    // A session the service ended: its account's e-mail is filled in, the password left to type.
    const AuthState opening = scope.read(authNotifierProvider);
    // The state is held in a named value because as() returns a pointer into it and is deleted for
    // temporaries.
    if (const auto* out = opening.as<AuthUnauthenticated>(); out && out->email) {
        email_->edit()->setText(*out->email);
        // Focus given to the page goes straight to the password, the one field still empty.
        setFocusProxy(password_->edit());
    }
    // Why the session saved on this computer was not restored, or why the session ended, once, in
    // amber, as the page opens in the window, and there until the next attempt: the user may come
    // back to the window long after.
    QTimer::singleShot(0, this, [this] {
        // Read again instead of reusing the value above, since the state may have changed before
        // this turn of the event loop. The page is the timer's context, so nothing runs if the
        // page is destroyed first.
        const AuthState state = this->scope().read(authNotifierProvider);
        const auto* out = state.as<AuthUnauthenticated>();
        // A plain sign-out leaves no message, and then no bar is shown.
        if (out && out->message && !out->message->isEmpty())
            failure_ = ui::showSnackBar(this, *out->message, ui::SnackBarKind::Warning, ui::untilHidden);
    });
}

// The snack bar belongs to the window: the failure's must not stay over the page that follows.
LoginPage::~LoginPage() {
    // The window may be showing a bar that is not the page's by now, and that one is left alone.
    if (failure_ && ui::currentSnackBar(this) == failure_)
        ui::hideSnackBar(this);
}

// Fills the card from top to bottom and returns it without a parent; the constructor's layouts
// place it in the content widget, which then owns it. The child widgets belong to the card and are
// deleted with it.
QWidget* LoginPage::buildCard() {
    const AppColorScheme colors = AppTheme::light().colors();

    card_ = new ui::Card;
    card_->setObjectName(QStringLiteral("card"));
    card_->setAccent(colors.primary, 4);
    card_->setMaximumWidth(kCardMaxWidth);
    card_->setMinimumWidth(300);
    // The card grows sideways up to its maximum but keeps the height its contents ask for, so the
    // stretches above and below can centre it.
    card_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(32, 28, 32, 24);
    column->setSpacing(0);

    // Header.
    auto* logo = new AppLogo(72, card_);
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    column->addWidget(new BrandTitle(colors.primary, colors.secondary, 32, card_), 0, Qt::AlignHCenter);
    column->addSpacing(2);
    auto* tagline = ui::makeText(ui::Text::Body, QStringLiteral("Système Éducatif Intégré"),
                                 {.tone = ui::Tone::Muted}, card_);
    tagline->setObjectName(QStringLiteral("loginTagline"));
    column->addWidget(tagline, 0, Qt::AlignHCenter);
    column->addSpacing(24);

    // E-mail.
    column->addWidget(
        ui::makeText(ui::Text::Body, QStringLiteral("Email professionnel"), {.strong = true}, card_));
    column->addSpacing(6);
    email_ = new ui::TextField(card_);
    email_->setObjectName(QStringLiteral("emailField"));
    QLineEdit* emailEdit = email_->edit();
    emailEdit->addAction(QIcon(QStringLiteral(":/assets/icons/mail.svg")), QLineEdit::LeadingPosition);
    emailEdit->setPlaceholderText(QStringLiteral("aminata.issoufou@ecole.ne"));
    emailEdit->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    email_->setValidator(fieldCheck(Validators::compose({
        [](const std::optional<QString>& v) { return Validators::requis(v, QStringLiteral("L'email")); },
        [](const std::optional<QString>& v) { return Validators::email(v); },
    })));
    column->addWidget(email_);
    column->addSpacing(14);

    // Password.
    column->addWidget(ui::makeText(ui::Text::Body, QStringLiteral("Mot de passe"), {.strong = true}, card_));
    column->addSpacing(6);
    password_ = new ui::TextField(card_);
    password_->setObjectName(QStringLiteral("passwordField"));
    QLineEdit* passwordEdit = password_->edit();
    passwordEdit->addAction(QIcon(QStringLiteral(":/assets/icons/lock.svg")), QLineEdit::LeadingPosition);
    passwordEdit->setPlaceholderText(QStringLiteral("••••••••"));
    // Asks the input method neither to store the password nor to offer predictions from it.
    passwordEdit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    visibility_ = new QAction(passwordEdit);
    visibility_->setObjectName(QStringLiteral("visibilityAction"));
    passwordEdit->addAction(visibility_, QLineEdit::TrailingPosition);
    connect(visibility_, &QAction::triggered, this, [this] { setPasswordVisible(!passwordVisible_); });
    password_->setValidator(fieldCheck([](const std::optional<QString>& v) {
        return Validators::requis(v, QStringLiteral("Le mot de passe"));
    }));
    // Runs once the action exists, because it also sets the action's icon and text. The first look
    // and passwordVisible_ agree from the start.
    setPasswordVisible(false);
    column->addWidget(password_);

    // Return in the e-mail field moves on to the password; Return there submits, through the same
    // slot as the button.
    connect(emailEdit, &QLineEdit::returnPressed, this, [this] { password_->edit()->setFocus(); });
    connect(passwordEdit, &QLineEdit::returnPressed, this, &LoginPage::onSubmit);

    // Forgotten password.
    column->addSpacing(4);
    forgotten_ = new QPushButton(QStringLiteral("Mot de passe oublié ?"), card_);
    forgotten_->setObjectName(QStringLiteral("forgottenLink"));
    // Flush with the fields' right edge.
    forgotten_->setProperty("variant", QStringLiteral("link"));
    forgotten_->setCursor(Qt::PointingHandCursor);
    forgotten_->setAutoDefault(false);
    connect(forgotten_, &QPushButton::clicked, this, &LoginPage::onMotDePasseOublie);
    column->addWidget(forgotten_, 0, Qt::AlignRight);
    column->addSpacing(12);

    // Sign in.
    submit_ = new ui::BusyButton(QStringLiteral("Se connecter"), card_);
    submit_->setObjectName(QStringLiteral("loginButton"));
    submit_->setFixedHeight(50);
    submit_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    submit_->setCursor(Qt::PointingHandCursor);
    submit_->setSpinnerColor(colors.onPrimary);
    submit_->setProperty("variant", QStringLiteral("prominent"));
    connect(submit_, &QPushButton::clicked, this, &LoginPage::onSubmit);
    column->addWidget(submit_);
    column->addSpacing(24);

    // Footer.
    auto* pill = new Pastille(kCream, 12, card_);
    pill->setObjectName(QStringLiteral("footerPill"));
    auto* pillRow = new QHBoxLayout(pill);
    pillRow->setContentsMargins(12, 5, 14, 5);
    pillRow->setSpacing(8);
    auto* dot = new Pastille(colors.secondary, 4, pill);
    dot->setObjectName(QStringLiteral("footerDot"));
    dot->setFixedSize(8, 8);
    pillRow->addWidget(dot, 0, Qt::AlignVCenter);
    auto* country = ui::makeText(ui::Text::Caption, QStringLiteral("RÉPUBLIQUE DU NIGER"),
                                 {.size = ui::TextSize::Small, .strong = true, .color = kDarkGold}, pill);
    country->setObjectName(QStringLiteral("footerCountry"));
    // Spaced capitals, as on the country's seal.
    QFont countryFont = country->font();
    // The font starts as a copy of the one makeText() gave the label, so its size is kept and just
    // the weight and the spacing change.
    countryFont.setWeight(QFont::DemiBold);
    // Absolute spacing counts in pixels: 1.2 is added to each letter whatever the size of the
    // font.
    countryFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    country->setFont(countryFont);
    pillRow->addWidget(country);
    column->addWidget(pill, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    auto* motto = ui::makeText(ui::Text::Body, QStringLiteral("Duvoduvav oz e'Rizazerur"),
                               {.tone = ui::Tone::Muted, .size = ui::TextSize::Small}, card_);
    motto->setObjectName(QStringLiteral("footerMotto"));
    column->addWidget(motto, 0, Qt::AlignHCenter);

    return card_;
}

// Only AuthLoading locks the form, so it stays usable during AuthChecking. Failures are left to
// the listener in the constructor, so that rendering the same AuthError again does not show it
// twice.
void LoginPage::render() {
    setBusy(watch(authNotifierProvider).is<AuthLoading>());
}

// Locks or releases all the controls together. Disabled fields keep their text, so after a failed
// attempt the user can correct it instead of typing it again.
void LoginPage::setBusy(bool busy) {
    busy_ = busy;
    email_->edit()->setEnabled(!busy);
    password_->edit()->setEnabled(!busy);
    visibility_->setEnabled(!busy);
    forgotten_->setEnabled(!busy);
    submit_->setBusy(busy);
}

// Keeps the flag, the echo mode, the icon and the texts in agreement. The icon and the texts tell
// what the next press does, not how things stand: a visible password comes with the crossed eye
// and "Masquer".
void LoginPage::setPasswordVisible(bool visible) {
    passwordVisible_ = visible;
    password_->edit()->setEchoMode(visible ? QLineEdit::Normal : QLineEdit::Password);
    visibility_->setIcon(QIcon(visible ? QStringLiteral(":/assets/icons/eye_off.svg")
                                       : QStringLiteral(":/assets/icons/eye.svg")));
    const QString tip = visible ? QStringLiteral("Masquer") : QStringLiteral("Afficher");
    visibility_->setToolTip(tip);
    visibility_->setText(tip);
}

bool LoginPage::signingIn() {
    // The state itself, not the last render: a second press in the same turn sends nothing.
    return read(authNotifierProvider).is<AuthLoading>();
}

void LoginPage::onSubmit() {
    // The button and the Return key both arrive here, so this one guard covers both.
    if (signingIn())
        return;
    // Takes the focus out of the page's own fields before they are validated; a focused widget
    // elsewhere in the application keeps it.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    // An invalid field ends the attempt here: nothing is sent, and the previous failure's snack
    // bar stays.
    if (!ui::validateAll({email_, password_}))
        return;
    if (failure_ && ui::currentSnackBar(this) == failure_)
        ui::hideSnackBar(this);
    // The task is not awaited; its result arrives as a state. login() sets AuthLoading before its
    // first await, so signingIn() is already true when this method returns. The e-mail loses its
    // surrounding spaces, while the password goes exactly as typed, since a space may be part of
    // it.
    auto& auth = scope().read(authNotifierProvider.notifier());
    async::fireAndForget(auth.login(email_->text().trimmed(), password_->text()),
                         QStringLiteral("Connexion"));
}

void LoginPage::onMotDePasseOublie() {
    if (signingIn())
        return;
    auto* dialog = new MotDePasseOublieDialog(window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so the page needs this pointer to reach the dialog. The dialog
    // deletes itself on closing, and the QPointer then becomes null.
    dialog_ = dialog;
    dialog->open();
}

} // namespace korvane
