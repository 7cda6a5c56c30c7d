// Saves the exams page (a planned, a published and a cancelled exam) and the planning form (one
// establishment, its four selectors filled, the two times), 1280 × 720, as PNGs:
//   QT_QPA_PLATFORM=offscreen build/tests/examens/capture_examens
// writes examens_page.png and examens_formulaire.png into KORVANE_CAPTURES (else the current
// folder), after checking the texts they must show and that no label is narrower than its text.
// Not a test: ctest does not run it.
#include "examens_page_fixture.h"

#include "core/theme/app_theme.h"
#include "support/capture_window.h"

#include <QDir>

using namespace korvane;
using namespace korvane::test;

namespace {

// The labels, badges and buttons of `racine` cut short: their width is below their text's.
QStringList tronques(QWidget* racine) {
    QStringList out;
    for (auto* l : racine->findChildren<QLabel*>()) {
        // Hidden and empty labels have nothing to cut. Wrapped or rich text is left out too,
        // because its width cannot be measured as one plain line.
        if (!l->isVisible() || l->text().isEmpty() || l->wordWrap() || l->textFormat() != Qt::PlainText)
            continue;
        // contentsRect() leaves out the margins, so a text 120 pixels wide in a label with 100
        // usable pixels is reported.
        if (l->contentsRect().width() < l->fontMetrics().horizontalAdvance(l->text()))
            out << l->text();
    }
    // Badges and text buttons have padding around their text, so they are compared with their size
    // hint instead.
    for (auto* b : racine->findChildren<BadgeStatut*>())
        if (b->isVisible() && b->width() < b->sizeHint().width())
            out << b->texte();
    for (auto* b : racine->findChildren<BoutonTexteExamen*>())
        if (b->isVisible() && b->width() < b->sizeHint().width())
            out << b->text();
    return out;
}

// Gathers the visible texts of labels, buttons, badges and combo boxes, repeats included. A combo
// box gives only its current choice, which is how the selections made in the form are checked.
QStringList textes(QWidget* racine) {
    QStringList out;
    for (auto* l : racine->findChildren<QLabel*>())
        if (l->isVisible())
            out << l->text();
    for (auto* b : racine->findChildren<QAbstractButton*>())
        if (b->isVisible())
            out << b->text();
    for (auto* b : racine->findChildren<BadgeStatut*>())
        if (b->isVisible())
            out << b->texte();
    for (auto* c : racine->findChildren<QComboBox*>())
        if (c->isVisible())
            out << c->currentText();
    return out;
}

void enregistrer(QWidget& fenetre, const char* nom) {
    const QString dossier = qEnvironmentVariableIsSet("KORVANE_CAPTURES") ? qEnvironmentVariable("KORVANE_CAPTURES")
                                                                           : QDir::currentPath();
    // filePath() only joins the names: the folder must already exist, otherwise save() returns
    // false and the check below fails.
    const QString fichier = QDir(dossier).filePath(QString::fromLatin1(nom));
    // A fatal check here leaves only this helper; the capture goes on with the next image.
    ASSERT_TRUE(imageAvecDialogues(fenetre).save(fichier)) << fichier.toStdString();
    std::printf("%s\n", qPrintable(fichier));
}

using Capture = PageExamens;

TEST_F(Capture, PageEtFormulaire) {
    // Applied before the page is built, so that widths are measured with the theme in place.
    AppTheme::light().applyTo(*qApp);
    server.on("GET", "/examens",
              Reply::json(Json::array({examenJson("x1", "Compo Maths T1", "publie", 38),
                                       examenJson("x2", "Devoir surveillé de Français", "planifie", 35),
                                       examenJson("x3", "Compo Anglais T2", "planifie"),
                                       examenJson("x4", "Compo SVT T2", "annule")})));
    auto* page = ouvrirPage();
    ASSERT_TRUE(page);
    // Lets pending layout work finish before texts are collected and widths measured.
    drainEvents();
    const QStringList surPage = textes(app.get());
    for (const char* attendu : {"Examens", "Compo Maths T1", "Publié", "Planifié", "Annulé", "Convoquer les élèves",
                                "Mettre à jour les convocations", "Publier notes", "Annuler",
                                "38 élève(s) convoqué(s) — voir la liste", "Planifier"})
        EXPECT_TRUE(surPage.contains(QString::fromUtf8(attendu))) << attendu;
    // Compared with an empty list rather than only tested for emptiness, so that a failure prints
    // the texts cut short.
    EXPECT_EQ(tronques(app.get()), QStringList());
    enregistrer(*app, "examens_page.png");

    auto* d = ouvrirFormulaire(page);
    // The form has to be ready before the selectors can be given a choice.
    ASSERT_TRUE(spinUntil([&] { return pret(d); }));
    d->champLibelle()->edit()->setText(QStringLiteral("Compo Maths T2"));
    choisir(d->selecteur("classe"), "6e A");
    choisir(d->selecteur("matiere"), "Mathématiques");
    choisir(d->selecteur("periode"), "Trimestre 2");
    choisir(d->selecteur("salle"), "Salle 1 (40 places)");
    // The picker is accepted without choosing a day, so the form shows the date it opened on,
    // 01/03/2026 in the list below.
    QTest::mouseClick(d->boutonDate(), Qt::LeftButton);
    QTest::mouseClick(visible<ui::DatePickerDialog>(d)->okButton(), Qt::LeftButton);
    drainEvents();
    const QStringList surFormulaire = textes(d);
    for (const char* attendu : {"Planifier un examen", "Complexe scolaire Les Palmiers", "6e A", "Mathématiques",
                                "Trimestre 2", "Salle 1 (40 places)", "01/03/2026", "08:00", "10:00", "Créer"})
        EXPECT_TRUE(surFormulaire.contains(QString::fromUtf8(attendu))) << attendu;
    EXPECT_EQ(tronques(d), QStringList());
    // The whole application is passed, not the form alone, so the image shows the dialog over its
    // page.
    enregistrer(*app, "examens_formulaire.png");
}

} // namespace
