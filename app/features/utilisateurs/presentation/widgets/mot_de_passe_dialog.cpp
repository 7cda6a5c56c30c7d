/*
 * Shows a generated password in a modal dialog and copies it to the clipboard for a limited time.
 * The label holds the password: both the accessor and the copy button read it from there. Copying
 * hands the text to a timer owned by the clipboard, then announces it on the page beneath the
 * dialogs. Since reject() is empty and the close event is ignored, the dialog ends through
 * accept(), which its one closing button calls.
 */
#include "features/utilisateurs/presentation/widgets/mot_de_passe_dialog.h"

#include "core/theme/app_theme.h"
#include "core/widgets/icone.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/text.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

// The box around the password.
class CadreMotDePasse : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The outline is centred on its path, so the rectangle is pulled in by half a pixel on each
    // side. In a box 100 pixels wide the path runs from 0.5 to 99.5 and a line one pixel wide
    // stays inside the widget; on the bare edge, half of it would be cut off.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath forme;
        forme.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p.fillPath(forme, AppTheme::light().colors().surfaceContainerHighest);
        p.setPen(AppTheme::light().colors().outline);
        p.drawPath(forme);
    }
};

} // namespace

void copierSecret(const QString& secret, std::chrono::milliseconds delai) {
    QClipboard* pressePapiers = QGuiApplication::clipboard();
    pressePapiers->setText(secret);
    auto* minuterie = new QTimer(pressePapiers);
    minuterie->setSingleShot(true);
    // The secret is captured by value because the caller's string may be gone when the timer
    // fires. With a delay of 30 s, if another text is copied after 10 s, the comparison at 30 s
    // fails and that text stays.
    QObject::connect(minuterie, &QTimer::timeout, pressePapiers, [pressePapiers, minuterie, secret] {
        if (pressePapiers->text() == secret)
            pressePapiers->clear();
        // Each call makes its own timer, which would otherwise stay on the clipboard object until
        // the application ends.
        minuterie->deleteLater();
    });
    minuterie->start(delai);
}

MotDePasseDialog::MotDePasseDialog(const QString& motDePasse, std::chrono::milliseconds delaiPressePapiers,
                                   QWidget* parent)
    : QDialog(parent)
    , motDePasse_(ui::makeText(ui::Text::Body, motDePasse))
    , copier_(new QToolButton)
    , termine_(new QPushButton(QStringLiteral("Terminé")))
    , delai_(delaiPressePapiers) {
    setObjectName(QStringLiteral("motDePasseDialog"));
    setWindowTitle(QStringLiteral("Mot de passe généré"));
    // This removes the button only. The window system can still ask for a close in other ways,
    // which closeEvent() ignores.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setModal(true);
    setMinimumWidth(440);
    const AppColorScheme couleurs = AppTheme::light().colors();

    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(24, 20, 24, 16);
    colonne->setSpacing(12);
    auto* titre = new QHBoxLayout;
    titre->setSpacing(10);
    auto* coche = new QLabel;
    coche->setPixmap(pixmapIcone(QStringLiteral("check_circle"), couleurs.primary, 26));
    titre->addWidget(coche);
    titre->addWidget(ui::makeText(ui::Text::Title, QStringLiteral("Mot de passe généré")), 1);
    colonne->addLayout(titre);
    auto* consigne = ui::makeText(
        ui::Text::Body,
        QStringLiteral("Communiquez ce mot de passe à l'utilisateur. Il ne sera plus affiché ensuite."),
        {.tone = ui::Tone::Muted});
    consigne->setWordWrap(true);
    colonne->addWidget(consigne);

    auto* cadre = new CadreMotDePasse;
    auto* ligne = new QHBoxLayout(cadre);
    ligne->setContentsMargins(14, 8, 8, 8);
    motDePasse_->setObjectName(QStringLiteral("motDePasse"));
    QFont chasseFixe = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    chasseFixe.setPixelSize(18);
    chasseFixe.setBold(true);
    motDePasse_->setFont(chasseFixe);
    motDePasse_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    ligne->addWidget(motDePasse_, 1);
    copier_->setObjectName(QStringLiteral("boutonCopier"));
    copier_->setIcon(icone(QStringLiteral("content_copy"), couleurs.primary, 20));
    copier_->setIconSize(QSize(20, 20));
    copier_->setToolTip(QStringLiteral("Copier"));
    copier_->setAccessibleName(QStringLiteral("Copier"));
    copier_->setCursor(Qt::PointingHandCursor);
    copier_->setAutoRaise(true);
    ligne->addWidget(copier_);
    colonne->addWidget(cadre);

    termine_->setObjectName(QStringLiteral("boutonTermine"));
    termine_->setDefault(true);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(termine_);
    colonne->addSpacing(4);
    colonne->addLayout(boutons);

    connect(copier_, &QToolButton::clicked, this, [this] {
        copierSecret(motDePasse_->text(), delai_);
        // On the page under the dialogs, where every snack bar of the accounts shows.
        QWidget* hote = this;
        // Climbs from dialog to parent until the window is no longer a dialog. Opened from the
        // account form, it goes from this dialog to the form, then to the form's parent page, and
        // stops there. A dialog without a parent ends the loop too, and the message then shows on
        // that dialog.
        while (qobject_cast<QDialog*>(hote->window()) && hote->window()->parentWidget())
            hote = hote->window()->parentWidget();
        ui::showSnackBar(hote, QStringLiteral("Mot de passe copié"), ui::SnackBarKind::Default,
                         std::chrono::seconds(1));
    });
    connect(termine_, &QPushButton::clicked, this, &QDialog::accept);
}

QString MotDePasseDialog::motDePasse() const {
    return motDePasse_->text();
}

// accept() closes without a close event; only the window's own close comes here.
void MotDePasseDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
}

} // namespace korvane
