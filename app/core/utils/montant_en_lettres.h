#pragma once

#include <QString>

#include <array>
#include <cstddef>

namespace korvane {

// A whole amount of francs CFA in French words, always ending with one space and "franc CFA"
// (0 and 1) or "francs CFA". Pure: no state, no locale, no failure.
class MontantEnLettres {
public:
    MontantEnLettres() = delete;

    static QString convertir(qint64 montant);

private:
    // The words as they are built: on the stack, since the longest text has about 200 letters.
    struct Texte {
        char data[320];
        std::size_t size = 0;
        void operator+=(const char* mot) {
            while (*mot)
                data[size++] = *mot++;
        }
        void operator+=(char c) { data[size++] = c; }
        bool empty() const { return size == 0; }
        char back() const { return data[size - 1]; }
    };

    // n >= 1, appended to `out` without currency words.
    static void _convertirEntier(quint64 n, Texte& out);
    // 1 to 999.
    static void _convertirSousMille(unsigned n, Texte& out);
    // 1 to 99, one hyphenated group.
    static void _convertirSousCent(unsigned n, Texte& out);

    static const std::array<const char*, 20> kUnites;
    // Indexed by the tens digit; 0, 1, 7 and 9 have no entry of their own.
    static const std::array<const char*, 10> kDizaines;
};

} // namespace korvane
