// The grades hub and the report-card consultation over the demonstration service, signed in as
// the deputy head: the three terms with their states, then a Tle C student's first-term card
// with a rank that agrees with the service's grades, and its print job.

#include "demo_app_fixture.h"

#include "core/utils/decimal_formatter.h"
#include "features/bulletins/data/models/matiere_classe_dto.h"
#include "features/bulletins/data/models/note_dto.h"
#include "features/bulletins/presentation/pages/bulletins_hub_page.h"
#include "features/bulletins/presentation/pages/consultation_bulletin_page.h"
#include "features/bulletins/presentation/providers/bulletins_providers.h"
#include "framework/json/json_reading.h"
#include "framework/pdf/memory_print_sink.h"

#include <QComboBox>
#include <QLabel>

#include <iostream>
#include <map>

using namespace korvane;
using namespace korvane::test;

namespace {

// Compares what the report card shows with an average and a rank that the test works out itself
// from the service's HTTP answers. The hub is opened first and the expected totals are built from
// the assignments and grades; then the test clicks through to the consultation page and chooses
// class, student and term. The card fills in asynchronously, so each step polls before it reads
// on. The print sink held by the fixture collects the job in memory, where its name is checked
// last.
class DemoConsultationBulletin : public DemoRoutedFixture {
protected:
    // Looks the label up again on each call and gives an empty string while the view or the label
    // does not exist, so a polling loop can call it before the card is built.
    QString texte(ConsultationBulletinPage* page, const char* nom) const {
        auto* l = page->vue() ? page->vue()->findChild<QLabel*>(QString::fromLatin1(nom)) : nullptr;
        return l ? l->text() : QString();
    }

    // Declared before `useSink`, which is initialised from it: members are built in declaration
    // order and destroyed in reverse.
    std::shared_ptr<pdf::MemoryPrintSink> sink = std::make_shared<pdf::MemoryPrintSink>();
    pdf::ScopedPrintSink useSink{sink};
};

} // namespace

TEST_F(DemoConsultationBulletin, HubListsTheTermsAndATleCCardShowsItsRankAndPrints) {
    ouvrir("censeur@korvane.test", QStringLiteral("/bulletins"));
    auto* hub = page<BulletinsHubPage>();
    ASSERT_TRUE(hub);
    ASSERT_TRUE(spinUntil([&] { return hub->puces().size() == 3; }, 15000)) << hub->etatPeriodes().toStdString();
    EXPECT_EQ(hub->annee(), anneeCourante());
    QStringList puces;
    for (auto* p : hub->puces())
        puces << p->texte();
    // Comparing the whole list checks the order of the terms as well as each label and state.
    EXPECT_EQ(puces, (QStringList{"1ᵉʳ Trimestre · Clôturée", "2ᵉ Trimestre · Ouverte", "3ᵉ Trimestre · Ouverte"}));

    // The service's own figures, read beside the client: the store is left as a new computer has
    // it, and the page brings Tle C's first-term grades into it before computing the card.
    const QString classe = QStringLiteral("cls_lp_tlc");
    // The id carries the year's first four characters: 2025-2026 gives per_lp_2025_t1.
    const QString periode = QStringLiteral("per_lp_%1_t1").arg(anneeCourante().left(4));
    http::RequestParams selection;
    selection.query = {{QStringLiteral("classeId"), classe}, {QStringLiteral("anneeAcademique"), anneeCourante()}};
    const auto affectations =
        json::mapObjects(run(client().get(QStringLiteral("/matieres-classes"), std::move(selection))).data,
                         "affectations", MatiereClasseDto::fromJson);
    ASSERT_FALSE(affectations.empty());
    struct Cumul {
        double points = 0;
        qint64 coefficients = 0;
    };
    // An entry appears only when a grade is counted, so the map's size is the number of ranked
    // students, not the size of the class.
    std::map<QString, Cumul> attendus;
    for (const MatiereClasseDto& a : affectations) {
        if (!a.actif)
            continue;
        http::RequestParams params;
        params.query = {{QStringLiteral("matiereClasseId"), a.id}, {QStringLiteral("periodeId"), periode}};
        const auto notes = json::mapObjects(run(client().get(QStringLiteral("/notes"), std::move(params))).data,
                                            "notes", NoteDto::fromJson);
        // An absence adds neither points nor coefficient. With 14 at coefficient 5 and an absence
        // at coefficient 2, the average is 70/5 = 14, not 70/7 = 10.
        for (const NoteDto& n : notes)
            if (!n.absent) {
                attendus[n.eleveId].points += n.valeur * double(a.coefficient);
                attendus[n.eleveId].coefficients += a.coefficient;
            }
    }
    // With a single student the rank would be 1/1 whatever the comparison did.
    ASSERT_GE(attendus.size(), 2u);

    QTest::mouseClick(hub->tuiles().at(1), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return page<ConsultationBulletinPage>(); }, 15000));
    auto* consultation = page<ConsultationBulletinPage>();
    ASSERT_TRUE(chooseOnceListed(consultation->selecteurClasse()->liste(), QStringLiteral("Tle C")));
    // The first student of the list with a counted first-term grade.
    QComboBox* eleves = consultation->selecteurEleve()->liste();
    ASSERT_TRUE(spinUntil([&] { return eleves->count() > 0; }, 15000));
    int choix = 0;
    // The item data holds the student's id, the key used in `attendus`. If no student matches,
    // `choix` ends equal to the count and the assertion below stops the test.
    while (choix < eleves->count() && !attendus.count(eleves->itemData(choix).toString()))
        ++choix;
    ASSERT_LT(choix, eleves->count());
    eleves->setCurrentIndex(choix);
    // QComboBox emits `activated` only for a user's choice, not for `setCurrentIndex`, so the
    // signal is sent by hand.
    emit eleves->activated(choix);
    ASSERT_TRUE(chooseOnceListed(consultation->selecteurPeriode()->liste(), QStringLiteral("1ᵉʳ Trimestre")));
    const QString eleve = eleves->currentData().toString();

    // Averages are compared as whole hundredths, so tiny floating-point differences cannot
    // separate two students.
    const auto moyenne = [](const Cumul& c) {
        return *DecimalFormatter::hundredths(c.points / double(c.coefficients));
    };
    const qint64 mienne = moyenne(attendus[eleve]);
    // Only strictly better averages count, so equal students share a rank: with 1500, 1420, 1420
    // and 1300, both at 1420 are 2/4 and the last is 4/4.
    const auto devant = std::count_if(attendus.begin(), attendus.end(),
                                      [&](const auto& e) { return moyenne(e.second) > mienne; });
    const QString rang = QStringLiteral("%1/%2").arg(devant + 1).arg(attendus.size());
    ASSERT_TRUE(spinUntil([&] { return texte(consultation, "rang") == rang; }, 15000))
        << texte(consultation, "rang").toStdString() << " / " << rang.toStdString() << " état "
        << (consultation->vue() ? consultation->vue()->etat().toStdString() + " " +
                                      consultation->vue()->texteErreur().toStdString() + " moyenne " +
                                      texte(consultation, "moyenne").toStdString()
                                : std::string("sans vue"));
    EXPECT_EQ(texte(consultation, "moyenne"),
              DecimalFormatter::twoDecimals(attendus[eleve].points / double(attendus[eleve].coefficients)) +
                  QStringLiteral(" / 20"));

    auto* imprimer = consultation->vue()->findChild<QPushButton*>("boutonImprimer");
    ASSERT_TRUE(imprimer);
    QTest::mouseClick(imprimer, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return sink->printed.size() == 1; }, 15000));
    // Keeps the text before the first separator and drops its first twelve characters, leaving the
    // part that the job name repeats.
    const QString matricule = texte(consultation, "matriculeClasse").section(QStringLiteral(" · "), 0, 0).mid(12);
    EXPECT_EQ(sink->printed[0].jobName,
              QStringLiteral("Bulletin_") + matricule + QStringLiteral("_T1 ") + anneeCourante());
    std::cout << "Bulletin : " << texte(consultation, "nomEleve").toStdString() << ", "
              << texte(consultation, "moyenne").toStdString() << ", " << texte(consultation, "mention").toStdString()
              << ", rang " << rang.toStdString() << ", tâche " << sink->printed[0].jobName.toStdString() << std::endl;
}
