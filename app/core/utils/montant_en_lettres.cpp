/*
 * Writes an amount from left to right into one stack buffer, peeling off billions, millions and
 * thousands, then the last three digits. Each quotient goes back through _convertirEntier, so 3
 * 002 000 gives "trois millions", then "deux mille". Zero is answered apart: the helpers expect at
 * least 1 and never read the "zéro" entry, whose accent the final Latin-1 conversion would garble.
 */
#include "core/utils/montant_en_lettres.h"

namespace korvane {

// Every word but "zéro" is ASCII, so the text is built in bytes and converted once.
const std::array<const char*, 20> MontantEnLettres::kUnites{
    "zéro", "un",   "deux",  "trois",  "quatre",   "cinq",   "six",   "sept",     "huit",     "neuf",
    "dix",  "onze", "douze", "treize", "quatorze", "quinze", "seize", "dix-sept", "dix-huit", "dix-neuf"};

const std::array<const char*, 10> MontantEnLettres::kDizaines{
    "", "", "vingt", "trente", "quarante", "cinquante", "soixante", "", "quatre-vingt", ""};

namespace {

// Adds no space at the start of the text or after "moins ", which brings its own.
template <typename T> void separer(T& out) {
    if (!out.empty() && out.back() != ' ')
        out += ' ';
}

} // namespace

QString MontantEnLettres::convertir(qint64 montant) {
    if (montant == 0)
        return QStringLiteral("zéro franc CFA");
    Texte out;
    // The magnitude is taken unsigned so that the most negative amount has one too.
    quint64 n = static_cast<quint64>(montant);
    if (montant < 0) {
        out += "moins ";
        n = 0 - n;
    }
    _convertirEntier(n, out);
    // n is now the magnitude, so -1 also takes the singular.
    out += n == 1 ? " franc CFA" : " francs CFA";
    // The size is passed because the buffer has no terminating zero.
    return QString::fromLatin1(out.data, static_cast<qsizetype>(out.size));
}

void MontantEnLettres::_convertirEntier(quint64 n, Texte& out) {
    constexpr quint64 milliard = 1'000'000'000;
    constexpr quint64 million = 1'000'000;
    if (n >= milliard) {
        // For the largest amounts q itself exceeds a billion, and the recursion then writes
        // "milliards" twice.
        const quint64 q = n / milliard;
        n %= milliard;
        separer(out);
        if (q == 1) {
            out += "un milliard";
        } else {
            _convertirEntier(q, out);
            out += " milliards";
        }
    }
    if (n >= million) {
        const quint64 q = n / million;
        n %= million;
        separer(out);
        if (q == 1) {
            out += "un million";
        } else {
            _convertirEntier(q, out);
            out += " millions";
        }
    }
    if (n >= 1000) {
        const quint64 q = n / 1000;
        n %= 1000;
        separer(out);
        // A single thousand is "mille" alone, without the "un" of "un million".
        if (q == 1) {
            out += "mille";
        } else {
            _convertirEntier(q, out);
            out += " mille";
        }
    }
    if (n > 0) {
        separer(out);
        _convertirSousMille(static_cast<unsigned>(n), out);
    }
}

void MontantEnLettres::_convertirSousMille(unsigned n, Texte& out) {
    if (n >= 100) {
        const unsigned h = n / 100;
        n %= 100;
        if (h == 1) {
            out += "cent";
        } else {
            out += kUnites[h];
            // 200 gives "deux cents", but 203 gives "deux cent trois".
            out += n == 0 ? " cents" : " cent";
        }
        if (n > 0)
            out += ' ';
    }
    if (n > 0)
        _convertirSousCent(n, out);
}

void MontantEnLettres::_convertirSousCent(unsigned n, Texte& out) {
    if (n < 20) {
        out += kUnites[n];
        return;
    }
    const unsigned t = n / 10;
    const unsigned u = n % 10;
    if (t == 7) {
        // The seventies count on from sixty with the words for 10 to 19: 75 is "soixante-" and
        // kUnites[15], "quinze". 71 is written whole because of its "et".
        out += u == 1 ? "soixante-et-onze" : "soixante-";
        if (u != 1)
            out += kUnites[u + 10];
    } else if (t == 9) {
        // Same scheme on eighty, without "et": 91 gives "quatre-vingt-onze".
        out += "quatre-vingt-";
        out += kUnites[u + 10];
    } else if (t == 8 && u == 0) {
        // Only 80 itself takes the "s"; 81 to 89 end in the last branch, as "quatre-vingt-un".
        out += "quatre-vingts";
    } else if (u == 1 && t <= 6) {
        // 21, 31, 41, 51 and 61 take "-et-un".
        out += kDizaines[t];
        out += "-et-un";
    } else if (u == 0) {
        out += kDizaines[t];
    } else {
        out += kDizaines[t];
        out += '-';
        out += kUnites[u];
    }
}

} // namespace korvane
