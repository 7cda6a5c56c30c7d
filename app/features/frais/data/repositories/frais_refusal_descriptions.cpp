/*
 * Builds the French phrase that tells a user which fee change was refused. Payments and schedules
 * are described from the change first, and the local store fills only what is missing; an
 * instalment generation looks up just the names behind the ids in its payload. A detail found
 * nowhere is left out, so a phrase always comes back, if only a general one.
 */
#include "features/frais/data/repositories/frais_refusal_descriptions.h"

#include "core/database/tables/classes_table.h"
#include "core/database/tables/grilles_tables.h"
#include "core/database/tables/paiements_tables.h"
#include "core/utils/montant.h"
#include "framework/json/json_reading.h"

#include <QStringList>

namespace korvane {

namespace {

// An empty id and a class absent from the store both give an empty name, which callers take as a
// cue to leave the class out.
QString nomClasse(sql::Connection& c, const QString& classeId) {
    if (classeId.isEmpty())
        return {};
    const auto classe = c.selectSingle<ClassesTable>(sql::eq(QStringLiteral("id"), classeId));
    return classe ? classe->nom() : QString();
}

} // namespace

// "Validation du paiement PROV-… — Awa DIALLO — 15 000 FCFA": a status change carries none of
// these, its before does, and so does the store while it holds the payment. A payment the store
// holds under another number than the change's (the service's, given since) goes by the one the
// journal shows, with the one its receipt was printed with.
QString decrirePaiementRefuse(sql::Connection& c, const RefusedChange& change) {
    QString numero = changeText(change, "numeroRecu");
    QString eleveId = changeText(change, "eleveId");
    // Both numbers must be present and differ: stored "R-12" against "PROV-7" in the change gives
    // "R-12 (reçu imprimé PROV-7)". With none in the change, the stored number is filled in
    // further down, without the suffix.
    if (const auto tenu = c.selectSingle<PaiementsTable>(sql::eq(QStringLiteral("id"), change.entityId));
        tenu && !tenu->numeroRecu().isEmpty() && !numero.isEmpty() && tenu->numeroRecu() != numero)
        numero = tenu->numeroRecu() + QStringLiteral(" (reçu imprimé ") + numero + QLatin1Char(')');
    // The key is checked before indexing because operator[] on a const JSON object is undefined
    // for a missing key.
    const auto montantPorte = [](const nlohmann::ordered_json& champs) -> std::optional<qint64> {
        if (!champs.is_object() || !champs.contains("montantTotal"))
            return std::nullopt;
        return json::lenientInt64(champs["montantTotal"]);
    };
    std::optional<qint64> montant = montantPorte(change.payload);
    if (!montant && change.before)
        montant = montantPorte(*change.before);
    // The optional itself is tested, so an amount of 0 counts as known and is neither looked up
    // again nor dropped from the text.
    if (numero.isEmpty() || eleveId.isEmpty() || !montant) {
        if (const auto paiement =
                c.selectSingle<PaiementsTable>(sql::eq(QStringLiteral("id"), change.entityId))) {
            if (numero.isEmpty())
                numero = paiement->numeroRecu();
            if (eleveId.isEmpty())
                eleveId = paiement->eleveId();
            if (!montant)
                montant = paiement->montantTotal();
        }
    }
    const QString statut = payloadText(change, "statut");
    QString quoi = QStringLiteral("Paiement");
    // A payment created with status "valide" stays "Paiement": only a later change of status is
    // called a validation or a cancellation.
    if (!change.isCreation() && statut == QLatin1String("annule"))
        quoi = QStringLiteral("Annulation du paiement");
    else if (!change.isCreation() && statut == QLatin1String("valide"))
        quoi = QStringLiteral("Validation du paiement");
    // Only known parts enter the list, so a missing student or amount leaves no stray dash.
    QStringList parts{numero.isEmpty() ? quoi : quoi + QLatin1Char(' ') + numero};
    const QString eleve = storedStudentName(c, eleveId);
    if (!eleve.isEmpty())
        parts << eleve;
    if (montant)
        parts << Montant(*montant).text();
    return parts.join(QStringLiteral(" — "));
}

QString decrireGrilleRefusee(sql::Connection& c, const RefusedChange& change) {
    QString classeId = changeText(change, "classeId");
    QString annee = changeText(change, "anneeAcademique");
    // The stored schedule is read only when the class or the year is missing, and never replaces
    // what the change says.
    if (classeId.isEmpty() || annee.isEmpty())
        if (const auto grille =
                c.selectSingle<GrillesTarifairesTable>(sql::eq(QStringLiteral("id"), change.entityId))) {
            if (classeId.isEmpty())
                classeId = grille->classeId();
            if (annee.isEmpty())
                annee = grille->anneeAcademique();
        }
    const QString classe = nomClasse(c, classeId);
    QString nom = QStringLiteral("Grille tarifaire");
    if (!classe.isEmpty())
        nom += QStringLiteral(" de la classe ") + classe;
    if (!annee.isEmpty())
        nom += QLatin1Char(' ') + annee;
    return nom;
}

QString decrireGenerationRefusee(sql::Connection& c, const RefusedChange& change) {
    const QString classe = nomClasse(c, payloadText(change, "classeId"));
    // A class name found in the store settles the phrase, even when the payload also lists
    // students.
    if (!classe.isEmpty())
        return QStringLiteral("Échéances des élèves de la classe ") + classe;
    QStringList eleves;
    if (change.payload.is_object() && change.payload.contains("eleveIds") &&
        change.payload["eleveIds"].is_array())
        for (const auto& id : change.payload["eleveIds"])
            if (id.is_string()) {
                // Students the store cannot name are skipped: three ids with two known names list
                // two, and with none known the general wording is used.
                const QString nom = storedStudentName(c, QString::fromStdString(id.get<std::string>()));
                if (!nom.isEmpty())
                    eleves << nom;
            }
    return eleves.isEmpty() ? QStringLiteral("Échéances des élèves")
                            : QStringLiteral("Échéances de ") + eleves.join(QStringLiteral(", "));
}

} // namespace korvane
