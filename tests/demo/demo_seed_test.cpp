// What the demonstration school holds: its years from the service's clock, its students' names,
// and fees paid as the aids leave them due.

#include "demo_fixture.h"

#include "demo-service/demo_school.h"

#include <map>
#include <set>

using namespace korvane;
using namespace korvane::test;

namespace {

using demo::textOf;

TEST(DemoSeed, TheSchoolLivesInTheYearOfTheClockWhichTurnsOnTheFirstOfSeptember) {
    // Noon UTC on 31 August 2027 must still give 2026-2027, and noon the next day 2027-2028, so
    // the last two cases hold the turn of the year to a single day.
    const std::pair<QDateTime, const char*> cas[] = {
        {QDateTime(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC), "2026-2027"},
        {QDateTime(QDate(2027, 8, 31), QTime(12, 0), Qt::UTC), "2026-2027"},
        {QDateTime(QDate(2027, 9, 1), QTime(12, 0), Qt::UTC), "2027-2028"},
    };
    for (const auto& [maintenant, attendue] : cas) {
        SCOPED_TRACE(attendue);
        const QString courante = QString::fromLatin1(attendue);
        const QString avant = demo::anneeAvant(courante);
        demo::DemoSchool school(maintenant);
        // Collects the distinct values of one field over this school's records alone; a record
        // with no etablissementId compares as null and is left out. Being a set, the result tells
        // which years occur, not how many records bear them, and a missing field adds an empty
        // string that fails the comparison.
        const auto libelles = [&](const char* collection, const char* cle) {
            std::set<QString> out;
            for (const demo::DemoRecord& r : school.records(QString::fromLatin1(collection)))
                if (r.data.value("etablissementId", Json()) ==
                    demo::DemoSchool::etablissementId.toStdString())
                    out.insert(textOf(r.data, cle).value_or(QString()));
            return out;
        };
        EXPECT_EQ(libelles("anneesAcademiques", "libelle"), (std::set<QString>{avant, courante}));
        EXPECT_EQ(libelles("grilles", "anneeAcademique"), (std::set<QString>{avant, courante}));
        EXPECT_EQ(libelles("paiements", "anneeAcademique"), (std::set<QString>{avant, courante}));
        // Aids exist for the current year alone, which is why the fees test below reads the aided
        // students' accounts with anneeCourante().
        EXPECT_EQ(libelles("boursesRemises", "anneeAcademique"), (std::set<QString>{courante}));
        int actives = 0;
        for (const demo::DemoRecord& c : school.records(QStringLiteral("classes"))) {
            // A class without "actif" counts as active. The flag decides the year expected: the
            // current one for an active class, the one before for the others.
            const bool active = c.data.value("actif", true);
            actives += active ? 1 : 0;
            EXPECT_EQ(textOf(c.data, "anneeAcademique"), active ? courante : avant) << c.id().toStdString();
        }
        // Counted over the whole collection, with no filter on etablissementId, so an active class
        // added to any school changes this number.
        EXPECT_EQ(actives, 14);
        for (const demo::DemoRecord& e : school.records(QStringLiteral("eleves")))
            if (e.id().startsWith(QLatin1String("eleve_lp_"))) {
                // For 2026-2027, mid(2, 2) gives "26", so the matricule must start with "26-" and
                // the enrolment date below with "2026-09-".
                EXPECT_TRUE(
                    textOf(e.data, "matricule").value_or(QString()).startsWith(courante.mid(2, 2) + '-'));
                EXPECT_TRUE(textOf(e.data, "dateInscription")
                                .value_or(QString())
                                .startsWith(courante.left(4) + QStringLiteral("-09-")));
            }
    }
}

TEST(DemoSeed, NoClassListRepeatsAName) {
    demo::DemoSchool school(QDateTime::currentDateTimeUtc());
    std::map<QString, std::set<QString>> parClasse;
    std::size_t places = 0;
    for (const demo::DemoRecord& e : school.records(QStringLiteral("eleves"))) {
        // A student without a class is on no list, so is neither compared nor counted.
        const auto classe = textOf(e.data, "classeId");
        if (!classe)
            continue;
        ++places;
        // The separator keeps surname and first names apart: "A" with "BC" and "AB" with "C" stay
        // two different names.
        const QString nom = textOf(e.data, "nom").value_or(QString()) + QLatin1Char('|') +
                            textOf(e.data, "prenoms").value_or(QString());
        // insert() returns false in second when the class already holds that name; the class's set
        // is created at its first student.
        EXPECT_TRUE(parClasse[*classe].insert(nom).second)
            << classe->toStdString() << " " << nom.toStdString();
    }
    // Proves the loop really compared names; it moves with the number of seeded students who have
    // a class.
    EXPECT_EQ(places, 474u);
}

class DemoSeedFees : public DemoFixture {
protected:
    Json lire(const QString& chemin, const QString& annee) {
        http::RequestParams params;
        params.query = {{QStringLiteral("anneeAcademique"), annee}};
        return run(client().get(chemin, std::move(params))).data;
    }
};

TEST_F(DemoSeedFees, NoSeededAccountIsPaidBeyondWhatItOwes) {
    signIn("comptable@korvane.test");
    for (const QString& annee : {anneeCourante(), anneePrecedente()}) {
        SCOPED_TRACE(annee.toStdString());
        const Json totaux = lire("/frais/situation-comptable", annee)["totaux"];
        // Without a payment in the year, the zero overpayment checked next would prove nothing.
        EXPECT_GT(totaux["dejaPaye"].get<qint64>(), 0);
        EXPECT_EQ(totaux["tropPercu"], 0);
    }
    // The students with an aid: what they paid is what the aid leaves due, never more.
    int payes = 0;
    for (const demo::DemoRecord& aide : service().school().records(QStringLiteral("boursesRemises"))) {
        const QString eleve = textOf(aide.data, "eleveId").value_or(QString());
        SCOPED_TRACE(eleve.toStdString());
        const Json compte = lire("/frais/comptes/" + eleve, anneeCourante());
        EXPECT_EQ(compte["totaux"]["tropPercu"], 0);
        EXPECT_LE(compte["totaux"]["paye"].get<qint64>(), compte["totaux"]["net"].get<qint64>());
        payes += compte["totaux"]["paye"].get<qint64>() > 0 ? 1 : 0;
    }
    // An account with nothing paid passes the checks above trivially, so at least two aids must
    // lead to one with a payment.
    EXPECT_GE(payes, 2);
}

} // namespace
