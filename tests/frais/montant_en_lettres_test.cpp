// Amounts in French words.
#include "core/utils/montant_en_lettres.h"

#include <gtest/gtest.h>

#include <limits>

using namespace korvane;

namespace {

// Checks MontantEnLettres::convertir in three ways: a table of chosen amounts, the two ends of the
// qint64 range, and a sweep from zero to a million. The table and the extremes fix the exact
// wording, while the sweep checks only the spacing and the currency ending.
TEST(MontantEnLettres, Table) {
    // Zero, one and minus one take the singular "franc". The plural s of "cents" and
    // "quatre-vingts" falls when a smaller number follows (201, 81) but stays before "mille"
    // (200000, 80000). One thousand is "mille" without "un", even after a million.
    const std::vector<std::pair<qint64, const char*>> cases{
        {0, "zéro franc CFA"},
        {1, "un franc CFA"},
        {2, "deux francs CFA"},
        {17, "dix-sept francs CFA"},
        {21, "vingt-et-un francs CFA"},
        {71, "soixante-et-onze francs CFA"},
        {80, "quatre-vingts francs CFA"},
        {81, "quatre-vingt-un francs CFA"},
        {91, "quatre-vingt-onze francs CFA"},
        {100, "cent francs CFA"},
        {101, "cent un francs CFA"},
        {180, "cent quatre-vingts francs CFA"},
        {200, "deux cents francs CFA"},
        {201, "deux cent un francs CFA"},
        {1000, "mille francs CFA"},
        {1500, "mille cinq cents francs CFA"},
        {21000, "vingt-et-un mille francs CFA"},
        {80000, "quatre-vingts mille francs CFA"},
        {200000, "deux cents mille francs CFA"},
        {1001000, "un million mille francs CFA"},
        {1250000, "un million deux cent cinquante mille francs CFA"},
        {300000000, "trois cents millions francs CFA"},
        {1000000000, "un milliard francs CFA"},
        {2000000000000, "deux mille milliards francs CFA"},
        {-1, "moins un franc CFA"},
        {-1500, "moins mille cinq cents francs CFA"},
        // Beyond the table: the other tens rules.
        {-2, "moins deux francs CFA"},
        {70, "soixante-dix francs CFA"},
        {79, "soixante-dix-neuf francs CFA"},
        {90, "quatre-vingt-dix francs CFA"},
        {99, "quatre-vingt-dix-neuf francs CFA"},
        {61, "soixante-et-un francs CFA"},
        {60, "soixante francs CFA"},
        {89, "quatre-vingt-neuf francs CFA"},
        {121, "cent vingt-et-un francs CFA"},
        {2000000, "deux millions francs CFA"},
        {1000001, "un million un francs CFA"},
    };
    for (const auto& [montant, texte] : cases)
        EXPECT_EQ(MontantEnLettres::convertir(montant), QString::fromUtf8(texte)) << montant;
}

TEST(MontantEnLettres, ExtremeValues) {
    // The count of milliards is itself spelled out in full: 9223372036854775807 splits into
    // 9223372036 milliards and 854775807, so "milliards" appears twice.
    EXPECT_EQ(
        MontantEnLettres::convertir(std::numeric_limits<qint64>::max()),
        QStringLiteral("neuf milliards deux cent vingt-trois millions trois cent soixante-douze mille "
                       "trente-six milliards huit cent cinquante-quatre millions sept cent soixante-quinze "
                       "mille huit cent sept francs CFA"));
    // The most negative amount has no positive counterpart; its magnitude is read unsigned.
    EXPECT_EQ(
        MontantEnLettres::convertir(std::numeric_limits<qint64>::min()),
        QStringLiteral("moins neuf milliards deux cent vingt-trois millions trois cent soixante-douze mille "
                       "trente-six milliards huit cent cinquante-quatre millions sept cent soixante-quinze "
                       "mille huit cent huit francs CFA"));
}

TEST(MontantEnLettres, EveryAmountUpToAMillionEndsWithOneSpaceAndTheCurrency) {
    const QString singulier = QStringLiteral(" franc CFA");
    const QString pluriel = QStringLiteral(" francs CFA");
    const QString doubleEspace = QStringLiteral("  ");
    // A plain condition with one FAIL stops at the first bad amount instead of reporting up to a
    // million of them.
    for (qint64 montant = 0; montant <= 1000000; ++montant) {
        const QString texte = MontantEnLettres::convertir(montant);
        const bool finOk = montant <= 1 ? texte.endsWith(singulier) : texte.endsWith(pluriel);
        // Index where the currency ending starts. For 1, "un franc CFA" has 12 characters and the
        // ending 10, so fin is 2 and the character before it is the n of "un".
        const qsizetype fin = texte.size() - (montant <= 1 ? singulier.size() : pluriel.size());
        // The test on fin comes before at(fin - 1), which would otherwise read outside a text that
        // has no words before the currency.
        if (!finOk || texte.contains(doubleEspace) || fin < 1 || texte.at(fin - 1) == QLatin1Char(' ') ||
            texte.startsWith(QLatin1Char(' ')))
            FAIL() << montant << ": " << texte.toStdString();
    }
}

} // namespace
