#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace korvane {

// The academic-year label and the two date formats of the user interface.
class DateUtils {
public:
    // "2025-2026" from January to August 2026, "2026-2027" from September; read from the
    // process clock's local date.
    static QString anneeAcademiqueCourante();
    // "05/01/2026"; no date (or an invalid one) gives the empty text.
    static QString formatDate(const std::optional<QDateTime>& date);
    // "5 janvier 2026".
    static QString formatLongDate(const QDateTime& date);

    // The French texts of the staff, adjunct-teacher and communication screens and documents;
    // an invalid date gives the empty text.
    // "mars 2026"
    static QString moisAnnee(const QDate& date);
    // "05/03/2026"
    static QString jourMoisAnnee(const QDate& date);
    // "jeudi 5 mars 2026"
    static QString jourComplet(const QDate& date);
    // "01-mars-26"
    static QString dateAbregee(const QDate& date);
    // "5 mars 2026"
    static QString dateLongue(const QDate& date);
    // "05/03/2026 à 14:30"
    static QString dateHeure(const QDateTime& moment);
    // "05/03/2026 14:30:05"
    static QString horodatage(const QDateTime& moment);
};

} // namespace korvane
