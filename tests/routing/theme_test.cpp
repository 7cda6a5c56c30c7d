/*
 * Puts the application theme to work on real widgets and judges the result by the pixels they
 * paint, their palettes and their fonts. The fixture applies the light theme application-wide
 * before a test and restores the earlier look afterwards, so the widget tests build their widgets
 * inside the test body, while the theme is in force. Each builds a small page, grabs it into an
 * image and samples points chosen to miss the text, or counts pixels close to a colour. The one
 * test without the fixture reads values from theme objects and applies nothing.
 */
#include "core/theme/app_theme.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/chip.h"
#include "framework/ui/text_field.h"
#include "support/pixels.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QComboBox>
#include <QStyleOptionFrame>
#include <QStyle>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// Applies the light theme to the whole application for one test, then puts everything back.
class ThemeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The look is saved before the theme replaces it. The style is kept by name because
        // QApplication owns its style and deletes the old one when another is set, so a saved
        // pointer would dangle.
        styleName_ = QApplication::style()->name();
        palette_ = QApplication::palette();
        font_ = QApplication::font();
        AppTheme::light().applyTo(*qApp);
    }
    void TearDown() override {
        qApp->setStyleSheet(QString());
        // The style goes back before the palette and font, so that nothing the style brings with
        // it replaces the saved values.
        QApplication::setStyle(styleName_);
        QApplication::setPalette(palette_);
        QApplication::setFont(font_);
    }

private:
    QString styleName_;
    QPalette palette_;
    QFont font_;
};

} // namespace

TEST_F(ThemeTest, PagesSitOnTheLightBackground) {
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor("#F7F8FA"));
    EXPECT_EQ(QApplication::palette().color(QPalette::WindowText), QColor("#111827"));
    QWidget page;
    page.resize(100, 100);
    EXPECT_EQ(page.grab().toImage().pixelColor(50, 50), QColor("#F7F8FA"));
    // QFontInfo reports the font actually matched on this machine, not the one requested, so this
    // fails when Roboto cannot be found.
    EXPECT_EQ(QFontInfo(QApplication::font()).family(), "Roboto");
    EXPECT_EQ(QApplication::font().pixelSize(), 14);
}

TEST_F(ThemeTest, PrimaryButtonsAreGreenWithWhiteText) {
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    auto* button = new QPushButton("Se connecter");
    layout->addWidget(button);
    page.resize(300, 120);
    page.show();
    // Style sheet colours and fonts reach a widget's palette and font when it is polished, so that
    // is forced before they are read.
    button->ensurePolished();
    EXPECT_GE(button->height(), 48);
    EXPECT_EQ(button->palette().color(QPalette::ButtonText), QColor(Qt::white));

    const QImage image = button->grab().toImage();
    // Ten pixels from the left edge is clear of the centred label, so the sample is the button's
    // fill.
    EXPECT_EQ(image.pixelColor(10, image.height() / 2), QColor("#006B3C"));
    // The label is drawn in white on the green.
    EXPECT_GT(test::pixelsNear(image, Qt::white, 40), 20);
    EXPECT_EQ(test::pixelsNear(image, QColor("#111827"), 40), 0);

    auto* outlined = new QPushButton("Annuler");
    // Set before the button is first polished: Qt does not re-evaluate a selector on a dynamic
    // property by itself when the property changes later.
    outlined->setProperty("variant", "outlined");
    layout->addWidget(outlined);
    // Lays the page out now instead of in a later event, since the grab below relies on the
    // button's geometry.
    layout->activate();
    // The page is grabbed, not the button, so the page's colour shows through where the outlined
    // button has no fill.
    const QImage outline = page.grab(outlined->geometry()).toImage();
    EXPECT_EQ(outline.pixelColor(outline.width() / 2, outline.height() / 2 - 15), QColor("#F7F8FA"));
    EXPECT_GT(test::pixelsNear(outline, QColor("#006B3C"), 10), 100);
}

TEST_F(ThemeTest, AFieldInErrorHasARedBorder) {
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    auto* field = new ui::TextField;
    // Refuses whatever the field holds, so the test needs no input; an accepting validator returns
    // nullopt.
    field->setValidator([](const QString&) { return std::optional<QString>("Adresse email invalide"); });
    layout->addWidget(field);
    page.resize(300, 120);
    page.show();

    const QColor red("#DC2626");
    // Setting a validator alone must not mark the field: the red appears once validate() has run.
    EXPECT_EQ(test::pixelsNear(field->edit()->grab().toImage(), red, 20), 0);
    field->validate();
    EXPECT_GT(test::pixelsNear(field->edit()->grab().toImage(), red, 20), 100);
    auto* message = field->findChild<QLabel*>("fieldError");
    EXPECT_EQ(message->palette().color(QPalette::WindowText), red);
}

TEST_F(ThemeTest, TheAppBarIsGreenWithAWhiteTitle) {
    ui::AppBar bar("Erreur");
    bar.resize(400, 56);
    bar.show();
    bar.titleLabel()->ensurePolished();
    EXPECT_EQ(bar.grab().toImage().pixelColor(300, 28), QColor("#006B3C"));
    EXPECT_EQ(bar.titleLabel()->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(bar.titleLabel()->font().pixelSize(), 18);
}

TEST(AppTheme, BothBrightnessesComeFromOneRecipe) {
    const AppTheme light = AppTheme::light();
    const AppTheme dark = AppTheme::dark();
    EXPECT_EQ(light.brightness(), AppTheme::Brightness::Light);
    EXPECT_EQ(dark.colors().primary, light.colors().primary);
    EXPECT_EQ(dark.colors().error, QColor("#DC2626"));
    EXPECT_EQ(dark.palette().color(QPalette::Window), QColor("#0F172A"));
    EXPECT_EQ(dark.palette().color(QPalette::WindowText), QColor("#F1F5F9"));
    EXPECT_EQ(light.colors().shadow, QColor::fromRgbF(0, 0, 0, 0.08f));

    const QFont labelSmall = light.font(TextRole::LabelSmall);
    EXPECT_EQ(labelSmall.pixelSize(), 11);
    EXPECT_EQ(labelSmall.weight(), QFont::Medium);
    EXPECT_DOUBLE_EQ(labelSmall.letterSpacing(), 0.5);
    EXPECT_TRUE(light.styleSheet().contains(
        "QLabel[textRole=\"headlineMedium\"] { font-size: 20px; font-weight: 600; }"));
}

// The print preview's zoom box is an editable drop-down: the field inside it must not take the
// padding of a standalone field, or "100%" is cut to a few pixels.
TEST_F(ThemeTest, AnEditableDropDownShowsItsWholeText) {
    QPrinter printer;
    QPrintPreviewDialog preview(&printer);
    preview.resize(900, 600);
    preview.show();
    QComboBox* zoom = nullptr;
    // The loop keeps an editable box, and the assertion after it stops the test before a null
    // pointer is used.
    for (QComboBox* combo : preview.findChildren<QComboBox*>())
        if (combo->isEditable())
            zoom = combo;
    ASSERT_TRUE(zoom);
    for (const QString& texte : {QStringLiteral("100%"), QStringLiteral("1000%"), QStringLiteral("62.5%")}) {
        zoom->lineEdit()->setText(texte);
        QLineEdit* edit = zoom->lineEdit();
        // Asks the style for the area left for text once frame and padding are taken off. A text
        // 31 pixels wide needs at least 33 here.
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.rect = edit->rect();
        option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
        const QRect contenu = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        EXPECT_GE(contenu.width(), edit->fontMetrics().horizontalAdvance(texte) + 2)
            << texte.toStdString() << " in " << contenu.width() << " px";
    }
}

// A filter chip shows its state itself: outlined on the page when off; on, the green fill and a
// white check mark before its text; off again, outlined again.
TEST_F(ThemeTest, AChipThatIsOnIsFilledWithACheckMark) {
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    auto* chip = new ui::Chip("sms");
    // Left alignment keeps the chip at its own preferred width; stretched across the page, it
    // could not grow when the check mark appears.
    layout->addWidget(chip, 0, Qt::AlignLeft);
    page.resize(200, 80);
    page.show();
    const auto look = [&] { return chip->grab().toImage(); };
    const QColor vert("#006B3C");

    const QImage off = look();
    // Six pixels from the right edge, at half height, lies past the text and so shows the fill.
    EXPECT_EQ(off.pixelColor(off.width() - 6, off.height() / 2), QColor(Qt::white));
    EXPECT_EQ(test::pixelsNear(off, vert, 40), 0);

    chip->click();
    ASSERT_TRUE(chip->isChecked());
    // The check mark changes the preferred width, and the new layout must be in place before the
    // grab for the width comparison below.
    layout->activate();
    const QImage on = look();
    EXPECT_EQ(on.pixelColor(on.width() - 6, on.height() / 2), vert);
    // The check mark stands left of the text, in the left quarter, white on the green.
    EXPECT_GT(test::pixelsNear(on.copy(0, 0, on.width() / 4 + 8, on.height()), Qt::white, 60), 6);
    EXPECT_GT(on.width(), off.width());

    chip->click();
    layout->activate();
    const QImage offAgain = look();
    EXPECT_EQ(offAgain.pixelColor(offAgain.width() - 6, offAgain.height() / 2), QColor(Qt::white));
    // The check mark is the button's icon, and it must be removed when the chip goes off, not just
    // painted over.
    EXPECT_TRUE(chip->icon().isNull());
}
