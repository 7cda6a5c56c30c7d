/*
 * Decides which establishment's details head a printed document and turns them into text elements.
 * A header comes from JSON, or from `pour`, which picks between the shared `courant` and one
 * holding only the document's own name. The optional texts go through `rempli` when the lines are
 * built, so a blank value is left out just like an absent one. `lignesEnTete` puts the subtitle
 * first, then, if asked, the line joined by `ligneContacts`.
 */
#include "core/pdf/en_tete_etablissement.h"

#include "framework/json/json_reading.h"
#include "framework/pdf/box.h"
#include "framework/pdf/text.h"

namespace korvane {

std::optional<EnTeteEtablissement> EnTeteEtablissement::courant;

namespace {

// Present and not blank; then always used trimmed.
std::optional<QString> rempli(const std::optional<QString>& valeur) {
    if (!valeur)
        return std::nullopt;
    QString t = valeur->trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

QString normaliserEnTete(const QString& nom) {
    return nom.trimmed().toLower();
}

// Names built from a client-made establishment id ("etab_...") or plain generic names.
bool estGenerique(const QString& normalise) {
    // Expects the output of `normaliserEnTete`, as the patterns are lower case. "Établissement
    // ETAB_42" arrives as "établissement etab_42" and matches by its prefix, while "établissement
    // scolaire a" matches nothing because the first two tests compare the whole name.
    return normalise == QStringLiteral("établissement") ||
           normalise == QStringLiteral("établissement scolaire") ||
           normalise.startsWith(QStringLiteral("établissement etab_")) ||
           normalise.startsWith(QStringLiteral("etab_"));
}

EnTeteEtablissement nu(const QString& nom) {
    EnTeteEtablissement enTete;
    enTete.nom = nom;
    return enTete;
}

pdf::ElementPtr ligneEnTete(QString texte, const pdf::TextStyle& style, pdf::TextAlign align) {
    auto element = pdf::text(std::move(texte), style, {.align = align});
    if (align == pdf::TextAlign::Left)
        return element;
    return pdf::align(align == pdf::TextAlign::Center ? pdf::Alignment::TopCenter : pdf::Alignment::TopRight,
                      element);
}

} // namespace

EnTeteEtablissement EnTeteEtablissement::fromJson(const nlohmann::ordered_json& map) {
    json::object(map, "En-tête d'établissement");
    EnTeteEtablissement enTete;
    // A missing name becomes the empty text, which `buildPdfHeader` replaces with the name it was
    // given.
    enTete.nom = json::optionalText(map, "nom").value_or(QString());
    enTete.code = json::optionalText(map, "code");
    enTete.sousTitre = json::optionalText(map, "sousTitre");
    enTete.adresse = json::optionalText(map, "adresse");
    enTete.telephone = json::optionalText(map, "telephone");
    enTete.email = json::optionalText(map, "email");
    enTete.siteWeb = json::optionalText(map, "siteWeb");
    return enTete;
}

EnTeteEtablissement EnTeteEtablissement::pour(const QString& nom) {
    // With no current header, even an empty or generic name is kept as given, so the result's
    // `nom` can be empty.
    if (!courant)
        return nu(nom);
    if (nom.isEmpty())
        return *courant;
    const QString normalise = normaliserEnTete(nom);
    // Case and outer spaces don't count: " LYCÉE A " matches a current "Lycée A", and the current
    // header's own spelling is returned. Any other name falls through to `nu`, which keeps the
    // current establishment's contacts off another one's document.
    if (normaliserEnTete(courant->nom) == normalise || estGenerique(normalise))
        return *courant;
    return nu(nom);
}

std::optional<QString> EnTeteEtablissement::ligneContacts() const {
    QStringList parties;
    if (auto v = rempli(adresse))
        parties << *v;
    if (auto v = rempli(telephone))
        parties << QStringLiteral("Tél : ") + *v;
    if (auto v = rempli(email))
        parties << QStringLiteral("E-mail : ") + *v;
    if (auto v = rempli(siteWeb))
        parties << QStringLiteral("Site web : ") + *v;
    if (parties.isEmpty())
        return std::nullopt;
    // Joining only the filled parts leaves no stray separator: a telephone and a web site alone
    // give "Tél : …   -   Site web : …".
    return parties.join(QStringLiteral("   -   "));
}

std::vector<pdf::ElementPtr> lignesEnTete(const EnTeteEtablissement& enTete, LignesEnTeteOptions options) {
    std::vector<pdf::ElementPtr> lignes;
    if (auto sousTitre = rempli(enTete.sousTitre)) {
        pdf::TextStyle style;
        style.size = options.tailleSousTitre;
        style.bold = true;
        style.color = pdf::rgb(0xC62828);
        lignes.push_back(ligneEnTete(sousTitre->toUpper(), style, options.align));
    }
    if (options.contacts) {
        if (auto contacts = enTete.ligneContacts()) {
            pdf::TextStyle style;
            style.size = 7;
            style.color = pdf::rgb(0x616161);
            lignes.push_back(ligneEnTete(*contacts, style, options.align));
        }
    }
    return lignes;
}

} // namespace korvane
