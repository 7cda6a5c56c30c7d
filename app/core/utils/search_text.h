#pragma once

#include <QString>
#include <QStringView>

struct sqlite3;

namespace korvane {

// A name as searches compare it: case folded, accents and other marks removed after Unicode
// decomposition ("Maïga" and "MAIGA" both give "maiga").
QString foldForSearch(QStringView text);

// Installs on a connection the SQL function korvane_has_words(words, text...): 1 when every word
// of `words` (folded text, words separated by spaces) occurs in the folded texts joined by
// spaces, in any order; 0 otherwise. An empty `words` matches every row.
void registerSearchFunctions(sqlite3* db);

} // namespace korvane
