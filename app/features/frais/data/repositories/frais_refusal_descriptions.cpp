#include "features/frais/data/repositories/frais_refusal_descriptions.h"

#include "core/database/tables/classes_table.h"
#include "core/database/tables/grilles_tables.h"
#include "core/database/tables/paiements_tables.h"
#include "core/utils/montant.h"
#include "framework/json/json_reading.h"

#include <QStringList>

namespace korvane {

namespace {

QString nomClasse(sql::Connection& c, const QString& classeId) {
    if (classeId.isEmpty())
        return {};
    const auto classe = c.selectSingle<ClassesTable>(sql::eq(QStringLiteral("id"), classeId));
    return classe ? classe->nom() : QString();
}

} // namespace

QString decrirePaiementRefuse(sql::Connection& c, const RefusedChange& change) {
    QString numero = payloadText(change, "numeroRecu");
    QString eleveId = payloadText(change, "eleveId");
    std::optional<qint64> montant = change.payload.is_object() && change.payload.contains("montantTotal")
                                        ? json::lenientInt64(change.payload["montantTotal"])
                                        : std::nullopt;
    // A status change carries neither: the payment stays in the store.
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
    if (!change.isCreation() && statut == QLatin1String("annule"))
        quoi = QStringLiteral("Annulation du paiement");
    else if (!change.isCreation() && statut == QLatin1String("valide"))
        quoi = QStringLiteral("Validation du paiement");
    QStringList parts{quoi + QLatin1Char(' ') + (numero.isEmpty() ? change.entityId : numero)};
    const QString eleve = storedStudentName(c, eleveId);
    if (!eleve.isEmpty())
        parts << eleve;
    if (montant)
        parts << Montant(*montant).text();
    return parts.join(QStringLiteral(" — "));
}

QString decrireGrilleRefusee(sql::Connection& c, const RefusedChange& change) {
    QString classeId = payloadText(change, "classeId");
    if (classeId.isEmpty())
        if (const auto grille =
                c.selectSingle<GrillesTarifairesTable>(sql::eq(QStringLiteral("id"), change.entityId)))
            classeId = grille->classeId();
    const QString classe = nomClasse(c, classeId);
    return classe.isEmpty() ? QStringLiteral("Grille tarifaire ") + change.entityId
                            : QStringLiteral("Grille tarifaire de la classe ") + classe;
}

QString decrireGenerationRefusee(sql::Connection& c, const RefusedChange& change) {
    const QString classe = nomClasse(c, payloadText(change, "classeId"));
    if (!classe.isEmpty())
        return QStringLiteral("Échéances des élèves de la classe ") + classe;
    QStringList eleves;
    if (change.payload.is_object() && change.payload.contains("eleveIds") &&
        change.payload["eleveIds"].is_array())
        for (const auto& id : change.payload["eleveIds"])
            if (id.is_string()) {
                const QString nom = storedStudentName(c, QString::fromStdString(id.get<std::string>()));
                if (!nom.isEmpty())
                    eleves << nom;
            }
    return eleves.isEmpty() ? QStringLiteral("Échéances des élèves")
                            : QStringLiteral("Échéances de ") + eleves.join(QStringLiteral(", "));
}

} // namespace korvane
