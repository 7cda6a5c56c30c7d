/*
 * Fills an in-memory school with sample data and serves as its store. The constructor creates
 * accounts, schools, academic years and announcements relative to the given clock, then hands
 * itself to the seed functions of the other areas. Generic records live in named collections:
 * putRecord() is how they enter, and it keeps three structures in step, the records in insertion
 * order, an index from id to position, and a copy of each record as first stored. findRecord()
 * relies on that index, and removeRecord() rebuilds it.
 */
#include "demo-service/demo_school.h"

#include "demo-service/demo_bulletins.h"
#include "demo-service/demo_communication.h"
#include "demo-service/demo_lmd.h"
#include "demo-service/demo_eleves.h"
#include "demo-service/demo_examens.h"
#include "demo-service/demo_frais.h"
#include "demo-service/demo_rh.h"
#include "demo-service/demo_certificats.h"
#include "demo-service/demo_vacataires.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <algorithm>

namespace korvane::demo {

namespace {

// The salt goes in before the password, and setPassword() and checkPassword() both depend on this
// same order. Changing it would make every stored hash fail.
QByteArray passwordDigest(const QByteArray& salt, const QString& password) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(salt);
    hash.addData(password.toUtf8());
    return hash.result();
}

// Converts to UTC before formatting, so 08:30 at +01:00 comes out as 07:30:00.000Z.
QString isoUtc(const QDateTime& at) {
    return at.toUTC().toString(Qt::ISODateWithMs);
}

// ownSchool ties the account to DemoSchool::etablissementId; otherwise the school is left unset
// for the caller to fill. The telephone is set even when the text is empty, which the constructor
// relies on when it tidies the extra accounts.
DemoUser makeUser(const char* id, const char* email, const char* nom, const char* prenom, const char* role,
                  bool ownSchool, const char* telephone) {
    DemoUser user;
    user.id = QString::fromUtf8(id);
    user.email = QString::fromUtf8(email);
    user.nom = QString::fromUtf8(nom);
    user.prenom = QString::fromUtf8(prenom);
    user.role = QString::fromUtf8(role);
    if (ownSchool)
        user.etablissementId = DemoSchool::etablissementId;
    user.telephone = QString::fromUtf8(telephone);
    user.setPassword(DemoSchool::motDePasse);
    return user;
}

} // namespace

// The salt and the password hash are left out on purpose: this is the form of an account that goes
// into replies. Optional values keep their key and go through textOrNull, and a user who has not
// signed in yet has a null derniereConnexion.
Json DemoUser::toJson() const {
    return {
        {"id", utf8(id)},
        {"email", utf8(email)},
        {"nom", utf8(nom)},
        {"prenom", utf8(prenom)},
        {"role", utf8(role)},
        {"etablissementId", textOrNull(etablissementId)},
        {"telephone", textOrNull(telephone)},
        {"photoUrl", textOrNull(photoUrl)},
        {"actif", actif},
        {"derniereConnexion", derniereConnexion ? Json(utf8(isoUtc(*derniereConnexion))) : Json(nullptr)}};
}

// Each call draws a new 16-byte salt, so two accounts with the same password hold different
// hashes. The salt must be filled before the digest is computed, since checkPassword() hashes
// again with the stored one.
void DemoUser::setPassword(const QString& password) {
    salt_.resize(16);
    QRandomGenerator::system()->generate(salt_.begin(), salt_.end());
    passwordHash_ = passwordDigest(salt_, password);
}

bool DemoUser::checkPassword(const QString& password) const {
    const QByteArray digest = passwordDigest(salt_, password);
    // Differences are gathered over the full length instead of stopping at the first one, so the
    // time taken does not tell how many bytes matched. A length mismatch starts diff at 1, which
    // no later OR can clear, so an account with an empty hash is refused.
    unsigned char diff = digest.size() == passwordHash_.size() ? 0 : 1;
    for (qsizetype i = 0; i < std::min(digest.size(), passwordHash_.size()); ++i)
        diff |= static_cast<unsigned char>(digest[i] ^ passwordHash_[i]);
    return diff == 0;
}

// Two filters apply in turn. An announcement tied to a school is hidden from users of other
// schools and from users without one, except super_admin; one without a school passes for
// everybody. Then a non-empty role list must contain the user's role, and super_admin has no
// exemption here: an announcement for "parent" alone does not concern that role.
bool DemoAnnonce::concerne(const DemoUser& user) const {
    if (etablissementId && user.etablissementId != etablissementId &&
        user.role != QLatin1String("super_admin"))
        return false;
    return roles.isEmpty() || roles.contains(user.role);
}

// Order matters: the schools, years, attendance rates and announcements are in place before the
// seed functions run. All relative dates derive from now, so the same clock gives the same dates.
DemoSchool::DemoSchool(const QDateTime& now) {
    users_ = {
        makeUser("usr_admin", "admin@korvane.test", "Garba", "Mariama", "super_admin", false, "90112233"),
        makeUser("usr_directeur", "directeur@korvane.test", "Moussa", "Abdoulaye", "directeur_etablissement",
                 true, "96451278"),
        makeUser("usr_censeur", "censeur@korvane.test", "Hamani", "Zeinabou", "censeur", true, "97203344"),
        makeUser("usr_enseignant", "enseignant@korvane.test", "Souley", "Ibrahim", "enseignant", true,
                 "93887766"),
        makeUser("usr_comptable", "comptable@korvane.test", "Boubacar", "Hadiza", "comptable", true,
                 "94556677"),
        makeUser("usr_caissier", "caissier@korvane.test", "Idrissa", "Oumarou", "caissier", true, "98667788"),
        makeUser("usr_parent", "parent@korvane.test", "Mahamadou", "Fatouma", "parent", true, "99778899"),
    };
    // More accounts across the network's three schools, so every role shows up.
    struct Extra {
        // A null etablissement means an account above the schools, such as the ministre; an empty
        // telephone means none is known.
        const char *id, *email, *nom, *prenom, *role, *etablissement, *telephone;
        bool actif;
    };
    const Extra extras[] = {
        {"usr_ministre", "ministre@korvane.test", "Adamou", "Halima", "ministre", nullptr, "90001122", true},
        {"usr_inspecteur", "inspecteur@korvane.test", "Seyni", "Moctar", "inspecteur", nullptr, "", true},
        {"usr_surveillant", "surveillant@korvane.test", "Tahirou", "Issoufou", "surveillant_general",
         "etab_lespalmiers", "96112200", true},
        {"usr_enseignante2", "a.kountche@korvane.test", "Kountché", "Aminata", "enseignant", "etab_lespalmiers",
         "", true},
        {"usr_ancien", "ancien.caissier@korvane.test", "Djibo", "Salifou", "caissier", "etab_lespalmiers",
         "97001133", false},
        {"usr_parent2", "r.alzouma@korvane.test", "Alzouma", "Ramatou", "parent", "etab_lespalmiers", "", true},
        {"usr_fleuve_dir", "direction@lyceedufleuve.test", "Hassane", "Boureima", "directeur_etablissement",
         "etab_lyceedufleuve", "20711891", true},
        {"usr_fleuve_ens", "s.maiga@lyceedufleuve.test", "Maïga", "Safiatou", "enseignant", "etab_lyceedufleuve",
         "", true},
        {"usr_fleuve_compta", "compta@lyceedufleuve.test", "Yacouba", "Nafissa", "comptable", "etab_lyceedufleuve",
         "", true},
        {"usr_sahel_dir", "direction@collegesahel.test", "Amadou", "Rakiatou", "directeur_etablissement",
         "etab_collegesahel", "", true},
        {"usr_sahel_censeur", "censeur@collegesahel.test", "Oumarou", "Ibrahim", "censeur", "etab_collegesahel",
         "", true},
    };
    for (const Extra& e : extras) {
        // Passes false so that makeUser() does not assign the main school; the table's own value
        // is set just after.
        DemoUser user = makeUser(e.id, e.email, e.nom, e.prenom, e.role, false, e.telephone);
        if (e.etablissement)
            user.etablissementId = QString::fromUtf8(e.etablissement);
        // Turns the empty text set by makeUser() into an absent value. The dereference is valid
        // because makeUser() has always set the field.
        if (user.telephone->isEmpty())
            user.telephone.reset();
        user.actif = e.actif;
        users_.push_back(std::move(user));
    }

    putRecord(QStringLiteral("etablissements"),
              {{"id", utf8(etablissementId)},
               {"nom", "Complexe scolaire Les Palmiers"},
               {"code", "CSP-NIA-01"},
               {"region", "Niamey"},
               {"adresse", "BP 2417, quartier Plateau"},
               {"telephone", "20 73 41 52"},
               {"email", "contact@lespalmiers.test"},
               {"departement", "Niamey"},
               {"commune", "Niamey III"},
               {"directeur", "Abdoulaye Moussa"},
               {"sousTitre", "Établissement privé d'enseignement général"},
               {"siteWeb", "www.lespalmiers.test"},
               {"numeroEmployeur", "CNSS 0456-7821"},
               {"tutelles", "Ministère de l'Éducation nationale\nMinistère de l'Enseignement supérieur"},
               {"devise", "Travail – Discipline – Réussite"},
               {"releveTutelles", "Ministère de l'Enseignement professionnel et technique"},
               {"releveEcole", "Complexe scolaire Les Palmiers"},
               {"releveSignataire", "Le Directeur des études"},
               {"logoUrl", nullptr}},
              now);

    // The year of the clock and the one before: the school's data lives in these two.
    const QString courante = anneeAcademiqueDe(now);
    // The label starts with its first year: "2025-2026" gives 2025.
    const int debut = courante.left(4).toInt();
    const QString annees = QStringLiteral("anneesAcademiques");
    // The id argument is only a prefix, completed by the label: "ann_" with 2025 gives
    // "ann_2025-2026".
    const auto annee = [&](const QString& id, const QString& etablissement, int an, const QDate& debutAnnee,
                           const QDate& finAnnee) {
        const QString libelle = QStringLiteral("%1-%2").arg(an).arg(an + 1);
        putRecord(annees,
                  {{"id", utf8(id + libelle)},
                   {"etablissementId", utf8(etablissement)},
                   {"libelle", utf8(libelle)},
                   {"dateDebut", utf8(debutAnnee.toString(Qt::ISODate))},
                   {"dateFin", utf8(finAnnee.toString(Qt::ISODate))}},
                  now);
    };
    // Adds the older year first, and records() keeps that order. With debut at 2025, the first
    // runs from 2024-09-01 to 2025-07-31 and the second from 2025-09-01 to 2026-07-31.
    for (const int an : {debut - 1, debut})
        annee(QStringLiteral("ann_"), etablissementId, an, QDate(an, 9, 1), QDate(an + 1, 7, 31));

    // Two more schools of the network, each with its current year.
    putRecord(QStringLiteral("etablissements"),
              {{"id", "etab_lyceedufleuve"},
               {"nom", "Lycée du Fleuve"},
               {"code", "LDF-TIL-02"},
               {"region", "Tillabéri"},
               {"telephone", "20 71 18 90"},
               {"departement", "Tillabéri"},
               {"commune", "Tillabéri"},
               {"directeur", "Halima Issoufou"},
               {"siteWeb", "www.lyceedufleuve.test"}},
              now);
    putRecord(QStringLiteral("etablissements"),
              {{"id", "etab_collegesahel"},
               {"nom", "Collège Sahel Avenir"},
               {"code", "CSA-DOS-03"},
               {"region", "Dosso"},
               {"commune", "Dosso"},
               {"sousTitre", "Collège d'enseignement général"}},
              now);
    // All schools share the anneesAcademiques collection, so each needs its own prefix. With plain
    // "ann_", putRecord() would find the main school's current year under the same id and replace
    // it.
    annee(QStringLiteral("ann_lyceedufleuve_"), QStringLiteral("etab_lyceedufleuve"), debut,
          QDate(debut, 10, 1), QDate(debut + 1, 7, 15));
    annee(QStringLiteral("ann_collegesahel_"), QStringLiteral("etab_collegesahel"), debut,
          QDate(debut, 10, 1), QDate(debut + 1, 6, 30));

    // Attendance is not recorded yet: each year of the school has a set rate.
    tauxPresence_[anneeAvant(courante)] = 0.952;
    tauxPresence_[courante] = 0.937;

    // joursAvant counts back from now to the publication, and creation falls one day earlier: 3
    // means published three days ago and created four days ago. A draft gets the status
    // "brouillon" and no publication date, so with 0 it was created yesterday.
    const auto annonce = [&](const char* id, const char* titre, const char* contenu, bool ownSchool,
                             QStringList roles, int joursAvant, const char* type, const char* auteur,
                             bool publiee = true) {
        DemoAnnonce a;
        a.id = QString::fromUtf8(id);
        a.titre = QString::fromUtf8(titre);
        a.contenu = QString::fromUtf8(contenu);
        a.type = QString::fromLatin1(type);
        a.auteurNom = QString::fromUtf8(auteur);
        if (ownSchool)
            a.etablissementId = etablissementId;
        a.roles = std::move(roles);
        a.createdAt = now.addDays(-joursAvant - 1);
        if (publiee)
            a.datePublication = now.addDays(-joursAvant);
        else
            a.statut = QStringLiteral("brouillon");
        annonces_.push_back(std::move(a));
    };
    // An empty role list addresses everyone in the school. The dates written in these texts are
    // fixed and do not follow the clock.
    annonce("annonce_rentree", "Reprise des cours",
            "Les cours du deuxième trimestre reprennent le 5 janvier à 7 h 30.", true, {}, 1, "information",
            "Abdoulaye Moussa");
    annonce(
        "annonce_conseils", "Conseils de classe du premier trimestre",
        "Les conseils de classe se tiennent du 15 au 19 décembre. Les notes doivent être saisies avant le "
        "12.",
        true,
        {QStringLiteral("directeur_etablissement"), QStringLiteral("censeur"), QStringLiteral("enseignant")},
        3, "pedagogique", "Zeinabou Hamani");
    annonce("annonce_frais", "Échéance des frais de scolarité",
            "La deuxième tranche des frais de scolarité est due au 31 décembre.", true,
            {QStringLiteral("directeur_etablissement"), QStringLiteral("comptable"),
             QStringLiteral("caissier"), QStringLiteral("parent")},
            5, "administrative", "Abdoulaye Moussa");
    // With ownSchool false no school is set, so concerne() lets it through for the users of all
    // three schools.
    annonce("annonce_examens", "Calendrier des examens nationaux",
            "Le calendrier des examens de fin d'année est publié. Les inscriptions ouvrent le 2 février.",
            false, {}, 8, "convocation", "Mariama Garba");
    annonce("annonce_kermesse", "Kermesse de fin de trimestre",
            "La kermesse de l'école aura lieu le samedi 20 décembre dans la cour principale.", true, {}, 0,
            "evenement", "Abdoulaye Moussa", false);
    annonce("annonce_reunion_parents", "Réunion des parents d'élèves",
            "Les parents sont conviés à une réunion d'information le vendredi à 16 h.", true,
            {QStringLiteral("parent")}, 0, "convocation", "Zeinabou Hamani", false);
    // These receive the object while its constructor is still running, so they may use only what
    // has been filled above or by an earlier seed.
    seedEleves(*this, now);
    seedFrais(*this, now);
    seedBulletins(*this, now);
    seedRh(*this, now);
    seedLmd(*this, now);
    seedVacataires(*this, now);
    seedExamens(*this, now);
    seedCertificats(*this, now);
    seedCommunication(*this, now);
}

// Does not look for an existing id or email. Both finders return the first match, so callers must
// keep these unique and give the email in lower case.
DemoUser& DemoSchool::addUser(DemoUser user) {
    users_.push_back(std::move(user));
    return users_.back();
}

DemoUser* DemoSchool::findUserById(const QString& id) {
    const auto it = std::find_if(users_.begin(), users_.end(), [&](const DemoUser& u) { return u.id == id; });
    return it == users_.end() ? nullptr : &*it;
}

DemoUser* DemoSchool::findUserByEmail(const QString& email) {
    const QString wanted = email.trimmed().toLower();
    const auto it =
        std::find_if(users_.begin(), users_.end(), [&](const DemoUser& u) { return u.email == wanted; });
    return it == users_.end() ? nullptr : &*it;
}

// An unknown collection yields a shared empty list, so callers can loop without a check. The
// reference follows later changes to the collection.
const std::vector<DemoRecord>& DemoSchool::records(const QString& collection) const {
    static const std::vector<DemoRecord> none;
    const auto it = collections_.find(collection);
    return it == collections_.end() ? none : it->second;
}

// Looks up the position by id instead of scanning. The pointer goes into the collection's vector,
// so adding or removing a record there can invalidate it. Callers may edit the data but must leave
// its "id" alone, or the index no longer agrees with the record.
DemoRecord* DemoSchool::findRecord(const QString& collection, const QString& id) {
    const auto it = collections_.find(collection);
    if (it == collections_.end())
        return nullptr;
    const QHash<QString, std::size_t>& positions = positions_[collection];
    const auto found = positions.constFind(id);
    return found == positions.constEnd() ? nullptr : &it->second[*found];
}

// Inserts or replaces by the "id" inside data. A replaced record keeps its place in the list and
// its creation copy, and only its data and updatedAt change. Records without an id would share one
// key, the later replacing the earlier.
void DemoSchool::putRecord(const QString& collection, Json data, const QDateTime& at) {
    const QString id = textOf(data, "id").value_or(QString());
    if (DemoRecord* existing = findRecord(collection, id)) {
        existing->data = std::move(data);
        existing->updatedAt = at;
        return;
    }
    std::vector<DemoRecord>& records = collections_[collection];
    // The size before the append is the new record's position: with two records present it is 2.
    // The creation copy must also be taken before data is moved away.
    positions_[collection].insert(id, records.size());
    creations_[{collection, id}] = data;
    records.push_back({std::move(data), at});
}

// Gives the record as first stored, whatever putRecord() replaced since; null if the id was never
// stored or has been removed.
const Json* DemoSchool::creationOf(const QString& collection, const QString& id) const {
    const auto found = creations_.find({collection, id});
    return found == creations_.end() ? nullptr : &found->second;
}

// Returns false, leaving everything as it was, when the collection or the id is unknown.
bool DemoSchool::removeRecord(const QString& collection, const QString& id) {
    const auto it = collections_.find(collection);
    if (it == collections_.end())
        return false;
    const auto before = it->second.size();
    std::erase_if(it->second, [&](const DemoRecord& r) { return r.id() == id; });
    if (it->second.size() == before)
        return false;
    // Forgets the first version too, so storing the same id again later counts as a new creation.
    creations_.erase({collection, id});
    QHash<QString, std::size_t>& positions = positions_[collection];
    // Erasing shifts the records behind the gap: removing position 1 of four moves 2 and 3 to 1
    // and 2. The index is therefore rebuilt in full.
    positions.clear();
    for (std::size_t i = 0; i < it->second.size(); ++i) {
        const QString kept = it->second[i].id();
        if (!positions.contains(kept))
            positions.insert(kept, i);
    }
    return true;
}

// A year without a set rate reads as 0.0, the same as a rate of zero.
double DemoSchool::tauxPresence(const QString& anneeAcademique) const {
    const auto it = tauxPresence_.find(anneeAcademique);
    return it == tauxPresence_.end() ? 0.0 : it->second;
}

// Counts announcements that are published, concern the user and lack the user's id among their
// readers, so drafts do not count.
int DemoSchool::nonLues(const DemoUser& user) const {
    return int(std::count_if(annonces_.begin(), annonces_.end(), [&](const DemoAnnonce& a) {
        return a.estPubliee() && a.concerne(user) && !a.luPar.count(user.id);
    }));
}

namespace {

// Levels from the youngest to the oldest, by the service's codes.
int rangNiveau(const QString& code) {
    static const QStringList ordre{
        QStringLiteral("prescolaire"),  QStringLiteral("primaire_ci"),    QStringLiteral("primaire_cp"),
        QStringLiteral("primaire_ce1"), QStringLiteral("primaire_ce2"),   QStringLiteral("primaire_cm1"),
        QStringLiteral("primaire_cm2"), QStringLiteral("college_6e"),     QStringLiteral("college_5e"),
        QStringLiteral("college_4e"),   QStringLiteral("college_3e"),     QStringLiteral("lycee_2nd"),
        QStringLiteral("lycee_1ere"),   QStringLiteral("lycee_terminale")};
    // An unknown code ranks 14, just after "lycee_terminale" at 13, so such classes sort last.
    const qsizetype rang = ordre.indexOf(code);
    return rang < 0 ? int(ordre.size()) : int(rang);
}

} // namespace

// Strict ordering fit for sorting classes. Level comes first, by rank and not by text:
// "college_6e" (7) precedes "college_5e" (8). A class without a level goes last with the unknown
// codes.
bool classeAvant(const Json& a, const Json& b) {
    const int ra = rangNiveau(textOf(a, "niveau").value_or(QString()));
    const int rb = rangNiveau(textOf(b, "niveau").value_or(QString()));
    if (ra != rb)
        return ra < rb;
    // Names are compared character by character, so "6e 10" comes before "6e 2".
    return textOf(a, "nom").value_or(QString()) < textOf(b, "nom").value_or(QString());
}

} // namespace korvane::demo
