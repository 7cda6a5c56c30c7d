#include "core/theme/app_theme.h"
#include "features/classes/presentation/providers/classes_providers.h"
#include "features/eleves/presentation/pages/eleve_form_page.h"
#include "features/eleves/presentation/providers/eleve_form_notifier.h"
#include "features/eleves/presentation/providers/eleves_providers.h"
#include "features/eleves/presentation/widgets/nouvelle_classe_dialog.h"
#include "framework/sql/sql_exception.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/date_picker_dialog.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/text_field.h"
#include "support/dashboard_fixture.h"
#include "support/eleves_fixture.h"
#include "support/fake_connectivity.h"

#include <QApplication>
#include <QBuffer>
#include <QCalendarWidget>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <set>

using namespace korvane;
using namespace korvane::test;

namespace {

Classe classe(const char* id, const char* nom) {
    Classe c;
    c.id = QString::fromUtf8(id);
    c.nom = QString::fromUtf8(nom);
    return c;
}

// The register without the web service: records what the form sends and answers as told.
class FakeEleveRepository final : public EleveRepository {
public:
    // Filled before any failure is raised or returned, so it tells what the form sent even when
    // the call does not succeed.
    std::vector<Eleve> inscrits;
    std::vector<Eleve> modifies;
    std::vector<QStringList> classesCreees;
    // While empty, inscrire and modifier succeed. Once set, it is the answer to each later call of
    // either, until it is reset.
    std::optional<Result<Recorded<Eleve>>> reponse;
    std::optional<Result<Classe>> reponseClasse;
    // Makes inscrire throw instead of returning a failure, and wins over reponse; modifier does
    // not look at it.
    bool leverSql = false;
    // Returned by obtenirParId whatever id is asked for, so a test sets it before opening a
    // modification.
    Eleve charge;
    std::vector<Classe> classes{classe("c1", "6e A"), classe("c2", "5e B")};
    // Lets a test prove that the list was read again, by comparing the count before and after an
    // action.
    int lecturesClasses = 0;

    QCoro::Task<Result<std::vector<Eleve>>> rechercher(FiltreEleves) override {
        co_return Success<std::vector<Eleve>>{{}};
    }
    QCoro::Task<Result<Eleve>> obtenirParId(QString) override { co_return Success<Eleve>{charge}; }
    QCoro::Task<Result<Recorded<Eleve>>> inscrire(Eleve e) override {
        inscrits.push_back(e);
        // Thrown inside a coroutine, the exception travels in the task and comes out where the
        // caller awaits it, as an error from the real store would.
        if (leverSql)
            throw sql::SqlException(sql::SqlException::Kind::Sqlite, QStringLiteral("disque plein"), 13);
        if (reponse)
            co_return *reponse;
        // The matricule is set on the local copy after the push, so inscrits keeps the empty one
        // the form sent while the caller receives 24-001.
        e.matricule = QStringLiteral("24-001");
        co_return Success<Recorded<Eleve>>{{e}};
    }
    QCoro::Task<Result<Recorded<Eleve>>> modifier(Eleve e) override {
        modifies.push_back(e);
        if (reponse)
            co_return *reponse;
        co_return Success<Recorded<Eleve>>{{e}};
    }
    QCoro::Task<Result<Recorded<Unit>>> archiver(QString, StatutEleve) override {
        co_return Success<Recorded<Unit>>{{}};
    }
    // This method and creerClasse override nothing here: they belong to the class repository
    // below, which forwards to them so that both fakes share one set of data.
    QCoro::Task<Result<std::vector<Classe>>> obtenirClasses() {
        ++lecturesClasses;
        co_return Success<std::vector<Classe>>{classes};
    }
    QCoro::Task<Result<Classe>> creerClasse(QString annee, QString etab, QString niveau, QString nom) {
        classesCreees.push_back({annee, etab, niveau, nom});
        if (reponseClasse)
            co_return *reponseClasse;
        Classe c = classe("c9", "6e B");
        c.nom = nom;
        // The new class joins the list, so the next reading contains it. Its id is c9 whatever the
        // name, hence one creation per test at most if ids must differ.
        classes.push_back(c);
        co_return Success<Classe>{c};
    }
};

// The class side the form reads (its class list, the quick class), over the register above.
class FakeClasseRepository final : public ClasseRepository {
public:
    explicit FakeClasseRepository(std::shared_ptr<FakeEleveRepository> registre)
        : registre_(std::move(registre)) {}

    QCoro::Task<Result<std::vector<Classe>>> obtenirClasses() override {
        // Not a coroutine: the register's task is handed over as it is, and awaiting it runs the
        // register's code.
        return registre_->obtenirClasses();
    }
    QCoro::Task<Result<Classe>> creerClasse(QString annee, QString etab, QString niveau,
                                            QString nom) override {
        return registre_->creerClasse(std::move(annee), std::move(etab), std::move(niveau), std::move(nom));
    }
    QCoro::Task<Result<std::vector<Classe>>> rechercher(FiltreClasses) override { co_return aucune(); }
    QCoro::Task<Result<Classe>> obtenirParId(QString) override { co_return aucune(); }
    QCoro::Task<Result<Recorded<Classe>>> creer(Classe) override { co_return aucune(); }
    QCoro::Task<Result<Recorded<Classe>>> modifier(Classe, bool) override { co_return aucune(); }
    QCoro::Task<Result<Recorded<Unit>>> supprimer(QString, bool) override { co_return aucune(); }
    QCoro::Task<Result<Recorded<Unit>>> affecterEleves(QString, QStringList) override { co_return aucune(); }
    QCoro::Task<Result<Recorded<Unit>>> desaffecterEleves(QString, QStringList) override {
        co_return aucune();
    }
    QCoro::Task<Result<std::vector<Eleve>>> obtenirElevesDeClasse(QString) override { co_return aucune(); }
    QCoro::Task<Result<std::vector<Eleve>>> obtenirElevesSansClasse(QString) override { co_return aucune(); }

private:
    // One failure converts to each of the result types above, so a call that no test planned ends
    // as a visible failure and not as an empty success.
    static FailureOf aucune() { return fail(UnknownFailure::standard()); }
    std::shared_ptr<FakeEleveRepository> registre_;
};

// The camera throws and the gallery returns fichier; left empty, that stands for a user who closed
// the chooser without a pick.
class FakeImagePicker final : public ImagePicker {
public:
    std::optional<QByteArray> fichier;
    std::vector<SourceImage> demandes;
    std::optional<QByteArray> choisir(SourceImage source, QWidget*) override {
        demandes.push_back(source);
        if (source == SourceImage::camera)
            throw ImagePickerError(QStringLiteral("Aucune caméra disponible"));
        return fichier;
    }
};

// Records what the picker asks for and returns the prepared paths; an empty list stands for a
// cancelled choice.
class FakeFileSelector final : public services::FileSelector {
public:
    std::vector<services::FileSelection> demandes;
    QStringList reponse;
    QStringList open(const services::FileSelection& s) override {
        demandes.push_back(s);
        return reponse;
    }
};

QByteArray png(int w, int h, bool transparent = false) {
    QImage image(w, h, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so it is filled in both cases; alpha 0 gives the
    // fully transparent picture used by the JPEG test.
    image.fill(transparent ? QColor(0, 0, 0, 0) : QColor(200, 30, 30));
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "PNG");
    return out;
}

struct Horloge {
    // 15 August 2026, 10:00 UTC.
    async::FixedClock horloge{QDateTime(QDate(2026, 8, 15), QTime(10, 0), Qt::UTC)};
    // Made before the scope that is built over them.
    std::shared_ptr<FakeEleveRepository> repo = std::make_shared<FakeEleveRepository>();
    std::shared_ptr<FakeImagePicker> picker = std::make_shared<FakeImagePicker>();
};

// The order of the bases matters. Horloge comes first, so repo and picker exist when the override
// lambdas copy them for ScopeFixture, and the clock outlives the scope. As members of this class
// they would be built after ScopeFixture, too late for its constructor arguments.
class FormulaireEleve : protected Horloge, public ScopeFixture {
protected:
    FormulaireEleve()
        : ScopeFixture({eleveRepositoryProvider.overrideWith(
                            [r = repo](state::Ref&) -> std::shared_ptr<EleveRepository> { return r; }),
                        classeRepositoryProvider.overrideWith(
                            [r = repo](state::Ref&) -> std::shared_ptr<ClasseRepository> {
                                // However often the provider is built, each instance wraps the
                                // same register, so classes created and reads counted are not
                                // lost.
                                return std::make_shared<FakeClasseRepository>(r);
                            }),
                        imagePickerProvider.overrideWith(
                            [p = picker](state::Ref&) -> std::shared_ptr<ImagePicker> { return p; })}) {}
    ~FormulaireEleve() override {
        // The page holds a reference to the scope, so it goes first, and what is still queued runs
        // while the scope exists.
        hote.reset();
        drainEvents();
    }

    // Without an id the page opens as a new enrolment, with one as a modification; repo->charge
    // must then be set beforehand. It returns once the form can be used.
    EleveFormPage* ouvrir(std::optional<QString> id = std::nullopt,
                          std::optional<User> user = utilisateur(QStringLiteral("u1"))) {
        demarrer(std::move(user));
        // The application's looks, as the shell installs them.
        AppTheme::light().applyTo(*qApp);
        hote = std::make_unique<QWidget>();
        hote->resize(1280, 720);
        auto* colonne = new QVBoxLayout(hote.get());
        colonne->setContentsMargins(0, 0, 0, 0);
        // The scope is dereferenced here, so demarrer has to come first. The page is a child of
        // hote, which owns it.
        page = new EleveFormPage(*scope, std::move(id), hote.get());
        colonne->addWidget(page);
        hote->show();
        // Two loads have to end: the state covers the form itself, the combo's entries the class
        // list. EXPECT is used because ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(
            spinUntil([&] { return page->etatCorps() == "formulaire" && page->classe()->count() > 0; }));
        return page;
    }
    // Fills each field that must not be empty with valid values, so a test can then spoil just
    // one. The default birth date makes the student 12 on the fixture's date of 15 August 2026.
    void remplir(const QDate& naissance = QDate(2014, 5, 3)) {
        page->champ("nom")->edit()->setText("Diallo");
        page->champ("prenoms")->edit()->setText("Awa");
        page->champ("lieuNaissance")->edit()->setText("Niamey");
        choisirDate(page->boutonDateNaissance(), naissance);
        auto* s = page->sections().front();
        s->champ("nom")->edit()->setText("Diallo");
        s->champ("prenoms")->edit()->setText("Moussa");
        s->champ("telephone")->edit()->setText("90 12 34 56");
    }
    // The click returns while the dialog is open, so the dialog is then looked for among the
    // children of hote and can be driven by the test.
    ui::DatePickerDialog* ouvrirDate(QPushButton* bouton) {
        QTest::mouseClick(bouton, Qt::LeftButton);
        ui::DatePickerDialog* d = nullptr;
        // The condition also assigns d: the pointer returned is the one found visible in the last
        // round.
        EXPECT_TRUE(
            spinUntil([&] { return (d = hote->findChild<ui::DatePickerDialog*>()) && d->isVisible(); }));
        return d;
    }
    void choisirDate(QPushButton* bouton, const QDate& date) {
        auto* d = ouvrirDate(bouton);
        d->calendar()->setSelectedDate(date);
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
        drainEvents();
    }
    // Clicks and waits for the outcome, good or bad. The first drain lets the submission start,
    // the wait ends when the state is no longer Submitting, and the last drain lets the page show
    // the result. If the form stops before sending, the wait ends at once.
    void soumettre() {
        QTest::mouseClick(page->boutonSoumettre(), Qt::LeftButton);
        drainEvents();
        spinUntil([&] { return !scope->read(eleveFormProvider).is<EleveFormSubmitting>(); });
        drainEvents();
    }
    // With KORVANE_CAPTURE_DIR set, saves the window as <nom>.png there (for looking at the page).
    void capture(const QString& nom, QWidget* fenetre = nullptr) {
        const QString dossier = qEnvironmentVariable("KORVANE_CAPTURE_DIR");
        if (dossier.isEmpty())
            return;
        drainEvents();
        (fenetre ? fenetre : hote.get())->grab().save(dossier + "/" + nom + ".png");
    }
    // A negative value goes to the very bottom, whatever the height of the content.
    void defiler(int valeur) {
        auto* zone = page->findChild<QScrollArea*>("formulaire");
        zone->verticalScrollBar()->setValue(valeur < 0 ? zone->verticalScrollBar()->maximum() : valeur);
    }
    // Empty both when there is no snack bar and when it is hidden, so a comparison with a text
    // also checks that it is visible.
    QString snack() const {
        auto* s = ui::currentSnackBar(hote.get());
        return s && s->isVisible() ? s->text() : QString();
    }
    // Needs a snack bar to exist: call it after a check of snack() has found the text.
    ui::SnackBarKind snackKind() const { return ui::currentSnackBar(hote.get())->kind(); }
    NouvelleClasseDialog* dialogueClasse() {
        QTest::mouseClick(page->boutonNouvelleClasse(), Qt::LeftButton);
        NouvelleClasseDialog* d = nullptr;
        EXPECT_TRUE(
            spinUntil([&] { return (d = hote->findChild<NouvelleClasseDialog*>()) && d->isVisible(); }));
        return d;
    }

    // After the service fixture's own clock, so that this one is in force.
    async::ScopedClock installe{horloge};
    // Owns the page. Resetting it destroys the page too, and page must be assigned again before
    // its next use.
    std::unique_ptr<QWidget> hote;
    EleveFormPage* page = nullptr;
};

} // namespace

TEST_F(FormulaireEleve, ANewEnrolmentOpensWithItsDefaults) {
    ouvrir();
    EXPECT_EQ(page->champ("nationalite")->text(), "Nigérienne");
    EXPECT_EQ(page->sexe()->currentText(), "Masculin");
    EXPECT_EQ(page->statut()->currentText(), "Inscrit");
    // Today by the fixed clock, not by the machine's date.
    EXPECT_EQ(page->boutonDateInscription()->text(), "15/08/2026");
    EXPECT_EQ(page->boutonDateNaissance()->text(), "Choisir une date");
    EXPECT_EQ(page->classe()->currentText(), "Aucune (à affecter)");
    // The entry for no class plus c1 and c2, so a class sits at its position in the list plus one.
    EXPECT_EQ(page->classe()->count(), 3);
    ASSERT_EQ(page->sections().size(), 1u);
    EXPECT_TRUE(page->sections()[0]->principal());
    // One parent: neither remove nor "Principal".
    EXPECT_FALSE(page->sections()[0]->boutonRetirer());
    EXPECT_FALSE(page->sections()[0]->boutonPrincipal());
    EXPECT_EQ(page->boutonSoumettre()->text(), "Inscrire l'élève");
    EXPECT_FALSE(page->boutonSupprimerPhoto()->isVisible());
    capture("formulaire_haut");
    defiler(560);
    capture("formulaire_milieu");
    defiler(-1);
    capture("formulaire_bas");
}

TEST_F(FormulaireEleve, SubmissionStopsAtTheFirstFailingStepAndSendsNothing) {
    ouvrir();
    remplir();
    // Spaces alone count as missing. The other fields stay valid, so this is the one thing that
    // can stop the submission.
    page->champ("nom")->edit()->setText("   ");
    soumettre();
    EXPECT_EQ(page->champ("nom")->errorText(), "Le nom est requis");
    EXPECT_EQ(snack(), "Veuillez corriger les erreurs avant d'envoyer.");
    EXPECT_EQ(snackKind(), ui::SnackBarKind::Error);
    EXPECT_TRUE(repo->inscrits.empty());
}

TEST_F(FormulaireEleve, WithoutBirthDateOrEstablishmentNothingIsSent) {
    // The user has no establishment. The birth date is given by remplir, so the refusal can come
    // from the establishment alone.
    ouvrir(std::nullopt, utilisateur(QStringLiteral("u2"), UserRole::directeurEtablissement, std::nullopt));
    remplir();
    soumettre();
    EXPECT_EQ(snack(), "Aucun établissement associé à votre compte. Contactez l'administrateur.");
    EXPECT_TRUE(repo->inscrits.empty());
}

TEST_F(FormulaireEleve, WithoutBirthDateTheRedMessageShows) {
    ouvrir();
    // Filled by hand because remplir would also choose a birth date; all other required fields are
    // valid.
    page->champ("nom")->edit()->setText("Diallo");
    page->champ("prenoms")->edit()->setText("Awa");
    page->champ("lieuNaissance")->edit()->setText("Niamey");
    auto* s = page->sections().front();
    s->champ("nom")->edit()->setText("Diallo");
    s->champ("prenoms")->edit()->setText("Moussa");
    s->champ("telephone")->edit()->setText("90123456");
    soumettre();
    EXPECT_EQ(snack(), "La date de naissance est requise.");
    EXPECT_TRUE(repo->inscrits.empty());
}

TEST_F(FormulaireEleve, TheUseCaseChecksShowUnderTheirFields) {
    ouvrir();
    // On 15 August 2026 this child is 2 years old, one short of the minimum of 3.
    remplir(QDate(2024, 8, 1));
    // One character over the limit of 100. Both faults are reported by the same submission, each
    // under its own field.
    page->champ("nom")->edit()->setText(QString(101, QLatin1Char('A')));
    soumettre();
    EXPECT_EQ(snack(), "Le formulaire contient des erreurs.");
    EXPECT_EQ(page->erreurDate()->text(), "L'élève doit avoir au moins 3 ans.");
    EXPECT_TRUE(page->erreurDate()->isVisible());
    EXPECT_EQ(page->champ("nom")->errorText(), "100 caractères maximum");
    EXPECT_TRUE(repo->inscrits.empty());
    // Typed values stay.
    EXPECT_EQ(page->champ("lieuNaissance")->text(), "Niamey");
}

TEST_F(FormulaireEleve, AServiceFieldErrorShowsUnderTheSecondParentsTelephoneOnlyAndOutlivesThePage) {
    ouvrir();
    remplir();
    QTest::mouseClick(page->boutonAjouterParent(), Qt::LeftButton);
    auto* s = page->sections()[1];
    s->champ("nom")->edit()->setText("Diallo");
    s->champ("prenoms")->edit()->setText("Fatou");
    s->champ("telephone")->edit()->setText("96000000");
    // The index in the key counts from 0 in the order of the form, so parents[1] is the second
    // section and the first must stay without an error.
    repo->reponse = Result<Recorded<Eleve>>(fail(ValidationFailure::make(
        QStringLiteral("Données invalides"),
        FieldErrors{{QStringLiteral("parents[1].telephone"), QStringLiteral("Numéro déjà utilisé")}})));
    soumettre();
    EXPECT_EQ(snack(), "Données invalides");
    ASSERT_EQ(page->sections().size(), 2u);
    EXPECT_EQ(page->sections()[1]->champ("telephone")->errorText(), "Numéro déjà utilisé");
    EXPECT_EQ(page->sections()[0]->champ("telephone")->errorText(), "");
    EXPECT_EQ(page->sections()[1]->champ("prenoms")->text(), "Fatou");
    defiler(700);
    capture("erreur_parent");

    // Reopened, the form still shows the error of the last submission.
    hote.reset();
    drainEvents();
    hote = std::make_unique<QWidget>();
    page = new EleveFormPage(*scope, std::nullopt, hote.get());
    hote->show();
    ASSERT_TRUE(spinUntil([&] { return page->etatCorps() == "formulaire"; }));
    // A new form starts with one parent; the error for index 1 has a field to show under once the
    // second section is there.
    QTest::mouseClick(page->boutonAjouterParent(), Qt::LeftButton);
    EXPECT_EQ(page->sections()[1]->champ("telephone")->errorText(), "Numéro déjà utilisé");
}

TEST_F(FormulaireEleve, AnEnrolmentSendsTheBuiltStudentShowsTheMatriculeAndLeaves) {
    ouvrir();
    remplir();
    page->champ("nationalite")->edit()->setText("  ");
    auto* s = page->sections().front();
    s->champ("email")->edit()->setText("");
    s->champ("profession")->edit()->setText("   ");
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the signal is emitted by hand. Index 2 is c2, since index 0 is the entry for no class.
    page->classe()->setCurrentIndex(2);
    emit page->classe()->activated(2);
    soumettre();
    ASSERT_EQ(repo->inscrits.size(), 1u);
    const Eleve& e = repo->inscrits.front();
    EXPECT_TRUE(e.id.startsWith("eleve_"));
    EXPECT_EQ(e.matricule, "");
    EXPECT_EQ(e.nom, "Diallo");
    // The blank nationality falls back to the default, whereas the optional parent fields left
    // blank become nullopt and not empty strings.
    EXPECT_EQ(e.nationalite, "Nigérienne");
    EXPECT_EQ(e.etablissementId, "etab-1");
    EXPECT_EQ(e.classeId, std::optional<QString>("c2"));
    ASSERT_EQ(e.parents.size(), 1u);
    // The id carries the parent's position, 0 for the first, and the student points to this very
    // id as the principal one.
    EXPECT_TRUE(e.parents[0].id.startsWith("parent_0_"));
    EXPECT_EQ(e.parentPrincipalId, std::optional<QString>(e.parents[0].id));
    EXPECT_EQ(e.parents[0].email, std::nullopt);
    EXPECT_EQ(e.parents[0].profession, std::nullopt);
    EXPECT_EQ(e.parents[0].lien, LienParente::pere);
    EXPECT_EQ(e.photoUrl, std::nullopt);
    EXPECT_EQ(e.observations, std::nullopt);
    EXPECT_EQ(e.dateInscription.date(), QDate(2026, 8, 15));
    EXPECT_EQ(snack(), "Élève inscrit avec succès — matricule 24-001");
    EXPECT_EQ(snackKind(), ui::SnackBarKind::Success);
    EXPECT_EQ(page->derniereNavigation(), "/inscriptions");
    // The success has been dealt with and the state is back to idle, so the next form opened does
    // not find it waiting.
    EXPECT_TRUE(scope->read(eleveFormProvider).is<EleveFormIdle>());
}

namespace {

// A student in an archived class, with a photo and one parent, as the service holds her.
Eleve eleveIssa() {
    Eleve e;
    e.id = "el_7";
    e.matricule = "24-007";
    e.nom = "ISSA";
    e.prenoms = "Hadiza";
    e.dateNaissance = QDateTime(QDate(2012, 1, 2), QTime(0, 0));
    e.lieuNaissance = "Zinder";
    e.nationalite = "Nigérienne";
    // In neither of the two classes the fake register lists, so the combo has no entry for it.
    e.classeId = "archivee";
    // Earlier than the first day the enrolment picker allows, 1 January 2025, which the test of
    // the picker relies on.
    e.dateInscription = QDateTime(QDate(2023, 9, 1), QTime(0, 0));
    e.photoUrl = "https://photos/el_7.jpg";
    ParentEleve p;
    p.id = "par_1";
    p.nom = "ISSA";
    p.prenoms = "Ali";
    p.lien = LienParente::oncle;
    p.telephone = "96112233";
    // The address and the document number below are what the modification must carry through
    // unchanged, though nothing is typed for them.
    p.adresse = "Quartier Plateau";
    p.numeroPiece = "NE-123";
    p.estPrincipal = true;
    e.parents = {p};
    return e;
}

} // namespace

TEST_F(FormulaireEleve, AModificationKeepsWhatTheFormDoesNotShow) {
    const Eleve e = eleveIssa();
    repo->charge = e;
    ouvrir(QStringLiteral("el_7"));
    EXPECT_EQ(page->appBar()->title(), "Modifier " + e.nomComplet());
    EXPECT_EQ(page->boutonSoumettre()->text(), "Enregistrer");
    // The index is -1 and not 0: entry 0 would mean a choice of no class, and saving would then
    // drop the one she has.
    EXPECT_EQ(page->classe()->currentIndex(), -1) << "an archived class shows no entry";
    // photo() holds a picture chosen in this form, not the stored one; the stored address is sent
    // back apart, as checked further down.
    EXPECT_EQ(page->photo(), std::nullopt);

    // The enrolment-date picker opens within its range; the held date stays until a pick.
    auto* d = ouvrirDate(page->boutonDateInscription());
    // Her date of 1 September 2023 is before the range, so the calendar starts on the range's
    // first day while the form keeps the real date.
    EXPECT_EQ(d->calendar()->selectedDate(), QDate(2025, 1, 1));
    EXPECT_EQ(d->helpText(), "Date d'inscription");
    QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(page->dateInscriptionChoisie().date(), QDate(2023, 9, 1));

    QTest::mouseClick(page->boutonAjouterParent(), Qt::LeftButton);
    auto* s = page->sections()[1];
    s->champ("nom")->edit()->setText("Issa");
    s->champ("prenoms")->edit()->setText("Mariama");
    s->champ("telephone")->edit()->setText("96445566");
    soumettre();
    ASSERT_EQ(repo->modifies.size(), 1u);
    const Eleve& m = repo->modifies.front();
    EXPECT_EQ(m.id, "el_7");
    EXPECT_EQ(m.matricule, "24-007");
    // Nothing was chosen in the combo, so the held class goes back as it was.
    EXPECT_EQ(m.classeId, std::optional<QString>("archivee"));
    EXPECT_EQ(m.photoUrl, std::optional<QString>("https://photos/el_7.jpg"));
    ASSERT_EQ(m.parents.size(), 2u);
    EXPECT_EQ(m.parents[0].id, "par_1");
    EXPECT_EQ(m.parents[0].adresse, std::optional<QString>("Quartier Plateau"));
    EXPECT_EQ(m.parents[0].numeroPiece, std::optional<QString>("NE-123"));
    // Known parents keep their id; the added one gets a new id with its position, 1.
    EXPECT_TRUE(m.parents[1].id.startsWith("parent_1_"));
    EXPECT_EQ(snack(), "Modifications enregistrées");
    EXPECT_EQ(page->derniereNavigation(), "/inscriptions/el_7");
}

// A form left before its save was answered: the answer reaches the next form opened, which it
// neither closes nor empties; it is told by the other student's name. This form's own save leaves.
TEST_F(FormulaireEleve, AnotherFormsSaveAnsweredLaterLeavesThisFormAndWhatItsUserTyped) {
    const Eleve e = eleveIssa();
    repo->charge = e;
    ouvrir(QStringLiteral("el_7"));
    // Typed before the other answer arrives: it would disappear if the form reloaded or emptied
    // itself on that answer.
    page->champ("prenoms")->edit()->setText("Hadiza Mariama");

    Eleve autre = e;
    autre.id = "el_9";
    autre.nom = "ABARCHI";
    autre.prenoms = "Aminatou";
    // Goes straight to the shared notifier, as another form of the same scope would, so this page
    // sees a success for an id that is not its own.
    run(scope->read(eleveFormProvider.notifier()).modifier(autre));
    drainEvents();
    EXPECT_EQ(page->derniereNavigation(), "");
    EXPECT_EQ(page->champ("prenoms")->text(), "Hadiza Mariama");
    EXPECT_EQ(snack(), autre.nomComplet() + " — Modifications enregistrées");
    // The foreign answer is consumed too; this form can therefore submit for itself afterwards.
    EXPECT_TRUE(scope->read(eleveFormProvider).is<EleveFormIdle>());

    soumettre();
    // The first modification is the other student's, the second this form's, which is why back()
    // is read below.
    ASSERT_TRUE(spinUntil([&] { return repo->modifies.size() == 2u; }))
        << snack().toStdString();
    EXPECT_EQ(repo->modifies.back().prenoms, "Hadiza Mariama");
    EXPECT_EQ(snack(), "Modifications enregistrées");
    EXPECT_EQ(page->derniereNavigation(), "/inscriptions/el_7");
}

TEST_F(FormulaireEleve, ParentListRules) {
    ouvrir();
    // With the section already there, three clicks give four parents, the most the form takes, and
    // the button to add one is then disabled.
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(page->boutonAjouterParent(), Qt::LeftButton);
    EXPECT_EQ(page->sections().size(), 4u);
    EXPECT_FALSE(page->boutonAjouterParent()->isEnabled());
    page->retirerParent(3);
    EXPECT_TRUE(page->boutonAjouterParent()->isEnabled());
    // Removing the principal of three: the first remaining one becomes principal.
    ASSERT_TRUE(page->sections()[0]->principal());
    // Unlike retirerParent, whose effect is read straight after the call, a removal by the
    // section's own button is waited for.
    QTest::mouseClick(page->sections()[0]->boutonRetirer(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return page->sections().size() == 2u; }));
    EXPECT_TRUE(page->parents()[0].estPrincipal);
    EXPECT_FALSE(page->parents()[1].estPrincipal);
    // Making the second principal, then removing the first: the last one is principal.
    QTest::mouseClick(page->sections()[1]->boutonPrincipal(), Qt::LeftButton);
    EXPECT_TRUE(page->parents()[1].estPrincipal);
    EXPECT_FALSE(page->parents()[0].estPrincipal);
    // Puts the role back on the first parent, so that the removal below takes away the principal;
    // otherwise the remaining one would have the role already and the check would prove nothing.
    page->setPrincipal(0);
    page->retirerParent(0);
    ASSERT_EQ(page->parents().size(), 1u);
    EXPECT_TRUE(page->parents()[0].estPrincipal);
}

TEST_F(FormulaireEleve, ParentFieldRules) {
    ouvrir();
    auto* s = page->sections().front();
    struct Cas {
        const char* telephone;
        const char* email;
        const char* attenduTel;
        const char* attenduEmail;
    };
    // "90 12 34 56" passes as 8 digits with its spaces, "9012345" has 7 and fails. An empty email
    // is accepted since the field is optional, but a blank one is invalid. The cases share one
    // section, so the third also shows that the email error of the second is cleared.
    for (const Cas& c :
         {Cas{"90 12 34 56", "", "", ""},
          Cas{"9012345", "   ", "Numéro invalide (8 chiffres attendus)", "Adresse email invalide"},
          Cas{"", "a@b.ne", "Le numéro de téléphone est requis", ""}}) {
        s->champ("telephone")->edit()->setText(QString::fromUtf8(c.telephone));
        s->champ("email")->edit()->setText(QString::fromUtf8(c.email));
        // Checks the section by itself, without a submission.
        s->validate();
        EXPECT_EQ(s->champ("telephone")->errorText(), QString::fromUtf8(c.attenduTel)) << c.telephone;
        EXPECT_EQ(s->champ("email")->errorText(), QString::fromUtf8(c.attenduEmail)) << c.email;
    }
}

TEST_F(FormulaireEleve, ParentsAddedUnderAFrozenClockGetDistinctIds) {
    ouvrir();
    remplir();
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(page->boutonAjouterParent(), Qt::LeftButton);
        auto* s = page->sections().back();
        s->champ("nom")->edit()->setText("Diallo");
        s->champ("prenoms")->edit()->setText("P" + QString::number(i));
        s->champ("telephone")->edit()->setText("9600000" + QString::number(i));
    }
    soumettre();
    ASSERT_EQ(repo->inscrits.size(), 1u);
    std::set<QString> ids;
    // Compares the ids without their position: section('_', 2) drops "parent" and the index, so
    // "parent_0_X" gives "X". The index would make the ids differ anyway; here the rest must
    // differ as well, although the clock does not move.
    for (const auto& p : repo->inscrits[0].parents)
        ids.insert(p.id.section('_', 2));
    EXPECT_EQ(ids.size(), 3u);
}

TEST_F(FormulaireEleve, AStoreErrorRaisedEndsAsACacheFailure) {
    ouvrir();
    remplir();
    // The repository throws instead of answering, so the notifier has to turn the exception into
    // an error state; otherwise the form would stay in submission.
    repo->leverSql = true;
    soumettre();
    const auto etat = scope->read(eleveFormProvider);
    ASSERT_TRUE(etat.is<EleveFormError>());
    EXPECT_EQ(etat.as<EleveFormError>()->failure->message(), "Erreur d'accès à la base de données locale.");
    EXPECT_EQ(snack(), "Erreur d'accès à la base de données locale.");
    // The form can be sent again after the error.
    EXPECT_TRUE(page->boutonSoumettre()->isEnabled());
}

TEST_F(FormulaireEleve, BirthDatePickerBoundsAndStart) {
    ouvrir();
    auto* d = ouvrirDate(page->boutonDateNaissance());
    EXPECT_EQ(d->calendar()->selectedDate(), QDate(2014, 1, 1));
    EXPECT_EQ(d->calendar()->minimumDate(), QDate(1940, 1, 1));
    // The last day allowed is today by the fixed clock, so a birth date in the future cannot be
    // picked.
    EXPECT_EQ(d->calendar()->maximumDate(), QDate(2026, 8, 15));
    EXPECT_EQ(d->helpText(), "Date de naissance");
    d->calendar()->setSelectedDate(QDate(2013, 4, 9));
    QTest::mouseClick(d->okButton(), Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(page->boutonDateNaissance()->text(), "09/04/2013");
}

TEST_F(FormulaireEleve, QuickClassDialog) {
    ouvrir();
    auto* d = dialogueClasse();
    QTest::mouseClick(d->boutonCreer(), Qt::LeftButton);
    EXPECT_EQ(d->nom()->errorText(), "Nom requis");
    // One character over the limit of 50. Neither this name nor the empty one reaches the
    // repository.
    d->nom()->edit()->setText(QString(51, QLatin1Char('x')));
    QTest::mouseClick(d->boutonCreer(), Qt::LeftButton);
    EXPECT_EQ(d->nom()->errorText(), "50 caractères maximum");
    EXPECT_TRUE(repo->classesCreees.empty());
    // Headings cannot be chosen.
    auto* modele = qobject_cast<QStandardItemModel*>(d->niveau()->model());
    ASSERT_TRUE(modele);
    EXPECT_EQ(modele->item(0)->flags(), Qt::NoItemFlags);
    // The first entry is a heading, so the level chosen at the start is the first real one after
    // it.
    EXPECT_EQ(d->niveauChoisi(), "college_6e");
    capture("classe_rapide", d);

    // A refusal keeps the dialog open.
    repo->reponseClasse =
        Result<Classe>(fail(ValidationFailure::make(QStringLiteral("Classe déjà existante"))));
    d->nom()->edit()->setText(" 6e B ");
    QTest::mouseClick(d->boutonCreer(), Qt::LeftButton);
    // The button enabled again marks the end of the refused call.
    ASSERT_TRUE(spinUntil([&] { return d->boutonCreer()->isEnabled(); }));
    EXPECT_TRUE(d->isVisible());
    // The message is looked up on the dialog and not on the page's window, which lies behind it.
    auto* s = ui::currentSnackBar(d);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->text(), "Classe déjà existante");
    EXPECT_EQ(s->kind(), ui::SnackBarKind::Error);

    // Back to the fake's normal success. The name is still typed in the dialog, so a second click
    // is enough.
    repo->reponseClasse.reset();
    const int lectures = repo->lecturesClasses;
    QTest::mouseClick(d->boutonCreer(), Qt::LeftButton);
    // The page takes the new id as its choice first; the combo can select it once the list
    // contains it, hence the second wait below.
    ASSERT_TRUE(spinUntil([&] { return page->classeChoisie() == std::optional<QString>("c9"); }));
    // The refused call was recorded too, so the last one is read. The spaces around the name are
    // trimmed, and August 2026 still falls in 2025-2026.
    EXPECT_EQ(repo->classesCreees.back(), (QStringList{"2025-2026", "etab-1", "college_6e", "6e B"}));
    ASSERT_TRUE(spinUntil([&] { return page->classe()->currentData().toString() == "c9"; }));
    // Proves that the class list was read again from the repository after the creation.
    EXPECT_GT(repo->lecturesClasses, lectures);
}

TEST_F(FormulaireEleve, CancellingTheQuickClassKeepsTheChoice) {
    ouvrir();
    page->classe()->setCurrentIndex(1);
    // Tells the page of the choice as a user's pick would; index 1 is c1.
    emit page->classe()->activated(1);
    auto* d = dialogueClasse();
    QTest::mouseClick(d->boutonAnnuler(), Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(page->classeChoisie(), std::optional<QString>("c1"));
    EXPECT_TRUE(repo->classesCreees.empty());
}

TEST_F(FormulaireEleve, PhotoSources) {
    ouvrir();
    QTest::mouseClick(page->boutonCamera(), Qt::LeftButton);
    // The fake camera throws; the page catches it and puts the exception's text after its own
    // words.
    EXPECT_EQ(snack(), "Erreur lors de la sélection : Aucune caméra disponible");

    // Larger than the form keeps: the longer side comes down to 512 and the other follows, 3000 ×
    // 512 / 4000 = 384.
    picker->fichier = png(4000, 3000);
    QTest::mouseClick(page->boutonGalerie(), Qt::LeftButton);
    ASSERT_TRUE(page->photo());
    EXPECT_TRUE(page->boutonSupprimerPhoto()->isVisible());
    capture("photo");
    // photo() is plain base64 without a prefix; the data:image/jpeg prefix is found on photoUrl
    // when the student is sent.
    const QByteArray jpeg = QByteArray::fromBase64(page->photo()->toLatin1());
    // The usual first bytes of a JPEG: the PNG that was picked has been encoded anew.
    EXPECT_TRUE(jpeg.startsWith("\xFF\xD8\xFF"));
    EXPECT_EQ(QImage::fromData(jpeg).size(), QSize(512, 384));

    // Not an image: the held photo stays.
    const auto avant = page->photo();
    picker->fichier = QByteArray("ceci n'est pas une image");
    QTest::mouseClick(page->boutonGalerie(), Qt::LeftButton);
    EXPECT_EQ(snack(), "Erreur lors de la sélection : Image illisible");
    EXPECT_EQ(page->photo(), avant);

    remplir();
    soumettre();
    ASSERT_EQ(repo->inscrits.size(), 1u);
    EXPECT_TRUE(repo->inscrits[0].photoUrl->startsWith("data:image/jpeg;base64,"));
}

TEST(PhotoJpeg, TransparencyBecomesWhiteAndSmallImagesAreNotEnlarged) {
    // JPEG has no transparency, so the clear pixels need a background. At 40 × 30 the picture is
    // under the limit and keeps its size.
    const QImage blanc = QImage::fromData(photoJpeg(png(40, 30, true)));
    EXPECT_EQ(blanc.size(), QSize(40, 30));
    const QColor c = blanc.pixelColor(20, 15);
    // A margin below 255 because JPEG compression is lossy.
    EXPECT_GT(c.red(), 245);
    EXPECT_GT(c.green(), 245);
    EXPECT_GT(c.blue(), 245);
}

TEST(GalleryPicker, AsksTheFileSelectorForImages) {
    auto selector = std::make_shared<FakeFileSelector>();
    QTemporaryDir dir;
    const QString chemin = dir.filePath("photo.png");
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(png(10, 10));
    // Closing writes out what is still buffered, before the picker reads the file.
    f.close();
    selector->reponse = {chemin};
    SystemImagePicker picker(selector);
    const auto octets = picker.choisir(SourceImage::galerie, nullptr);
    ASSERT_EQ(selector->demandes.size(), 1u);
    EXPECT_FALSE(selector->demandes[0].multiple);
    ASSERT_FALSE(selector->demandes[0].nameFilters.isEmpty());
    EXPECT_TRUE(selector->demandes[0].nameFilters[0].contains("*.jpg"));
    ASSERT_TRUE(octets);
    // The picker returns the file's bytes untouched; scaling and encoding are done later, by
    // photoJpeg.
    EXPECT_EQ(*octets, png(10, 10));
    // No path chosen gives nullopt, not an empty array, so the caller can tell a cancelled choice
    // from a file.
    selector->reponse = {};
    EXPECT_EQ(picker.choisir(SourceImage::galerie, nullptr), std::nullopt);
}

TEST(QuickClassYear, AugustBelongsToTheYearBegunInSeptember) {
    // The two days around the change of year: 31 August still belongs to the year begun in 2025, 1
    // September opens the next.
    EXPECT_EQ(NouvelleClasseDialog::anneeAcademique(QDate(2026, 8, 31)), "2025-2026");
    EXPECT_EQ(NouvelleClasseDialog::anneeAcademique(QDate(2026, 9, 1)), "2026-2027");
}

namespace {

// The real repository against the stand-in web service, its store in a temporary folder.
struct Dossier {
    QTemporaryDir dossier;
    std::shared_ptr<FakeConnectivitySource> reseau = std::make_shared<FakeConnectivitySource>();
};

// Both helper bases come before ScopeFixture, so the folder and the connectivity source exist when
// the overrides capture them, and the folder is removed after the scope has gone.
class FormulaireEleveEnLigne : protected Dossier, protected Horloge, public ScopeFixture {
protected:
    FormulaireEleveEnLigne()
        : ScopeFixture(
              {documentsFolderProvider.overrideWithValue([d = dossier.path()] { return d; }),
               connectivitySourceProvider.overrideWith(
                   [r = reseau](state::Ref&) -> std::shared_ptr<ConnectivitySource> { return r; })}) {
        // No classes at the service. The combo still gets its entry for no class, which is what
        // ouvrir waits for.
        server.on("GET", "/classes", Reply::json(Json::array()));
    }
    ~FormulaireEleveEnLigne() override {
        hote.reset();
        drainEvents();
    }
    // Opens a new enrolment and fills it up to the point of submission; the test sets the
    // service's answers and clicks the button itself.
    void ouvrir() {
        demarrer(utilisateur(QStringLiteral("u1")));
        hote = std::make_unique<QWidget>();
        hote->resize(1280, 720);
        auto* colonne = new QVBoxLayout(hote.get());
        page = new EleveFormPage(*scope, std::nullopt, hote.get());
        colonne->addWidget(page);
        hote->show();
        ASSERT_TRUE(spinUntil([&] { return page->classe()->count() > 0; }));
        page->champ("nom")->edit()->setText("Diallo");
        page->champ("prenoms")->edit()->setText("Awa");
        page->champ("lieuNaissance")->edit()->setText("Niamey");
        // Left empty on purpose: the request must carry the default nationality.
        page->champ("nationalite")->edit()->setText("");
        QTest::mouseClick(page->boutonDateNaissance(), Qt::LeftButton);
        ui::DatePickerDialog* d = nullptr;
        ASSERT_TRUE(
            spinUntil([&] { return (d = hote->findChild<ui::DatePickerDialog*>()) && d->isVisible(); }));
        // Accepts the date the calendar opens on, 1 January 2014, without choosing another.
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
        auto* s = page->sections().front();
        s->champ("nom")->edit()->setText("Diallo");
        s->champ("prenoms")->edit()->setText("Moussa");
        s->champ("telephone")->edit()->setText("90123456");
    }
    // Unlike the one in FormulaireEleve, it returns the text even if the bar is not visible.
    QString snack() const {
        auto* s = ui::currentSnackBar(hote.get());
        return s ? s->text() : QString();
    }

    async::ScopedClock installe{horloge};
    std::unique_ptr<QWidget> hote;
    EleveFormPage* page = nullptr;
};

} // namespace

TEST_F(FormulaireEleveEnLigne, AnOnlineEnrolmentPostsTheWholeStudentAndShowsTheServicesMatricule) {
    ouvrir();
    server.on("POST", "/eleves", Reply::json(201, [&] {
                  Json e = eleveJson("eleve_x", "24-001", "Diallo");
                  return e;
              }()));
    // The parents go to the service in requests of their own after the student, so their routes
    // need an answer too.
    server.onPrefix("PUT", "/parents/", Reply::json(200, Json::object()));
    server.onPrefix("POST", "/parents/", Reply::json(201, Json::object()));
    QTest::mouseClick(page->boutonSoumettre(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return snack().startsWith("Élève inscrit"); }));
    EXPECT_EQ(snack(), "Élève inscrit avec succès — matricule 24-001");
    EXPECT_EQ(page->derniereNavigation(), "/inscriptions");
    const auto envois = server.requestsTo("POST", "/eleves");
    ASSERT_EQ(envois.size(), 1u);
    const Json corps = envois.front().json();
    // Counts the fields of the body: one added or dropped in what is sent to the service makes
    // this fail.
    EXPECT_EQ(corps.size(), 16u);
    EXPECT_EQ(corps["matricule"], "");
    EXPECT_TRUE(QString::fromStdString(corps["id"].get<std::string>()).startsWith("eleve_"));
    EXPECT_EQ(corps["nationalite"], "Nigérienne");
    EXPECT_EQ(corps["parentPrincipalId"], corps["parents"][0]["id"]);
    // The parent is also linked to the student by one separate request, under the same parent id
    // as in the body.
    EXPECT_EQ(server.requestsTo("POST", QStringLiteral("/parents/") +
                                            QString::fromStdString(corps["parents"][0]["id"].get<std::string>()) +
                                            QStringLiteral("/eleves"))
                  .size(),
              1u);
}

// The service took the student but refused its parents: the form leaves, and says so in the
// service's words.
TEST_F(FormulaireEleveEnLigne, AnEnrolmentWhoseParentsAreRefusedSaysSoAndLeaves) {
    ouvrir();
    server.on("POST", "/eleves", Reply::json(201, eleveJson("eleve_x", "24-001", "Diallo")));
    // The student is accepted with 201 but each parent is refused with 422, so the enrolment
    // succeeds in part.
    server.onPrefix("PUT", "/parents/",
                    Reply::json(422, {{"message", "Le téléphone du parent est invalide."}}));
    QTest::mouseClick(page->boutonSoumettre(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return snack().startsWith("Élève inscrit"); }));
    EXPECT_EQ(snack(), "Élève inscrit avec succès — matricule 24-001. Le serveur a refusé les parents : "
                       "Le téléphone du parent est invalide.");
    EXPECT_EQ(page->derniereNavigation(), "/inscriptions");
    // A refusal is final: nothing is left in the queue to be sent again, unlike the 503 and
    // offline cases below.
    EXPECT_TRUE(
        run(scope->read(databaseProvider)->query(QStringLiteral("SELECT id FROM sync_queue"))).empty());
}

// Offline, or with the service answering 503, the student is kept here with its queue entry and
// the message says it will be sent at the next synchronisation.
class FormulaireEleveDiffere : public FormulaireEleveEnLigne, public ::testing::WithParamInterface<bool> {};

TEST_P(FormulaireEleveDiffere, AStudentTheServiceDidNotGetIsToldAsSentLater) {
    const bool enLigne = GetParam();
    // Set before the page opens, so the whole test runs in one mode. The 503 answer matters just
    // for the online case.
    reseau->setOnline(enLigne);
    server.on("POST", "/eleves", Reply::json(503, {{"message", "Maintenance"}}));
    ouvrir();
    QTest::mouseClick(page->boutonSoumettre(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return snack().startsWith("Élève"); }));
    EXPECT_EQ(snack(), "Élève enregistré sur ce poste. Le serveur ne l'a pas reçu : il sera envoyé à la "
                       "prochaine synchronisation.");
    // Online, one attempt is made and not repeated at once; offline, no request leaves at all.
    EXPECT_EQ(server.count("POST", "/eleves"), enLigne ? 1 : 0);
    // The student and its parent, behind it.
    const auto file = run(
        scope->read(databaseProvider)->query(QStringLiteral("SELECT entity_type FROM sync_queue ORDER BY id")));
    // Both modes must leave the same two entries. Ordered by id, the student comes before its
    // parent.
    ASSERT_EQ(file.size(), 2u);
    EXPECT_EQ(file[0].at(0).text(), "eleve");
    EXPECT_EQ(file[1].at(0).text(), "parent");
}

// Bool() runs the test with false, offline, and with true, online with the service answering 503.
INSTANTIATE_TEST_SUITE_P(HorsLigneOu503, FormulaireEleveDiffere, ::testing::Bool());
