// Communication: announcements with their read marks, SMS templates, manual sends, late-payment
// reminders and the message history of the caller's establishment.

#include "demo-service/demo_access.h"
#include "demo-service/demo_comptes.h"
#include "demo-service/demo_frais.h"
#include "demo-service/demo_router.h"
#include "demo-service/demo_school.h"

#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <map>

namespace korvane::demo {

namespace communication_routes {

// Holds two kinds of state: announcements are DemoAnnonce objects in the school's own list,
// changed in place, while templates, messages, SMS accounts and WhatsApp consents are JSON records
// replaced through putRecord. Announcements, manual sends and late-payment reminders all meet in
// mettreEnFile, which only adds a message to the queue; nothing here sends one. The history and
// the account figures are then worked out by reading that queue. Most handlers first settle which
// establishment the call is about, from the caller's account or, for a super administrator, from
// the request.
const QString collectionTemplates = QStringLiteral("smsTemplates");
const QString collectionMessages = QStringLiteral("smsMessages");
// Each code needs an entry in the table of modeleAuto, which looks it up with at() and would throw
// on an unknown one.
const char* const kCodesAuto[] = {"paiement_confirme", "absence_non_justifiee", "retard_signale", "retard_paiement"};

// Twelve characters of a UUID are eight hex digits, a hyphen and three more digits, so an id looks
// like "msg_1a2b3c4d-5e6".
QString newId(const char* prefix) {
    return QString::fromLatin1(prefix) + QUuid::createUuid().toString(QUuid::WithoutBraces).left(12);
}

// One fixed layout in UTC, such as 2025-10-06T09:00:00.000Z. Because it is uniform, comparing two
// of these strings as text also compares their times, which the sorts of historique and
// listerRecusWhatsApp depend on, as does the month prefix test of compteJson.
QString iso(const QDateTime& when) {
    return when.toUTC().toString(Qt::ISODateWithMs);
}

bool redige(const DemoUser& user) {
    return hasRole(user, {"super_admin", "directeur_etablissement", "censeur"});
}

bool litLHistorique(const DemoUser& user) {
    return hasRole(user, {"super_admin", "directeur_etablissement", "censeur", "comptable"});
}

// The caller's establishment; a super administrator names one ("etablissementId" in the query
// or the body), else works on the demonstration school.
QString etablissementDe(const DemoCall& call, const Json& corps = nullptr) {
    // For a super administrator the body wins over the query. For anyone else both are ignored and
    // the account's own establishment is used, so naming another school has no effect here.
    if (call.caller->role == QLatin1String("super_admin")) {
        if (auto id = textOf(corps, "etablissementId"))
            return *id;
        if (auto id = call.request.queryValue(QStringLiteral("etablissementId")))
            return *id;
        return DemoSchool::etablissementId;
    }
    return call.caller->etablissementId.value_or(QString());
}

// Something without an establishment is shared: every user passes the test. Otherwise the user's
// establishment must match, and a user who has none fails.
bool dansLEtablissement(const DemoUser& user, const std::optional<QString>& etablissementId) {
    return user.role == QLatin1String("super_admin") || !etablissementId || etablissementId == user.etablissementId;
}

Json listeTextes(const QStringList& textes) {
    Json liste = Json::array();
    for (const QString& t : textes)
        liste.push_back(utf8(t));
    return liste;
}

// Lenient reading: a missing key, a value that is not an array or a body that is not an object all
// give an empty list, and entries that are not strings are skipped.
QStringList textes(const Json& corps, const char* cle) {
    QStringList out;
    const auto it = corps.is_object() ? corps.find(cle) : corps.end();
    if (it != corps.end() && it->is_array())
        for (const Json& e : *it)
            if (e.is_string())
                out << QString::fromStdString(e.get<std::string>());
    return out;
}

// Counted afresh at each call from the accounts as they stand, so the figure moves when accounts
// are added or disabled.
int destinataires(const DemoSchool& school, const DemoAnnonce& a) {
    return int(std::count_if(school.users().begin(), school.users().end(),
                             [&](const DemoUser& u) { return u.actif && a.concerne(u); }));
}

// lecteur chooses between two views. With a reader, the object says whether that person has read
// it; with null, the staff view, it carries audience and read counts instead, and only once
// published.
Json annonceJson(const DemoSchool& school, const DemoAnnonce& a, const DemoUser* lecteur) {
    Json j = {{"id", utf8(a.id)},
              {"titre", utf8(a.titre)},
              {"contenu", utf8(a.contenu)},
              {"type", utf8(a.type)},
              {"statut", utf8(a.statut)},
              {"canaux", listeTextes(a.canaux)},
              {"auteurNom", textOrNull(a.auteurNom)},
              {"etablissementId", textOrNull(a.etablissementId)},
              {"publieeLe", a.estPubliee() ? Json(utf8(iso(a.datePublication))) : Json(nullptr)},
              {"createdAt", utf8(iso(a.createdAt))}};
    if (lecteur) {
        j["lu"] = a.luPar.count(lecteur->id) > 0;
    } else if (a.estPubliee()) {
        j["nbDestinataires"] = destinataires(school, a);
        // Counts the accounts that marked it as read, without looking at whether they are still
        // active.
        j["nbLus"] = a.luPar.size();
    }
    return j;
}

// Returns a pointer into the school's list, so a change made through it is a change to the stored
// announcement. An announcement of another establishment gives null, as an unknown id does.
DemoAnnonce* annonceDe(DemoCall& call) {
    const QString id = call.param(QStringLiteral("id"));
    for (DemoAnnonce& a : call.school.annonces())
        if (a.id == id && dansLEtablissement(*call.caller, a.etablissementId))
            return &a;
    return nullptr;
}

// The parents of the establishment's students, with their number.
std::vector<Json> parentsAvecNumero(DemoSchool& school, const QString& etablissementId) {
    // Returns copies, so publierAnnonce can queue messages while walking through the result.
    // Parents with no number or an empty one are left out.
    std::vector<Json> out;
    for (const DemoRecord& p : school.records(QStringLiteral("parents")))
        if (textOf(p.data, "etablissementId") == etablissementId && !textOf(p.data, "telephone").value_or("").isEmpty())
            out.push_back(p.data);
    return out;
}

// Sets the id and creation time itself, replacing any the caller put in. Status and channel are
// only filled when absent, so a plain message becomes a waiting SMS.
void mettreEnFile(DemoSchool& school, const QDateTime& now, Json message) {
    message["id"] = utf8(newId("msg_"));
    message["createdAt"] = utf8(iso(now));
    if (!message.contains("statut"))
        message["statut"] = "en_attente";
    if (!message.contains("canal"))
        message["canal"] = "sms";
    school.putRecord(collectionMessages, std::move(message), now);
}

// With {"montant": "15000"}, "{{montant}} FCFA" becomes "15000 FCFA". Only string values are used:
// sent as the number 15000, the placeholder would stay in the text. A placeholder with no matching
// variable also stays.
QString remplir(QString contenu, const Json& variables) {
    if (variables.is_object())
        for (auto it = variables.begin(); it != variables.end(); ++it)
            if (it->is_string())
                contenu.replace(QStringLiteral("{{%1}}").arg(QString::fromStdString(it.key())),
                                QString::fromStdString(it->get<std::string>()));
    return contenu;
}

// ---------------------------------------------------------------------------------------------

DemoReply listerAnnonces(DemoCall& call) {
    // Two lists behind one route. With pourMoi=1 the caller gets the published announcements
    // addressed to them, each with its read mark; without it, staff get those of their
    // establishment, drafts included, with the counts. Parents may use only the first.
    const bool pourMoi = call.request.queryValue(QStringLiteral("pourMoi")) == QStringLiteral("1");
    if (!pourMoi && estParent(*call.caller))
        return DemoReply::forbidden(QStringLiteral("Accès réservé au personnel de l'établissement."));
    Json liste = Json::array();
    std::vector<const DemoAnnonce*> choisies;
    for (const DemoAnnonce& a : call.school.annonces()) {
        if (pourMoi ? (a.estPubliee() && a.concerne(*call.caller))
                    : dansLEtablissement(*call.caller, a.etablissementId))
            choisies.push_back(&a);
    }
    // Newest first.
    std::stable_sort(choisies.begin(), choisies.end(), [](const DemoAnnonce* x, const DemoAnnonce* y) {
        // A published announcement is placed by its publication date and a draft by its creation
        // date, so an old draft moves up when it is published.
        return (x->estPubliee() ? x->datePublication : x->createdAt) >
               (y->estPubliee() ? y->datePublication : y->createdAt);
    });
    for (const DemoAnnonce* a : choisies)
        liste.push_back(annonceJson(call.school, *a, pourMoi ? call.caller : nullptr));
    return DemoReply::ok(std::move(liste));
}

DemoReply creerAnnonce(DemoCall& call) {
    if (!redige(*call.caller))
        return DemoReply::forbidden(QStringLiteral("Seule la direction peut rédiger des annonces."));
    const auto corps = call.request.json();
    if (!corps || !corps->is_object())
        return DemoReply::validation(QStringLiteral("Corps JSON attendu."));
    if (Json manque = champsManquants(*corps, {"titre", "contenu"}); !manque.empty())
        return invalide(std::move(manque));
    // The client may supply the id. It must be free among all announcements, not just those of the
    // caller's establishment, since the later routes find one by its id.
    const QString id = nonBlank(*corps, "id").value_or(newId("ann_"));
    for (const DemoAnnonce& a : call.school.annonces())
        if (a.id == id)
            return DemoReply::error(409, "CONFLICT", QStringLiteral("Cette annonce existe déjà."));
    // For staff this always gives their own establishment, so the check that follows stops only an
    // account that has none: the empty string does not match a missing establishment.
    const QString etablissement = etablissementDe(call, *corps);
    if (!dansLEtablissement(*call.caller, etablissement))
        return DemoReply::forbidden(QStringLiteral("Accès refusé à cet établissement."));
    DemoAnnonce a;
    a.id = id;
    a.titre = *nonBlank(*corps, "titre");
    a.contenu = *nonBlank(*corps, "contenu");
    a.type = nonBlank(*corps, "type").value_or(QStringLiteral("information"));
    // A new announcement is always a draft, even if the body holds a status. Only publierAnnonce
    // sets the publication date and queues the SMS.
    a.statut = QStringLiteral("brouillon");
    a.canaux = textes(*corps, "canaux");
    // The roles sit one level down, in "criteresCiblage". Without that object the list is empty,
    // which publierAnnonce treats as including the parents.
    a.roles = textes(corps->value("criteresCiblage", Json::object()), "roles");
    a.etablissementId = etablissement;
    a.auteurNom = (call.caller->prenom + QLatin1Char(' ') + call.caller->nom).trimmed();
    a.createdAt = call.now;
    call.school.annonces().push_back(a);
    return {201, annonceJson(call.school, a, nullptr)};
}

DemoReply publierAnnonce(DemoCall& call) {
    if (!redige(*call.caller))
        return DemoReply::forbidden(QStringLiteral("Seule la direction peut publier des annonces."));
    DemoAnnonce* a = annonceDe(call);
    if (!a)
        return DemoReply::notFound(QStringLiteral("Annonce introuvable."));
    // Refusing a second publication also prevents the parents from being sent the same SMS twice.
    if (a->estPubliee())
        return DemoReply::error(409, "CONFLICT", QStringLiteral("Annonce déjà publiée."));
    // The stored announcement is changed before the recipients are counted and the messages
    // queued, so those steps see it as published.
    a->statut = QStringLiteral("publiee");
    a->datePublication = call.now;
    int sms = 0;
    // SMS go out only if the "sms" channel was chosen and the audience includes parents, either by
    // name or through an empty role list.
    if (a->canaux.contains(QStringLiteral("sms")) &&
        (a->roles.isEmpty() || a->roles.contains(QStringLiteral("parent")))) {
        // An announcement without an establishment is sent to the parents of the demonstration
        // school.
        for (const Json& parent : parentsAvecNumero(call.school, a->etablissementId.value_or(DemoSchool::etablissementId))) {
            mettreEnFile(call.school, call.now,
                         {{"numero", parent["telephone"]},
                          {"contenu", utf8(a->titre + QStringLiteral(" : ") + a->contenu)},
                          {"annonceId", utf8(a->id)},
                          {"etablissementId", utf8(a->etablissementId.value_or(DemoSchool::etablissementId))}});
            ++sms;
        }
    }
    // The two figures count different things: user accounts concerned by the announcement, and
    // parent records with a number. One is not a part of the other.
    return DemoReply::ok({{"nb_destinataires", destinataires(call.school, *a)}, {"nb_sms", sms}});
}

DemoReply marquerLue(DemoCall& call) {
    const QString id = call.param(QStringLiteral("id"));
    for (DemoAnnonce& a : call.school.annonces()) {
        // A draft, or an announcement not addressed to the caller, is answered as not found. The
        // mark is the caller's id in luPar, the same set annonceJson looks in to fill "lu".
        if (a.id == id && a.estPubliee() && a.concerne(*call.caller)) {
            a.luPar.insert(call.caller->id);
            return {200, nullptr};
        }
    }
    return DemoReply::notFound(QStringLiteral("Annonce introuvable."));
}

// ---------------------------------------------------------------------------------------------

DemoReply listerTemplates(DemoCall& call) {
    if (auto refus = refusLecture(call))
        return *refus;
    Json liste = Json::array();
    // Templates without an establishment are listed for everyone, as dansLEtablissement lets them
    // through.
    for (const DemoRecord& t : call.school.records(collectionTemplates))
        if (dansLEtablissement(*call.caller, textOf(t.data, "etablissementId")))
            liste.push_back(t.data);
    return DemoReply::ok(std::move(liste));
}

DemoReply creerTemplate(DemoCall& call) {
    if (!redige(*call.caller))
        return DemoReply::forbidden(QStringLiteral("Seule la direction peut créer des modèles."));
    const auto corps = call.request.json();
    if (!corps || !corps->is_object())
        return DemoReply::validation(QStringLiteral("Corps JSON attendu."));
    if (Json manque = champsManquants(*corps, {"code", "libelle", "contenu"}); !manque.empty())
        return invalide(std::move(manque));
    const QString etablissement = etablissementDe(call, *corps);
    const QString code = *nonBlank(*corps, "code");
    // A code is unique within one establishment only; two schools can use the same one. envoyerSms
    // relies on this, since it finds a template by establishment and code.
    for (const DemoRecord& t : call.school.records(collectionTemplates))
        if (textOf(t.data, "etablissementId") == etablissement && textOf(t.data, "code") == code)
            return DemoReply::error(409, "CONFLICT", QStringLiteral("Ce code de modèle est déjà utilisé."));
    const QString id = nonBlank(*corps, "id").value_or(newId("tpl_"));
    const QString contenu = *nonBlank(*corps, "contenu");
    // The service finds the variables in the text itself.
    QStringList variables;
    static const QRegularExpression variable(QStringLiteral("\\{\\{(\\w+)\\}\\}"));
    // Lists each name once, in order of first appearance: "{{nom}}, {{date}}, {{nom}}" gives nom,
    // date. By default \w covers only ASCII letters, digits and underscore, so a name with an
    // accent, such as {{prénom}}, is not listed.
    for (auto it = variable.globalMatch(contenu); it.hasNext();) {
        const QString nom = it.next().captured(1);
        if (!variables.contains(nom))
            variables << nom;
    }
    call.school.putRecord(collectionTemplates,
                          {{"id", utf8(id)},
                           {"code", utf8(code)},
                           {"libelle", utf8(*nonBlank(*corps, "libelle"))},
                           {"contenu", utf8(contenu)},
                           {"isAuto", false},
                           {"description", nullptr},
                           {"variablesAttendues", listeTextes(variables)},
                           {"actif", true},
                           {"etablissementId", utf8(etablissement)}},
                          call.now);
    return {201, {{"id", utf8(id)}}};
}

DemoReply modifierTemplate(DemoCall& call) {
    if (!redige(*call.caller))
        return DemoReply::forbidden(QStringLiteral("Seule la direction peut modifier des modèles."));
    DemoRecord* t = call.school.findRecord(collectionTemplates, call.param(QStringLiteral("id")));
    if (!t || !dansLEtablissement(*call.caller, textOf(t->data, "etablissementId")))
        return DemoReply::notFound(QStringLiteral("Modèle introuvable."));
    const auto corps = call.request.json();
    // "actif" is the only field that can be changed here; the text and code of a template stay as
    // created. An inactive template is passed over by envoyerSms.
    if (!corps || !corps->is_object() || !corps->contains("actif") || !(*corps)["actif"].is_boolean())
        return invalide({{"actif", "Booléen attendu."}});
    Json data = t->data;
    data["actif"] = (*corps)["actif"];
    call.school.putRecord(collectionTemplates, std::move(data), call.now);
    return DemoReply::ok({{"id", utf8(call.param(QStringLiteral("id")))}});
}

Json modeleAuto(const char* code, const QString& etablissement) {
    struct Texte {
        const char* libelle;
        const char* contenu;
        QStringList variables;
    };
    // Built once, on the first call. The names listed for each text must be spelled like its
    // placeholders, because here they are written by hand and not extracted as in creerTemplate.
    static const std::map<std::string, Texte> textesAuto{
        {"paiement_confirme",
         {"Paiement confirmé", "Paiement de {{montant}} FCFA reçu pour {{prenomEleve}}. Reçu {{numeroRecu}}.",
          {"montant", "prenomEleve", "numeroRecu"}}},
        {"absence_non_justifiee",
         {"Absence non justifiée", "{{prenomEleve}} était absent(e) le {{date}}. Merci de justifier.",
          {"prenomEleve", "date"}}},
        {"retard_signale",
         {"Retard signalé", "{{prenomEleve}} est arrivé(e) avec {{minutes}} minutes de retard le {{date}}.",
          {"prenomEleve", "minutes", "date"}}},
        {"retard_paiement",
         {"Retard de paiement", "Les frais de {{prenomEleve}} restent dus : {{montant}} FCFA. Merci de régulariser.",
          {"prenomEleve", "montant"}}},
    };
    const Texte& t = textesAuto.at(code);
    // The id is new at each call, so calling this twice makes two templates; activerSmsAuto checks
    // for an existing one first, and the seed sets a fixed id.
    return {{"id", utf8(newId("tpl_"))},
            {"code", code},
            {"libelle", t.libelle},
            {"contenu", t.contenu},
            {"isAuto", true},
            {"description", nullptr},
            {"variablesAttendues", listeTextes(t.variables)},
            {"actif", true},
            {"etablissementId", utf8(etablissement)}};
}

DemoReply activerSmsAuto(DemoCall& call) {
    if (!redige(*call.caller))
        return DemoReply::forbidden(QStringLiteral("Seule la direction peut activer les SMS automatiques."));
    const QString etablissement = etablissementDe(call);
    Json crees = Json::array();
    // Adds only what is missing, so repeating the call creates nothing more. On the seeded school,
    // which has paiement_confirme and absence_non_justifiee, it creates retard_signale and
    // retard_paiement.
    for (const char* code : kCodesAuto) {
        // Read again at each turn, because the previous turn may have added a record to this same
        // collection.
        const auto& modeles = call.school.records(collectionTemplates);
        // An automatic template that was switched off still counts as present: it is neither
        // duplicated nor switched on again.
        const bool present = std::any_of(modeles.begin(), modeles.end(), [&](const DemoRecord& t) {
            return textOf(t.data, "etablissementId") == etablissement && textOf(t.data, "code") == code &&
                   t.data.value("isAuto", false);
        });
        if (present)
            continue;
        call.school.putRecord(collectionTemplates, modeleAuto(code, etablissement), call.now);
        crees.push_back(code);
    }
    return DemoReply::ok({{"crees", std::move(crees)}});
}

DemoReply envoyerSms(DemoCall& call) {
    if (auto refus = refusLecture(call))
        return *refus;
    const auto corps = call.request.json();
    if (!corps || !corps->is_object())
        return DemoReply::validation(QStringLiteral("Corps JSON attendu."));
    if (Json manque = champsManquants(*corps, {"templateCode", "numero"}); !manque.empty())
        return invalide(std::move(manque));
    const QString etablissement = etablissementDe(call, *corps);
    const QString code = *nonBlank(*corps, "templateCode");
    const DemoRecord* modele = nullptr;
    // A template without an "actif" field counts as active. The loop does not stop at the first
    // match, so if several fit, the last one is used.
    for (const DemoRecord& t : call.school.records(collectionTemplates))
        if (textOf(t.data, "etablissementId") == etablissement && textOf(t.data, "code") == code &&
            t.data.value("actif", true))
            modele = &t;
    if (!modele)
        return DemoReply::error(422, "VALIDATION_ERROR", QStringLiteral("Données invalides."),
                                {{"templateCode", {"Modèle inconnu ou inactif."}}});
    // "variables" is optional. Without it the text goes out with its placeholders untouched.
    const Json variables = corps->value("variables", Json::object());
    // The text is filled in before queuing, so the message keeps its wording even if the template
    // changes later. The template's label is copied in for the same reason.
    mettreEnFile(call.school, call.now,
                 {{"numero", utf8(*nonBlank(*corps, "numero"))},
                  {"contenu", utf8(remplir(textOf(modele->data, "contenu").value_or(QString()), variables))},
                  {"modeleLibelle", modele->data["libelle"]},
                  {"etablissementId", utf8(etablissement)}});
    return {201, {{"statut", "en_attente"}}};
}

// Every student of the establishment with an instalment due and not paid, at most one reminder
// per student and week.
DemoReply relancerRetards(DemoCall& call) {
    // The accountant is allowed in addition to the roles that may write announcements.
    if (!redige(*call.caller) && !hasRole(*call.caller, {"comptable"}))
        return DemoReply::forbidden(QStringLiteral("Relances réservées à la direction et à la comptabilité."));
    const QString etablissement = etablissementDe(call);
    const QString annee = anneeAcademiqueDe(call.now);
    // Aids and payments of the academic year are grouped by student once, so the main loop does
    // not scan both collections again for each student.
    std::map<QString, std::vector<const Json*>> aidesDe, paiementsDe;
    for (const DemoRecord& r : call.school.records(QStringLiteral("boursesRemises")))
        if (textOf(r.data, "anneeAcademique") == annee)
            aidesDe[textOf(r.data, "eleveId").value_or(QString())].push_back(&r.data);
    for (const DemoRecord& r : call.school.records(QStringLiteral("paiements")))
        if (textOf(r.data, "anneeAcademique") == annee)
            paiementsDe[textOf(r.data, "eleveId").value_or(QString())].push_back(&r.data);
    // Keeps the active classes of the establishment that have a fee grid for the year. This map is
    // also the filter of the main loop: a student whose class is not in it is passed over.
    std::map<QString, const Json*> grilles;
    for (const DemoRecord& r : call.school.records(QStringLiteral("classes")))
        if (textOf(r.data, "etablissementId") == etablissement && r.data.value("actif", true))
            if (const Json* g = grilleActive(call.school, r.id(), annee))
                grilles[r.id()] = g;
    std::set<QString> relancesDeLaSemaine;
    for (const DemoRecord& m : call.school.records(collectionMessages)) {
        const auto quand = QDateTime::fromString(textOf(m.data, "createdAt").value_or(QString()), Qt::ISODateWithMs);
        // daysTo counts calendar days, not periods of 24 hours: a reminder of the 1st blocks
        // another until the 7th, and the 8th is 7 days on and lets one through. The message's
        // status is not looked at, so a failed reminder blocks too.
        if (textOf(m.data, "relanceEleveId") && quand.isValid() && quand.daysTo(call.now) < 7)
            relancesDeLaSemaine.insert(*textOf(m.data, "relanceEleveId"));
    }

    int enRetard = 0, crees = 0, sansNumero = 0, deja = 0;
    std::vector<Json> aEnvoyer;
    for (const DemoRecord& e : call.school.records(QStringLiteral("eleves"))) {
        const auto classe = textOf(e.data, "classeId");
        const auto grille = classe ? grilles.find(*classe) : grilles.end();
        if (grille == grilles.end())
            continue;
        const QString id = e.id();
        // For a student without aid or payment, operator[] creates an empty list, which is just
        // what the calculation needs.
        const CompteDemo compte = compteDemo(grille->second, aidesDe[id], paiementsDe[id], annee, call.now);
        // Wrapping the status in a QByteArray compares its characters; a bare != on two C strings
        // would compare addresses.
        if (QByteArray(compte.statut) != "en_retard")
            continue;
        // Counted before the two skips below, so the totals agree: late students equal SMS created
        // plus those without a number plus those already reminded.
        ++enRetard;
        if (relancesDeLaSemaine.count(id)) {
            ++deja;
            continue;
        }
        QString numero;
        // Takes the first parent, in the order of the student's record, who has a number that is
        // not empty. A student gets one message, not one per parent.
        for (const Json& p : e.data.value("parents", Json::array()))
            if (numero.isEmpty())
                numero = textOf(p, "telephone").value_or(QString());
        if (numero.isEmpty()) {
            ++sansNumero;
            continue;
        }
        const QString prenom = textOf(e.data, "prenoms").value_or(QString());
        // The wording is fixed here and does not come from the retard_paiement template, so
        // disabling that template changes nothing in the reminders.
        aEnvoyer.push_back({{"numero", utf8(numero)},
                            {"contenu", utf8(QStringLiteral("Les frais de %1 restent dus : %2 FCFA. Merci de régulariser.")
                                                 .arg(prenom)
                                                 .arg(compte.reste))},
                            {"eleveNom", utf8(prenom + QLatin1Char(' ') + textOf(e.data, "nom").value_or(QString()))},
                            {"modeleLibelle", "Retard de paiement"},
                            {"relanceEleveId", utf8(id)},
                            {"etablissementId", utf8(etablissement)}});
        ++crees;
    }
    // Messages are queued only after all students have been examined, so the school is merely read
    // while the pointers gathered above are in use.
    for (Json& m : aEnvoyer)
        mettreEnFile(call.school, call.now, std::move(m));
    return DemoReply::ok({{"elevesEnRetard", enRetard}, {"smsCrees", crees}, {"sansNumero", sansNumero},
                          {"dejaRelances", deja}});
}

DemoReply historique(DemoCall& call) {
    if (!litLHistorique(*call.caller))
        return DemoReply::forbidden(QStringLiteral("Historique réservé à la direction et à la comptabilité."));
    std::vector<const Json*> messages;
    for (const DemoRecord& m : call.school.records(collectionMessages))
        if (dansLEtablissement(*call.caller, textOf(m.data, "etablissementId")))
            messages.push_back(&m.data);
    std::stable_sort(messages.begin(), messages.end(), [](const Json* a, const Json* b) {
        // Newest first, by comparing the ISO texts. A message without a date compares as an empty
        // string and goes last.
        return textOf(*a, "createdAt").value_or(QString()) > textOf(*b, "createdAt").value_or(QString());
    });
    Json totaux = Json::object();
    Json liste = Json::array();
    for (const Json* m : messages) {
        const std::string statut = m->value("statut", std::string("en_attente"));
        // Counts by status over the messages listed. With the four seeded ones it gives 1 each for
        // livre, envoye, echoue and en_attente.
        totaux[statut] = totaux.value(statut, 0) + 1;
        Json copie = *m;
        // These two keys serve the service itself, for the weekly limit and for sorting messages
        // by school, and are removed from the copy, not from the record.
        copie.erase("relanceEleveId");
        copie.erase("etablissementId");
        liste.push_back(std::move(copie));
    }
    return DemoReply::ok({{"totaux", std::move(totaux)}, {"messages", std::move(liste)}});
}

// ---------------------------------------------------------------------------------------------
// The SMS account of each establishment and the parents' WhatsApp consent and replies.

const QString collectionComptesSms = QStringLiteral("smsComptes");
// Consents are stored under the parent's own id, so a parent has at most one, found directly by
// accordDe. SMS accounts work the same way, under the establishment's id.
const QString collectionAccordsWa = QStringLiteral("whatsappAccords");
const QString collectionRecusWa = QStringLiteral("whatsappRecus");
// The provider plugged into the demonstration service (a made-up one).
const char* const kFournisseurSms = "SmsPlus Sahel";

bool estSuperAdmin(const DemoUser& user) {
    return user.role == QLatin1String("super_admin");
}

// Another error shape than invalide gives: a list of messages under each field, as in {"errors":
// {"mode": ["..."]}}, with status 422.
DemoReply erreursChamp(const char* champ, const QString& message) {
    return {422, {{"errors", {{champ, Json::array({utf8(message)})}}}}};
}

// "Prénoms Nom" of each parent of the establishment, with the first names of their children.
struct ParentDemo {
    QString id;
    QString nom;
    std::optional<QString> telephone;
    QStringList enfants;
};

// Works in two passes, because the link is stored on the student: first the children's names are
// gathered by parent id, then each parent picks up their list. A child with two parents appears
// under both, and a parent without children here gets an empty list. Unlike parentsAvecNumero,
// this keeps parents who have no number.
std::vector<ParentDemo> parentsDe(DemoSchool& school, const QString& etablissementId) {
    std::map<QString, QStringList> enfants;
    for (const DemoRecord& e : school.records(QStringLiteral("eleves"))) {
        if (textOf(e.data, "etablissementId") != etablissementId)
            continue;
        for (const Json& p : e.data.value("parents", Json::array()))
            if (const auto id = textOf(p, "id"))
                enfants[*id] << textOf(e.data, "prenoms").value_or(QString());
    }
    std::vector<ParentDemo> out;
    for (const DemoRecord& p : school.records(QStringLiteral("parents"))) {
        if (textOf(p.data, "etablissementId") != etablissementId)
            continue;
        const QString id = p.id();
        out.push_back({id,
                       textOf(p.data, "prenoms").value_or(QString()) + QLatin1Char(' ') +
                           textOf(p.data, "nom").value_or(QString()),
                       textOf(p.data, "telephone"), enfants[id]});
    }
    return out;
}

// A parent with no record has not agreed. The default holds the same keys as a stored consent, so
// callers can read them without testing, and modifierParentWhatsApp can fill it in and store it as
// the first record.
Json accordDe(DemoSchool& school, const QString& parentId) {
    if (const DemoRecord* a = school.findRecord(collectionAccordsWa, parentId))
        return a->data;
    return {{"id", utf8(parentId)}, {"whatsappOk", false}, {"whatsappNumero", nullptr}, {"accordLe", nullptr},
            {"accordSource", nullptr}};
}

// Adds the month's figures to a copy of the account. They are counted from the messages, replies
// and consents at each reading and not stored, so they cannot drift from them.
Json compteJson(DemoSchool& school, const DemoRecord& compte, const QDateTime& now) {
    Json j = compte.data;
    j.erase("id");
    const QString etab = textOf(compte.data, "etablissementId").value_or(QString());
    const QString mois = now.toString(QStringLiteral("yyyy-MM"));
    qint64 consommes = 0, whatsapp = 0, lus = 0, recus = 0;
    for (const DemoRecord& m : school.records(collectionMessages)) {
        // The month is tested as a text prefix: "2025-10" matches 2025-10-06T09:00:00.000Z.
        if (textOf(m.data, "etablissementId") != etab || !textOf(m.data, "createdAt").value_or("").startsWith(mois))
            continue;
        // WhatsApp messages are counted whatever their status and kept apart from the SMS used. An
        // SMS counts as used once it is sent or delivered; waiting and failed ones do not.
        if (textOf(m.data, "canal") == QStringLiteral("whatsapp")) {
            ++whatsapp;
            lus += m.data.contains("luLe") && !m.data["luLe"].is_null() ? 1 : 0;
        } else if (textOf(m.data, "statut") == QStringLiteral("envoye") ||
                   textOf(m.data, "statut") == QStringLiteral("livre")) {
            ++consommes;
        }
    }
    for (const DemoRecord& r : school.records(collectionRecusWa))
        if (textOf(r.data, "etablissementId") == etab && textOf(r.data, "recuLe").value_or("").startsWith(mois))
            ++recus;
    qint64 accords = 0, total = 0;
    for (const ParentDemo& p : parentsDe(school, etab)) {
        ++total;
        accords += accordDe(school, p.id).value("whatsappOk", false) ? 1 : 0;
    }
    j["fournisseur"] = kFournisseurSms;
    j["consommesMois"] = consommes;
    j["recusMois"] = recus;
    j["whatsappEnvoyesMois"] = whatsapp;
    j["whatsappLusMois"] = lus;
    j["parentsAccord"] = accords;
    j["parentsTotal"] = total;
    return j;
}

// The account a call is about: a super administrator names it, staff read their own.
struct CompteVise {
    // One of the two is set: either the account, or the reply to send back. Callers must look at
    // refus before using the pointer.
    DemoRecord* compte = nullptr;
    std::optional<DemoReply> refus;
};

CompteVise compteVise(DemoCall& call, const Json& corps = nullptr) {
    if (auto refus = refusLecture(call))
        return {nullptr, refus};
    QString id;
    // A super administrator's choice is read from the body, then the query, then falls back on the
    // demonstration school.
    if (estSuperAdmin(*call.caller))
        id = textOf(corps, "etablissementId")
                 .value_or(call.request.queryValue(QStringLiteral("etablissementId")).value_or(DemoSchool::etablissementId));
    else if (call.caller->etablissementId)
        id = *call.caller->etablissementId;
    // Staff who name another establishment in the body are refused, whereas etablissementDe would
    // quietly use their own. A recharge or a setting must not land on an account other than the
    // one named.
    if (!estSuperAdmin(*call.caller) && corps.is_object() && textOf(corps, "etablissementId") &&
        textOf(corps, "etablissementId") != id)
        return {nullptr, DemoReply::forbidden(QStringLiteral("Compte SMS d'un autre établissement."))};
    DemoRecord* compte = call.school.findRecord(collectionComptesSms, id);
    if (!compte)
        return {nullptr, DemoReply::notFound(QStringLiteral("Aucun compte SMS pour cet établissement."))};
    return {compte, std::nullopt};
}

DemoReply lireCompteSms(DemoCall& call) {
    const auto vise = compteVise(call);
    if (vise.refus)
        return *vise.refus;
    return DemoReply::ok(compteJson(call.school, *vise.compte, call.now));
}

DemoReply listerComptesSms(DemoCall& call) {
    if (!estSuperAdmin(*call.caller))
        return DemoReply::forbidden(QStringLiteral("Réservé au super administrateur."));
    Json liste = Json::array();
    // A short form for the overview of all schools: the movements and the month's figures are left
    // to lireCompteSms.
    for (const DemoRecord& c : call.school.records(collectionComptesSms))
        liste.push_back({{"etablissementId", c.data["etablissementId"]},
                         {"nom", c.data["nom"]},
                         {"solde", c.data["solde"]},
                         {"mode", c.data["mode"]}});
    return DemoReply::ok(std::move(liste));
}

DemoReply modifierCompteSms(DemoCall& call) {
    const auto corps = call.request.json();
    if (!corps || !corps->is_object())
        return DemoReply::validation(QStringLiteral("Corps JSON attendu."));
    const auto vise = compteVise(call, *corps);
    if (vise.refus)
        return *vise.refus;
    const bool super = estSuperAdmin(*call.caller);
    // Changes are gathered in a copy and stored in one go at the end, so a refusal on a later
    // field leaves the account untouched. A field absent from the body keeps its value.
    Json compte = vise.compte->data;
    if (corps->contains("mode")) {
        // The sending mode is open to the head of the establishment; the sender name and WhatsApp
        // switch below are for the super administrator alone.
        if (!super && call.caller->role != QLatin1String("directeur_etablissement"))
            return DemoReply::forbidden(QStringLiteral("Seule la direction choisit l'envoi des SMS."));
        const auto mode = textOf(*corps, "mode");
        if (!mode || !QStringList{"passerelle", "fournisseur", "mixte"}.contains(*mode))
            return erreursChamp("mode", QStringLiteral("Mode d'envoi inconnu."));
        compte["mode"] = utf8(*mode);
    }
    if (corps->contains("expediteur") || corps->contains("whatsappActif")) {
        if (!super)
            return DemoReply::forbidden(QStringLiteral("Réservé au super administrateur."));
    }
    if (corps->contains("expediteur")) {
        const Json& valeur = (*corps)["expediteur"];
        // null is the one way to clear the name, as an empty text fails the pattern below.
        if (valeur.is_null()) {
            compte["expediteur"] = nullptr;
        } else {
            // From 1 to 11 characters among unaccented letters, digits, space, dot and hyphen, the
            // length usual for an SMS sender name. "PALMIERS" passes; "École" does not. Outer
            // spaces are trimmed before the test.
            static const QRegularExpression permis(QStringLiteral("^[A-Za-z0-9 .\\-]{1,11}$"));
            const QString nom = textOf(*corps, "expediteur").value_or(QString()).trimmed();
            if (!permis.match(nom).hasMatch())
                return erreursChamp("expediteur", QStringLiteral("11 caractères sans accent."));
            compte["expediteur"] = utf8(nom);
        }
    }
    if (corps->contains("whatsappActif")) {
        if (!(*corps)["whatsappActif"].is_boolean())
            return erreursChamp("whatsappActif", QStringLiteral("Vrai ou faux attendu."));
        compte["whatsappActif"] = (*corps)["whatsappActif"];
    }
    call.school.putRecord(collectionComptesSms, std::move(compte), call.now);
    return DemoReply::ok({{"ok", true}});
}

DemoReply rechargerCompteSms(DemoCall& call) {
    const auto corps = call.request.json();
    if (!corps || !corps->is_object())
        return DemoReply::validation(QStringLiteral("Corps JSON attendu."));
    const auto vise = compteVise(call, *corps);
    if (vise.refus)
        return *vise.refus;
    if (!estSuperAdmin(*call.caller))
        return DemoReply::forbidden(QStringLiteral("Réservé au super administrateur."));
    const Json quantite = corps->value("quantite", Json());
    // Negative amounts are allowed, as corrections. Decimals and numbers sent as text are refused,
    // and so is 0, which would add a movement that changes nothing.
    if (!quantite.is_number_integer() || quantite.get<qint64>() == 0)
        return erreursChamp("quantite", QStringLiteral("Un nombre entier de SMS, différent de 0."));
    Json compte = vise.compte->data;
    const qint64 q = quantite.get<qint64>();
    const qint64 solde = compte.value("solde", qint64(0));
    // A correction can empty the account but not take it below zero: with 1500 SMS, -1500 is
    // accepted and leaves 0, while -1501 is refused. One call can add at most 1000000.
    if (q < -solde || q > 1000000)
        return erreursChamp("quantite", QStringLiteral("La correction dépasse le crédit (%1 SMS).").arg(solde));
    compte["solde"] = solde + q;
    Json mouvement{{"quantite", q}};
    if (const auto motif = nonBlank(*corps, "motif"))
        mouvement["motif"] = utf8(*motif);
    mouvement["date"] = utf8(iso(call.now));
    mouvement["auteur"] = utf8(call.caller->prenom + QLatin1Char(' ') + call.caller->nom);
    // The balance and the movement that explains it are stored in the same write, so the top
    // movement's soldeApres matches the balance.
    mouvement["soldeApres"] = solde + q;
    // Inserted at the front to keep the newest movement first, the order the seed uses.
    // "mouvements" must already be an array, which seedComptesSms ensures by giving an empty one
    // to each account.
    compte["mouvements"].insert(compte["mouvements"].begin(), std::move(mouvement));
    call.school.putRecord(collectionComptesSms, std::move(compte), call.now);
    return DemoReply::ok({{"solde", solde + q}});
}

// Here a super administrator names the school in the query only; the body is not read. Staff
// always get their own, whatever the query says.
QString etablissementWhatsApp(const DemoCall& call) {
    if (estSuperAdmin(*call.caller))
        return call.request.queryValue(QStringLiteral("etablissementId")).value_or(DemoSchool::etablissementId);
    return call.caller->etablissementId.value_or(QString());
}

DemoReply listerParentsWhatsApp(DemoCall& call) {
    if (auto refus = refusLecture(call))
        return *refus;
    const QString recherche = plie(call.request.queryValue(QStringLiteral("recherche")).value_or(QString()).trimmed());
    Json liste = Json::array();
    qint64 accords = 0, total = 0;
    for (const ParentDemo& p : parentsDe(call.school, etablissementWhatsApp(call))) {
        const Json accord = accordDe(call.school, p.id);
        // Both totals are counted before the search is applied, so they describe the whole
        // establishment even when the list is narrowed.
        ++total;
        accords += accord.value("whatsappOk", false) ? 1 : 0;
        // A parent is kept if either the name or the number contains the search. Spaces are
        // removed on both sides for the number, so "90 12" finds 90123456 and "90 12 34 56" alike.
        if (!recherche.isEmpty() && !plie(p.nom).contains(recherche) &&
            !p.telephone.value_or(QString()).remove(QLatin1Char(' ')).contains(recherche.simplified().remove(QLatin1Char(' '))))
            continue;
        liste.push_back({{"id", utf8(p.id)},
                         {"nom", utf8(p.nom)},
                         {"telephone", textOrNull(p.telephone)},
                         {"whatsappNumero", accord["whatsappNumero"]},
                         {"whatsappOk", accord["whatsappOk"]},
                         {"enfants", listeTextes(p.enfants)},
                         {"accordLe", accord["accordLe"]},
                         {"accordSource", accord["accordSource"]}});
    }
    return DemoReply::ok({{"accords", accords}, {"total", total}, {"parents", std::move(liste)}});
}

DemoReply modifierParentWhatsApp(DemoCall& call) {
    if (auto refus = refusLecture(call))
        return *refus;
    const QString id = call.param(QStringLiteral("id"));
    const QString etab = etablissementWhatsApp(call);
    const DemoRecord* parent = call.school.findRecord(QStringLiteral("parents"), id);
    // Staff reach only the parents of their establishment; a super administrator may change any
    // parent, whichever school the query names.
    if (!parent || (!estSuperAdmin(*call.caller) && textOf(parent->data, "etablissementId") != etab))
        return DemoReply::notFound(QStringLiteral("Parent introuvable."));
    const auto corps = call.request.json();
    if (!corps || !corps->is_object())
        return DemoReply::validation(QStringLiteral("Corps JSON attendu."));
    Json accord = accordDe(call.school, id);
    if (corps->contains("whatsappOk")) {
        if (!(*corps)["whatsappOk"].is_boolean())
            return erreursChamp("whatsappOk", QStringLiteral("Vrai ou faux attendu."));
        // Date and source change only when the answer itself changes. Sending the same value again
        // therefore keeps the record of a consent the parent gave, instead of marking it as given
        // by the school.
        if ((*corps)["whatsappOk"] != accord["whatsappOk"]) {
            accord["whatsappOk"] = (*corps)["whatsappOk"];
            accord["accordLe"] = utf8(iso(call.now));
            accord["accordSource"] = "ecole";
        }
    }
    if (corps->contains("whatsappNumero")) {
        const Json& numero = (*corps)["whatsappNumero"];
        static const QRegularExpression huitChiffres(QStringLiteral("^[0-9]{8}$"));
        // null clears the WhatsApp number; otherwise it must be a text of exactly eight digits,
        // such as "90123456".
        if (!numero.is_null() && !huitChiffres.match(textOf(*corps, "whatsappNumero").value_or(QString())).hasMatch())
            return erreursChamp("whatsappNumero", QStringLiteral("8 chiffres attendus (ex : 90 12 34 56)"));
        accord["whatsappNumero"] = numero;
    }
    // For a parent without a stored consent this creates the record, since the default from
    // accordDe already carries the parent's id.
    call.school.putRecord(collectionAccordsWa, std::move(accord), call.now);
    return DemoReply::ok({{"ok", true}});
}

DemoReply listerRecusWhatsApp(DemoCall& call) {
    if (auto refus = refusLecture(call))
        return *refus;
    const QString etab = etablissementWhatsApp(call);
    std::vector<Json> recus;
    for (const DemoRecord& r : call.school.records(collectionRecusWa))
        if (textOf(r.data, "etablissementId") == etab) {
            Json copie = r.data;
            copie.erase("etablissementId");
            recus.push_back(std::move(copie));
        }
    std::stable_sort(recus.begin(), recus.end(), [](const Json& a, const Json& b) {
        // ISO texts again, compared in reverse so that the latest reply comes first.
        return textOf(a, "recuLe").value_or(QString()) > textOf(b, "recuLe").value_or(QString());
    });
    Json liste = Json::array();
    for (Json& r : recus)
        liste.push_back(std::move(r));
    return DemoReply::ok(std::move(liste));
}

void seedComptesSms(DemoSchool& school, const QDateTime& now) {
    const QString palmiers = DemoSchool::etablissementId;
    // Loops over a copy of the establishments, so the records stored along the way cannot disturb
    // the iteration. The establishments, parents and students must already be seeded, as this
    // function reads them all.
    for (const DemoRecord& e : std::vector<DemoRecord>(school.records(QStringLiteral("etablissements")))) {
        const QString id = e.id();
        // Every school gets an account, even an empty one; without it compteVise would answer 404.
        // The two branches below then adjust particular schools.
        Json compte{{"id", utf8(id)},
                    {"etablissementId", utf8(id)},
                    {"nom", utf8(textOf(e.data, "nom").value_or(id))},
                    {"mode", "passerelle"},
                    {"solde", 0},
                    {"expediteur", nullptr},
                    {"expediteurParDefaut", "KORVANE"},
                    {"mouvements", Json::array()},
                    {"whatsappDisponible", false},
                    {"whatsappActif", false}};
        if (id == palmiers) {
            compte["mode"] = "mixte";
            compte["solde"] = 1500;
            compte["expediteur"] = "PALMIERS";
            compte["whatsappDisponible"] = true;
            compte["whatsappActif"] = true;
            // Newest first, and the figures add up: 1000, then 500 more, gives the balance of 1500
            // set above.
            compte["mouvements"] = Json::array({{{"quantite", 500},
                                                 {"motif", "Pack 500 SMS"},
                                                 {"date", utf8(iso(now.addDays(-3)))},
                                                 {"auteur", "Super Administrateur"},
                                                 {"soldeApres", 1500}},
                                                {{"quantite", 1000},
                                                 {"motif", "Pack 1 000 SMS, facture n°2041"},
                                                 {"date", utf8(iso(now.addDays(-20)))},
                                                 {"auteur", "Super Administrateur"},
                                                 {"soldeApres", 1000}}});
        } else if (id == QLatin1String("etab_collegesahel")) {
            compte["mode"] = "fournisseur";
        }
        school.putRecord(collectionComptesSms, std::move(compte), now);
    }
    // Some parents said yes (by a reply or to the school), one said STOP.
    const auto parents = parentsDe(school, palmiers);
    for (std::size_t i = 0; i < parents.size(); ++i) {
        const ParentDemo& p = parents[i];
        // Gives a consent record to parents 0, 3, 4, 6, 9 and so on; the others have none and show
        // accordDe's default. Parent 9 is the refusal, and pairs with the "STOP" reply below.
        if (i % 3 == 0 || i == 4) {
            const bool stop = i == 9;
            school.putRecord(collectionAccordsWa,
                             {{"id", utf8(p.id)},
                              {"whatsappOk", !stop},
                              {"whatsappNumero", i % 6 == 0 ? textOrNull(p.telephone) : Json(nullptr)},
                              {"accordLe", utf8(iso(now.addDays(-int(i % 20) - 1)))},
                              {"accordSource", stop || i % 2 == 0 ? "parent" : "ecole"}},
                             now);
        }
    }
    // n is a position in parents. One beyond the end, as 100000 is meant to be, gives a message
    // from an unknown sender: no parent name and a fixed number. The id is built from heures, so
    // two calls must not share the same value, or the second would replace the first.
    const auto recu = [&](std::size_t n, int heures, const char* texte, const char* type) {
        const ParentDemo* p = n < parents.size() ? &parents[n] : nullptr;
        school.putRecord(collectionRecusWa,
                         {{"id", utf8(QStringLiteral("wa_recu_%1").arg(heures))},
                          {"parent", p ? Json(utf8(p->nom)) : Json(nullptr)},
                          {"numero", p ? textOrNull(p->telephone) : Json("96001122")},
                          {"recuLe", utf8(iso(now.addSecs(-3600 * heures)))},
                          {"texte", texte ? Json(texte) : Json(nullptr)},
                          {"type", type},
                          {"etablissementId", utf8(palmiers)}},
                         now);
    };
    recu(0, 1, "OUI", "text");
    recu(3, 4, "Merci pour l'information, je passerai vendredi.", "text");
    recu(6, 9, nullptr, "image");
    recu(100000, 20, "Bonjour, qui est à l'appareil ?", "text");
    recu(9, 30, "STOP", "text");
    recu(12, 52, "D'accord, bien reçu.", "text");
}

} // namespace communication_routes

void seedCommunication(DemoSchool& school, const QDateTime& now) {
    using namespace communication_routes;
    const QString palmiers = DemoSchool::etablissementId;
    // Stores a manual template under a fixed id. The variables are given by hand and should name
    // the placeholders of the text in order, as creerTemplate would have found them.
    const auto manuel = [&](const char* id, const char* code, const char* libelle, const char* contenu,
                            QStringList variables) {
        school.putRecord(collectionTemplates,
                         {{"id", id},
                          {"code", code},
                          {"libelle", libelle},
                          {"contenu", contenu},
                          {"isAuto", false},
                          {"description", nullptr},
                          {"variablesAttendues", listeTextes(variables)},
                          {"actif", true},
                          {"etablissementId", utf8(palmiers)}},
                         now);
    };
    manuel("tpl_rappel_frais", "rappel_frais", "Rappel des frais",
           "Bonjour, les frais de {{prenomEleve}} restent dus : {{montant}} FCFA.", {"prenomEleve", "montant"});
    manuel("tpl_convocation", "convocation_parent", "Convocation d'un parent",
           "Vous êtes attendu(e) le {{date}} à {{heure}} au sujet de {{prenomEleve}}.",
           {"date", "heure", "prenomEleve"});
    manuel("tpl_information", "information_generale", "Information générale",
           "L'établissement vous informe : l'école sera fermée demain.", {});
    for (const char* code : {"paiement_confirme", "absence_non_justifiee"}) {
        Json modele = modeleAuto(code, palmiers);
        // Replaces the random id from modeleAuto with a stable one, such as
        // tpl_auto_paiement_confirme.
        modele["id"] = std::string("tpl_auto_") + code;
        school.putRecord(collectionTemplates, std::move(modele), now);
    }
    // Writes the record directly, because mettreEnFile would replace the id and date it the
    // present moment, and these messages need a past time. The id comes from heuresAvant, so each
    // call needs its own value.
    const auto message = [&](int heuresAvant, const char* numero, const char* canal, const char* statut,
                             const char* contenu, Json eleve, Json modele, Json erreur) {
        school.putRecord(collectionMessages,
                         {{"id", utf8(QStringLiteral("msg_seed_%1").arg(heuresAvant))},
                          {"numero", numero},
                          {"canal", canal},
                          {"luLe", nullptr},
                          {"contenu", contenu},
                          {"statut", statut},
                          {"eleveNom", std::move(eleve)},
                          {"modeleLibelle", std::move(modele)},
                          {"annonceId", nullptr},
                          {"erreur", std::move(erreur)},
                          {"createdAt", utf8(iso(now.addSecs(-3600 * heuresAvant)))},
                          {"etablissementId", utf8(palmiers)}},
                         now);
    };
    // Four messages, one for each status, with one on WhatsApp. None carries relanceEleveId, so
    // they do not hold back the reminders of relancerRetards.
    message(2, "90123456", "sms", "livre", "Paiement de 25000 FCFA reçu pour Awa. Reçu REC-1.", "Awa Issa",
            "Paiement confirmé", nullptr);
    message(5, "96451278", "whatsapp", "envoye", "Ibrahim était absent le lundi. Merci de justifier.",
            "Ibrahim Souley", "Absence non justifiée", nullptr);
    message(26, "91002233", "sms", "echoue", "Bonjour, les frais de Moussa restent dus : 15000 FCFA.",
            "Moussa Garba", "Rappel des frais", "Numéro injoignable");
    message(50, "97203344", "sms", "en_attente", "L'établissement vous informe : l'école sera fermée demain.",
            nullptr, "Information générale", nullptr);
    seedComptesSms(school, now);
}

void addCommunicationRoutes(DemoRouter& router) {
    using namespace communication_routes;
    using A = DemoRouter::Access;
    // All these routes require a signed-in user, which the handlers count on when they dereference
    // call.caller without testing it. Finer rights, by role and establishment, are checked inside
    // each handler.
    router.add(QStringLiteral("GET"), QStringLiteral("/annonces/non-lues"), A::SignedIn, [](DemoCall& call) {
        return DemoReply::ok({{"nonLues", call.school.nonLues(*call.caller)}});
    });
    router.add(QStringLiteral("GET"), QStringLiteral("/annonces"), A::SignedIn, listerAnnonces);
    router.add(QStringLiteral("POST"), QStringLiteral("/annonces"), A::SignedIn, creerAnnonce);
    router.add(QStringLiteral("POST"), QStringLiteral("/annonces/{id}/publier"), A::SignedIn, publierAnnonce);
    router.add(QStringLiteral("POST"), QStringLiteral("/annonces/{id}/lu"), A::SignedIn, marquerLue);
    router.add(QStringLiteral("GET"), QStringLiteral("/sms/templates"), A::SignedIn, listerTemplates);
    router.add(QStringLiteral("POST"), QStringLiteral("/sms/templates"), A::SignedIn, creerTemplate);
    router.add(QStringLiteral("POST"), QStringLiteral("/sms/templates/automatiques"), A::SignedIn, activerSmsAuto);
    router.add(QStringLiteral("PATCH"), QStringLiteral("/sms/templates/{id}"), A::SignedIn, modifierTemplate);
    router.add(QStringLiteral("POST"), QStringLiteral("/sms/envoyer"), A::SignedIn, envoyerSms);
    router.add(QStringLiteral("POST"), QStringLiteral("/sms/relances-retard"), A::SignedIn, relancerRetards);
    router.add(QStringLiteral("GET"), QStringLiteral("/sms/messages"), A::SignedIn, historique);
    router.add(QStringLiteral("GET"), QStringLiteral("/sms/compte"), A::SignedIn, lireCompteSms);
    router.add(QStringLiteral("PATCH"), QStringLiteral("/sms/compte"), A::SignedIn, modifierCompteSms);
    router.add(QStringLiteral("POST"), QStringLiteral("/sms/compte/recharger"), A::SignedIn, rechargerCompteSms);
    router.add(QStringLiteral("GET"), QStringLiteral("/sms/comptes"), A::SignedIn, listerComptesSms);
    router.add(QStringLiteral("GET"), QStringLiteral("/whatsapp/parents"), A::SignedIn, listerParentsWhatsApp);
    router.add(QStringLiteral("PATCH"), QStringLiteral("/whatsapp/parents/{id}"), A::SignedIn, modifierParentWhatsApp);
    router.add(QStringLiteral("GET"), QStringLiteral("/whatsapp/recus"), A::SignedIn, listerRecusWhatsApp);
}

} // namespace korvane::demo
