/*
 * Checks three small shared helpers: payment modes with their labels, French date texts, and
 * record identifiers. The identifier test swaps the random source for a fixed one inside a block,
 * then draws from the normal source once the block has ended.
 */
#include "core/utils/date_utils.h"
#include "core/utils/mode_versement.h"
#include "core/utils/record_id.h"
#include "features/etablissements/data/models/etablissement_payloads.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace korvane;

TEST(ModeVersement, EightModesInOrderAndAnUnknownCodeAsItself) {
    QStringList vus;
    // Code and label are joined in one string, so a swapped pair, a missing mode or a changed
    // order fails the same comparison.
    for (const ModeVersement& mode : ModeVersement::values())
        vus << mode.code() + QLatin1Char('=') + mode.libelle();
    EXPECT_EQ(vus, (QStringList{"especes=Espèces", "nita_transfert=Nita transfert", "amanata=Amanata",
                                "airtel_money=Airtel Money", "mobile_money=Mobile Money (autre)",
                                "cheque=Chèque", "virement=Virement", "carte=Carte"}));
    EXPECT_EQ(ModeVersement::libelleDe("virement"), "Virement");
    EXPECT_EQ(ModeVersement::libelleDe("xyz"), "xyz");
    EXPECT_EQ(ModeVersement::libelleDe(""), "");
}

TEST(DateUtils, FrenchTextsOfPayrollAndItsNeighbours) {
    const QDate jeudi(2026, 3, 5);
    const QDateTime apresMidi(jeudi, QTime(14, 30, 5));
    EXPECT_EQ(DateUtils::moisAnnee(jeudi), "mars 2026");
    EXPECT_EQ(DateUtils::jourMoisAnnee(jeudi), "05/03/2026");
    EXPECT_EQ(DateUtils::jourComplet(jeudi), "jeudi 5 mars 2026");
    // This form pads the day to two digits and shortens the year to two, unlike dateLongue, which
    // writes the day unpadded.
    EXPECT_EQ(DateUtils::dateAbregee(QDate(2026, 3, 1)), "01-mars-26");
    EXPECT_EQ(DateUtils::dateLongue(jeudi), "5 mars 2026");
    EXPECT_EQ(DateUtils::dateHeure(apresMidi), "05/03/2026 à 14:30");
    EXPECT_EQ(DateUtils::horodatage(apresMidi), "05/03/2026 14:30:05");
    // An invalid date gives an empty text.
    EXPECT_EQ(DateUtils::moisAnnee(QDate()), "");
    EXPECT_EQ(DateUtils::dateHeure(QDateTime()), "");
}

TEST(RecordId, PrefixAndTwelveCharactersFromAReplaceableSource) {
    {
        // The replacement lasts as long as this object. Without the inner block, a and b below
        // would come from the same fixed text and be equal. The identifier keeps the first twelve
        // characters: eight, a dash, then three.
        RecordId::ScopedSource fixe([] { return QStringLiteral("abcdef01-2345-4678-9abc-def012345678"); });
        EXPECT_EQ(RecordId::nouveau("emp_"), "emp_abcdef01-234");
        // The establishment's creation body draws from the same source.
        EXPECT_EQ(CreateEtablissementPayload{.nom = "L"}.toJson()["id"], "etab_abcdef01-234");
    }
    const QString a = RecordId::nouveau("ann_");
    const QString b = RecordId::nouveau("ann_");
    EXPECT_NE(a, b);
    EXPECT_TRUE(QRegularExpression("^ann_[0-9a-f]{8}-[0-9a-f]{3}$").match(a).hasMatch()) << a.toStdString();
}
