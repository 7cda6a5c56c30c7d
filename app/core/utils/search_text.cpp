/*
 * Matches rows against search words inside SQLite, ignoring case and accents.
 * registerSearchFunctions binds hasWords to a connection; hasWords splits the words, keeps them
 * with the statement where SQLite allows, and foundIn looks for each one as a substring of the
 * row's folded texts. Only the texts are folded here: the words must already have gone through
 * foldForSearch, or a capital or an accent in them finds nothing.
 */
#include "core/utils/search_text.h"

#include "framework/sql/sql_exception.h"

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

namespace korvane {

QString foldForSearch(QStringView text) {
    QString folded;
    folded.reserve(text.size());
    bool ascii = true;
    for (const QChar ch : text) {
        if (ch.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        for (const QChar ch : text)
            folded += ch.toLower();
        return folded;
    }
    // Compatibility decomposition splits "ï" into "i" and a combining mark, so dropping the marks
    // leaves the bare letter: "Maïga" becomes "Maiga", then "maiga".
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_KD);
    for (const QChar ch : decomposed) {
        switch (ch.category()) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
            continue;
        default:
            folded += ch;
        }
    }
    return folded.toCaseFolded();
}

namespace {

using Words = std::vector<std::string>;

void dropWords(void* words) {
    delete static_cast<Words*>(words);
}

// Appends the folded form of a UTF-8 text; ASCII, the common case, is lowered byte by byte.
void appendFolded(std::string& out, const unsigned char* text, int bytes) {
    bool ascii = true;
    for (int i = 0; i < bytes; ++i) {
        if (text[i] >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        for (int i = 0; i < bytes; ++i) {
            const unsigned char c = text[i];
            out += char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        }
        return;
    }
    out += foldForSearch(QString::fromUtf8(reinterpret_cast<const char*>(text), bytes)).toStdString();
}

Words splitWords(sqlite3_value* value) {
    Words words;
    // The text is asked for before its byte count, since reading it may convert the value and
    // change its length. A NULL gives no words, hence a match on every row.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    const std::string all = text ? std::string(text, std::size_t(sqlite3_value_bytes(value))) : std::string();
    std::size_t start = 0;
    while (start < all.size()) {
        // Without a further space, find gives npos; min brings it back to the end of the text, so
        // the last word is kept and the loop ends. Repeated spaces give empty pieces, which are
        // skipped.
        const std::size_t end = std::min(all.find(' ', start), all.size());
        if (end > start)
            words.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

bool foundIn(const Words& words, int argc, sqlite3_value** argv) {
    if (words.empty())
        return true;
    thread_local std::string haystack;
    haystack.clear();
    for (int i = 1; i < argc; ++i) {
        const unsigned char* text = sqlite3_value_text(argv[i]);
        if (!text)
            continue;
        // The space stops a word from matching across two texts: "ab" and "cd" give " ab cd",
        // where "bc" is not found.
        haystack += ' ';
        appendFolded(haystack, text, sqlite3_value_bytes(argv[i]));
    }
    for (const std::string& word : words) {
        if (haystack.find(word) == std::string::npos)
            return false;
    }
    return true;
}

void hasWords(sqlite3_context* context, int argc, sqlite3_value** argv) {
    if (argc < 1) {
        sqlite3_result_error(context, "korvane_has_words: mots manquants", -1);
        return;
    }
    // The words are the same for every row of a statement: split once and kept with it.
    if (const auto* kept = static_cast<const Words*>(sqlite3_get_auxdata(context, 0))) {
        sqlite3_result_int(context, foundIn(*kept, argc, argv) ? 1 : 0);
        return;
    }
    auto* words = new Words(splitWords(argv[0]));
    sqlite3_result_int(context, foundIn(*words, argc, argv) ? 1 : 0);
    // Comes last because SQLite may call dropWords before this call even returns; words must not
    // be read after it.
    sqlite3_set_auxdata(context, 0, words, dropWords);
}

} // namespace

void registerSearchFunctions(sqlite3* db) {
    const int rc = sqlite3_create_function_v2(db, "korvane_has_words", -1,
                                              SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                              hasWords, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw sql::SqlException(sql::SqlException::Kind::Sqlite,
                                QStringLiteral("Fonction de recherche non installée : ") +
                                    QString::fromUtf8(sqlite3_errstr(rc)));
}

} // namespace korvane
