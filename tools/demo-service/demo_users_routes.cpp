// The accounts of the network: listing, creating, changing them and making new passwords, for
// the super administrator and, within their own establishment, its head.

#include "demo-service/demo_access.h"
#include "demo-service/demo_router.h"
#include "demo-service/demo_school.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>

namespace korvane::demo {

namespace users_routes {

// The spellings roleOf accepts, compared exactly; a role missing here can be neither given at
// creation nor set by a change.
const QStringList roles = {QStringLiteral("super_admin"), QStringLiteral("ministre"),
                           QStringLiteral("inspecteur"),  QStringLiteral("directeur_etablissement"),
                           QStringLiteral("censeur"),     QStringLiteral("surveillant_general"),
                           QStringLiteral("enseignant"),  QStringLiteral("comptable"),
                           QStringLiteral("caissier"),    QStringLiteral("parent")};
// Roles above establishments: only the super administrator gives them.
const QStringList networkRoles = {QStringLiteral("super_admin"), QStringLiteral("ministre"),
                                  QStringLiteral("inspecteur")};

bool isSuperAdmin(const DemoUser& user) {
    return user.role == QLatin1String("super_admin");
}
// The establishment must be there and not empty: administers compares two optionals, and two
// absent ones are equal, so a head without a school would otherwise match accounts that have none.
bool isHead(const DemoUser& user) {
    return user.role == QLatin1String("directeur_etablissement") && user.etablissementId &&
           !user.etablissementId->isEmpty();
}

bool administers(const DemoUser& caller, const DemoUser& account) {
    return isSuperAdmin(caller) || (isHead(caller) && account.etablissementId == caller.etablissementId);
}

DemoReply refusedRole() {
    return DemoReply::forbidden(
        QStringLiteral("Gestion des comptes réservée au super administrateur et au chef d'établissement."));
}

// Ten characters without look-alikes (0/O, 1/l/I), drawn from the system's generator.
QString newPassword() {
    // 23 lower-case letters, 24 capitals and 8 digits make 55 characters; bounded draws an index
    // from 0 to 54.
    static const QString alphabet = QStringLiteral("abcdefghjkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    QString password;
    for (int i = 0; i < 10; ++i)
        password += alphabet.at(int(QRandomGenerator::system()->bounded(alphabet.size())));
    return password;
}

// The role of a body when it is known; an absent role keeps `current`.
std::optional<QString> roleOf(const Json& body, const QString& current) {
    const auto it = body.find("role");
    if (it == body.end() || it->is_null())
        return current;
    // A value that yields no text becomes an empty string, which is in no list, so it is refused
    // instead of falling back to `current`.
    const QString role = textOf(body, "role").value_or(QString()).trimmed();
    if (!roles.contains(role))
        return std::nullopt;
    return role;
}

// A head gets the accounts of their own school by the same test that accountOf applies to a single
// account, so what is listed can also be opened.
DemoReply lister(DemoCall& call) {
    if (!isSuperAdmin(*call.caller) && !isHead(*call.caller))
        return refusedRole();
    Json list = Json::array();
    for (const DemoUser& user : call.school.users())
        if (administers(*call.caller, user))
            list.push_back(user.toJson());
    return DemoReply::ok(std::move(list));
}

// Checks run from the caller to the body, the fields, the role's level, the address and the
// establishment; the account is added only after the last of them, so a refusal leaves nothing
// behind.
DemoReply creer(DemoCall& call) {
    if (!isSuperAdmin(*call.caller) && !isHead(*call.caller))
        return refusedRole();
    const auto body = call.request.json();
    if (!body || !body->is_object())
        return DemoReply::validation(QStringLiteral("Corps de la requête invalide."));
    // Faults are gathered by field, so one answer names them together.
    Json details = Json::object();
    // Lower-cased before the search for a duplicate and before storing, so two spellings of one
    // address that differ in capitals count as the same.
    const QString email = nonBlank(*body, "email").value_or(QString()).toLower();
    static const QRegularExpression emailForm(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    if (!emailForm.match(email).hasMatch())
        details["email"] = Json::array({"Adresse e-mail invalide."});
    for (const char* key : {"nom", "prenom"})
        if (!nonBlank(*body, key))
            details[key] = Json::array({"Champ requis."});
    const auto role = roleOf(*body, QStringLiteral("enseignant"));
    if (!role)
        details["role"] = Json::array({"Rôle inconnu."});
    if (!details.empty())
        return DemoReply::validation(QStringLiteral("Données invalides."), std::move(details));
    if (!isSuperAdmin(*call.caller) && networkRoles.contains(*role))
        return DemoReply::forbidden(QStringLiteral("Ce rôle est attribué par le super administrateur."));
    if (call.school.findUserByEmail(email))
        return DemoReply::error(409, "CONFLICT",
                                QStringLiteral("Un compte utilise déjà l'adresse %1.").arg(email));

    std::optional<QString> etablissementId;
    if (isSuperAdmin(*call.caller)) {
        // A super administrator may leave the establishment out, which gives an account without
        // one; an id that is given must exist.
        etablissementId = nonBlank(*body, "etablissementId");
        if (etablissementId && !call.school.findRecord(QStringLiteral("etablissements"), *etablissementId))
            return DemoReply::validation(QStringLiteral("Établissement inconnu."),
                                         {{"etablissementId", Json::array({"Établissement inconnu."})}});
    } else {
        etablissementId = call.caller->etablissementId; // a head's accounts are their school's
    }

    DemoUser user;
    user.id = QStringLiteral("usr_") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(12);
    user.email = email;
    // These dereferences rest on the details check above, which has already turned away a blank
    // name or an unknown role.
    user.nom = *nonBlank(*body, "nom");
    user.prenom = *nonBlank(*body, "prenom");
    user.role = *role;
    user.etablissementId = etablissementId;
    user.telephone = nonBlank(*body, "telephone");
    const QString password = newPassword();
    user.setPassword(password);
    // The new password goes out in this answer; afterwards reinitialiser can only draw another
    // one.
    Json answer = call.school.addUser(std::move(user)).toJson();
    answer["motDePasseInitial"] = utf8(password);
    return {201, std::move(answer)};
}

// Returns the account to work on, or null with `refusal` filled in. An account outside the
// caller's reach gets the same not-found answer as an unknown id, so its existence is not
// revealed.
DemoUser* accountOf(DemoCall& call, DemoReply& refusal) {
    if (!isSuperAdmin(*call.caller) && !isHead(*call.caller)) {
        refusal = refusedRole();
        return nullptr;
    }
    DemoUser* user = call.school.findUserById(call.param(QStringLiteral("id")));
    if (!user || !administers(*call.caller, *user)) {
        refusal = DemoReply::notFound(QStringLiteral("Utilisateur introuvable."));
        return nullptr;
    }
    return user;
}

// A partial change made directly on the stored account. The fields are written only once every
// check has passed, so a refused request leaves the account as it was.
DemoReply modifier(DemoCall& call) {
    DemoReply refusal;
    DemoUser* user = accountOf(call, refusal);
    if (!user)
        return refusal;
    const auto body = call.request.json();
    if (!body || !body->is_object())
        return DemoReply::validation(QStringLiteral("Corps de la requête invalide."));
    Json details = Json::object();
    // An absent name keeps its value; one that is present but blank is an error.
    for (const char* key : {"nom", "prenom"})
        if (body->contains(key) && !nonBlank(*body, key))
            details[key] = Json::array({"Champ requis."});
    const auto role = roleOf(*body, user->role);
    if (!role)
        details["role"] = Json::array({"Rôle inconnu."});
    const auto actif = body->find("actif");
    // Null is accepted and means no change, like an absent key.
    if (actif != body->end() && !actif->is_boolean() && !actif->is_null())
        details["actif"] = Json::array({"Booléen attendu."});
    if (!details.empty())
        return DemoReply::validation(QStringLiteral("Données invalides."), std::move(details));
    // Only a move to a network role is refused: a form that sends the account's present role back
    // unchanged still passes.
    if (!isSuperAdmin(*call.caller) && *role != user->role && networkRoles.contains(*role))
        return DemoReply::forbidden(QStringLiteral("Ce rôle est attribué par le super administrateur."));

    // The e-mail address never changes here.
    if (const auto nom = nonBlank(*body, "nom"))
        user->nom = *nom;
    if (const auto prenom = nonBlank(*body, "prenom"))
        user->prenom = *prenom;
    // Unlike the names, a telephone sent blank is cleared; only an absent key keeps the old one.
    if (body->contains("telephone"))
        user->telephone = nonBlank(*body, "telephone");
    user->role = *role;
    if (actif != body->end() && actif->is_boolean())
        user->actif = actif->get<bool>();
    return DemoReply::ok(user->toJson());
}

DemoReply reinitialiser(DemoCall& call) {
    DemoReply refusal;
    DemoUser* user = accountOf(call, refusal);
    if (!user)
        return refusal;
    const QString password = newPassword();
    user->setPassword(password);
    return DemoReply::ok({{"id", utf8(user->id)}, {"motDePasseInitial", utf8(password)}});
}

} // namespace users_routes

// The router asks only for a signed-in caller, whom the handlers dereference without a test; which
// role may act, and on which account, is settled in the handlers.
void addUsersRoutes(DemoRouter& router) {
    using namespace users_routes;
    using A = DemoRouter::Access;
    router.add(QStringLiteral("GET"), QStringLiteral("/users"), A::SignedIn, lister);
    router.add(QStringLiteral("POST"), QStringLiteral("/users"), A::SignedIn, creer);
    router.add(QStringLiteral("PUT"), QStringLiteral("/users/{id}"), A::SignedIn, modifier);
    router.add(QStringLiteral("POST"), QStringLiteral("/users/{id}/reset-password"), A::SignedIn,
               reinitialiser);
}

} // namespace korvane::demo
