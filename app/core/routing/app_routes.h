/*
 * Gathers the application's page addresses in one type: fixed pages are string constants, and
 * pages about one record get their address from a static builder that takes the record's id.
 * Nothing here keeps state or checks that the router knows an address, so a new or changed path
 * must also match the route registered for it. PlaceholderPage, for one, sends its home button to
 * `dashboard`.
 */
#pragma once

#include <QString>

namespace korvane {

// The application's addresses. Pages navigate with these instead of spelling paths out; the
// builders percent-encode the id as one path segment, and the router hands the page the id
// decoded, so an id holding "/" or "?" comes back unchanged.
class AppRoutes {
public:
    // An inline static member has a single definition shared by the source files that include this
    // header, so a new constant needs no matching line in a .cpp file.
    static inline const QString splash = QStringLiteral("/");
    static inline const QString login = QStringLiteral("/login");
    static inline const QString dashboard = QStringLiteral("/dashboard");
    static inline const QString parametres = QStringLiteral("/parametres");
    static inline const QString utilisateurs = QStringLiteral("/utilisateurs");
    static inline const QString inscriptions = QStringLiteral("/inscriptions");
    // A nested path is spelled in full, not built from its parent: changing `inscriptions` would
    // leave this one as it was, so renaming a section means editing its entries one by one.
    static inline const QString inscriptionsCreer = QStringLiteral("/inscriptions/creer");
    static inline const QString classes = QStringLiteral("/classes");
    static inline const QString classesCreer = QStringLiteral("/classes/creer");
    static inline const QString frais = QStringLiteral("/frais");
    static inline const QString fraisEncaissement = QStringLiteral("/frais/encaissement");
    static inline const QString fraisJournal = QStringLiteral("/frais/journal");
    static inline const QString fraisStatistiques = QStringLiteral("/frais/statistiques");
    static inline const QString fraisGrilles = QStringLiteral("/frais/grilles");
    static inline const QString fraisGrillesCreer = QStringLiteral("/frais/grilles/creer");
    static inline const QString caisse = QStringLiteral("/caisse");
    static inline const QString bulletins = QStringLiteral("/bulletins");
    static inline const QString bulletinsMatieres = QStringLiteral("/bulletins/matieres");
    static inline const QString bulletinsPeriodes = QStringLiteral("/bulletins/periodes");
    static inline const QString bulletinsRelevesModules = QStringLiteral("/bulletins/releves-modules");
    static inline const QString bulletinsSaisieNotes = QStringLiteral("/bulletins/saisie-notes");
    static inline const QString bulletinsConsultation = QStringLiteral("/bulletins/consultation");
    static inline const QString communication = QStringLiteral("/communication");
    // The middle segment has no constant of its own: "/communication/whatsapp" appears only inside
    // this address and the next.
    static inline const QString communicationWhatsAppAccords = QStringLiteral("/communication/whatsapp/accords");
    static inline const QString communicationWhatsAppRecus = QStringLiteral("/communication/whatsapp/recus");
    static inline const QString annonces = QStringLiteral("/annonces");
    static inline const QString certificats = QStringLiteral("/certificats");
    static inline const QString examens = QStringLiteral("/examens");
    static inline const QString vacataires = QStringLiteral("/vacataires");
    static inline const QString vacatairesEtat = QStringLiteral("/vacataires/etat");
    static inline const QString paie = QStringLiteral("/paie");
    static inline const QString lmd = QStringLiteral("/lmd");
    static inline const QString etablissements = QStringLiteral("/etablissements");
    static inline const QString anneesAcademiques = QStringLiteral("/annees-academiques");
    // A separate address from `fraisGrilles` ("/frais/grilles"); the two cannot stand in for each
    // other.
    static inline const QString grillesTarifaires = QStringLiteral("/grilles-tarifaires");

    // Pass the raw id to these builders. An id already encoded as "a%2Fb" would have its "%"
    // encoded again, giving "a%252Fb", and the page would receive "a%2Fb" instead of "a/b".
    static QString classeDetail(const QString& id);
    static QString classeModifier(const QString& id);
    static QString classeAffectation(const QString& id);
    static QString inscriptionsDetail(const QString& id);
    static QString inscriptionsModifier(const QString& id);
    static QString fraisDossier(const QString& id);
    // The grades of one LMD enrolment.
    static QString lmdInscriptionNotes(const QString& inscriptionId);
    // The programme page, its code (the title) in the query.
    static QString lmdProgramme(const QString& id, const QString& code);
    static QString fraisGrilleModifier(const QString& id);
};

} // namespace korvane
