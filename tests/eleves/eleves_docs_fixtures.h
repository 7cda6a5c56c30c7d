/*
 * Builds students, parents and classes with fixed details, and reads finished documents back as
 * text for tests to search. A test derives from the fixture, which holds the clock at a chosen day
 * and clears the shared establishment header, then turns the laid-out document into a PdfReader
 * and looks for words on one page or on all of them. The header is process-wide state: the fixture
 * takes it away on construction and puts it back on destruction.
 */
#pragma once

// Students, classes and a fixed day for the student documents, and the documents read back.

#include "core/pdf/en_tete_etablissement.h"
#include "core/school_register/classe.h"
#include "core/school_register/eleve.h"
#include "framework/async/clock.h"
#include "framework/pdf/laid_out_document.h"
#include "support/pdf_reader.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace korvane::test {

inline ParentEleve parentDe(const QString& id, const QString& telephone, bool principal = false,
                            LienParente lien = LienParente::pere) {
    ParentEleve p;
    p.id = id;
    p.nom = QStringLiteral("Diallo");
    p.prenoms = QStringLiteral("Moussa");
    p.lien = lien;
    p.telephone = telephone;
    p.estPrincipal = principal;
    return p;
}

inline Eleve eleveDoc(const QString& nom, const QString& prenoms, Sexe sexe = Sexe::masculin,
                      std::optional<QString> classeId = std::nullopt, const QString& matricule = {}) {
    // The counter is shared by every test of the process, so ids never repeat but depend on the
    // calls made before. The first call gives eleve_1 and 24-0001; a call with its own matricule
    // still uses up a number.
    static int suivant = 0;
    Eleve e;
    e.id = QStringLiteral("eleve_%1").arg(++suivant);
    e.matricule = matricule.isEmpty() ? QStringLiteral("24-%1").arg(suivant, 4, 10, QLatin1Char('0')) : matricule;
    e.nom = nom;
    e.prenoms = prenoms;
    e.sexe = sexe;
    e.dateNaissance = QDateTime(QDate(2012, 1, 5), QTime(0, 0));
    e.lieuNaissance = QStringLiteral("Niamey");
    e.nationalite = QStringLiteral("Nigérienne");
    e.classeId = std::move(classeId);
    e.dateInscription = QDateTime(QDate(2023, 9, 15), QTime(8, 0));
    return e;
}

inline Classe classeDoc(const QString& id, const QString& nom, NiveauScolaire niveau,
                        std::optional<FiliereClasse> filiere = std::nullopt) {
    Classe c;
    c.id = id;
    c.nom = nom;
    c.niveau = niveau;
    c.filiere = filiere;
    c.anneeAcademique = QStringLiteral("2025-2026");
    c.etablissementId = QStringLiteral("etab_1");
    c.effectifMax = 40;
    return c;
}

inline PdfReader relire(const pdf::LaidOutDocument& document) {
    return PdfReader(document.toPdf());
}

// The page's text as one line, runs of white space made one plain space.
inline QString texteAplati(const PdfReader& pdf, int page) {
    QString t = pdf.text(page);
    t.replace(QChar(0x00A0), QLatin1Char(' ')).replace(QChar(0x202F), QLatin1Char(' '));
    return t.simplified();
}

// The space after each page keeps the last word of one from running into the first word of the
// next.
inline QString toutLeTexte(const PdfReader& pdf) {
    QString t;
    for (int i = 0; i < pdf.pageCount(); ++i)
        t += texteAplati(pdf, i) + QLatin1Char(' ');
    return t;
}

inline int occurrences(const PdfReader& pdf, const QString& mot) {
    int n = 0;
    for (int i = 0; i < pdf.pageCount(); ++i)
        n += int(pdf.find(i, mot).size());
    return n;
}

// A fixed day of printing (10:00 local time) and no loaded establishment header.
class DocumentsEleves : public ::testing::Test {
protected:
    explicit DocumentsEleves(QDate jour = QDate(2026, 1, 5))
        : clock(QDateTime(jour, QTime(10, 0)).toUTC()) {}
    ~DocumentsEleves() override { EnTeteEtablissement::courant = avant; }

    void imprimeLe(QDate jour) { clock.set(QDateTime(jour, QTime(10, 0)).toUTC()); }

    // Declared before useClock, which is built from it: members are built in this order and
    // destroyed in reverse.
    async::FixedClock clock;
    async::ScopedClock useClock{clock};
    // Saves the current header and empties it in one step; the destructor restores it, so a header
    // set by one test does not reach the next.
    std::optional<EnTeteEtablissement> avant = std::exchange(EnTeteEtablissement::courant, std::nullopt);
    const QString etablissement = QStringLiteral("Lycée de la Paix");
};

} // namespace korvane::test
