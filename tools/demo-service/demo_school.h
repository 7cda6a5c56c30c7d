#pragma once

#include "demo-service/demo_http.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <deque>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace korvane::demo {

struct DemoUser {
    QString id;
    QString email;
    QString nom;
    QString prenom;
    QString role; // wire code
    std::optional<QString> etablissementId;
    std::optional<QString> telephone;
    std::optional<QString> photoUrl;
    bool actif = true;
    std::optional<QDateTime> derniereConnexion;

    // The web service's user object.
    Json toJson() const;
    void setPassword(const QString& password);
    bool checkPassword(const QString& password) const;

private:
    QByteArray salt_;
    QByteArray passwordHash_;
};

struct DemoAnnonce {
    QString id;
    QString titre;
    QString contenu;
    QString type = QStringLiteral("information");
    QString statut = QStringLiteral("publiee"); // or "brouillon"
    QStringList canaux{QStringLiteral("app")};
    std::optional<QString> auteurNom;
    std::optional<QString> etablissementId; // nothing: the whole network
    QStringList roles;                      // empty: every role
    QDateTime createdAt;
    QDateTime datePublication; // when published
    std::set<QString> luPar;

    bool estPubliee() const { return statut == QLatin1String("publiee"); }
    // Whether the user is among its recipients, published or not.
    bool concerne(const DemoUser& user) const;
};

// One stored record: its JSON object (with its "id") and when it last changed.
struct DemoRecord {
    Json data;
    QDateTime updatedAt;

    QString id() const { return textOf(data, "id").value_or(QString()); }
};

// Classes from the youngest level to the oldest, then by name: the order of the printed lists.
bool classeAvant(const Json& a, const Json& b);

// A pushed operation as first answered, and the result it was answered with.
struct DemoPushedOperation {
    Json operation;
    Json result;
};

// The demonstration school, in memory: the network's establishments (the school of the
// accounts and two others), their academic years (the clock's and the one before), accounts of
// several roles and a few announcements. Records are kept by collection
// under the names the synchronisation uses ("etablissements", "eleves", ...).
class DemoSchool {
public:
    static inline const QString etablissementId = QStringLiteral("etab_lespalmiers");
    static inline const QString motDePasse = QStringLiteral("demo2026");

    explicit DemoSchool(const QDateTime& now);

    DemoUser* findUserById(const QString& id);
    DemoUser* findUserByEmail(const QString& email);
    // Stable addresses: a call's caller stays valid while accounts are added.
    const std::deque<DemoUser>& users() const { return users_; }
    DemoUser& addUser(DemoUser user);

    const std::vector<DemoRecord>& records(const QString& collection) const;
    DemoRecord* findRecord(const QString& collection, const QString& id);
    // Adds the record, or replaces the one with the same "id".
    void putRecord(const QString& collection, Json data, const QDateTime& at);
    // The record as it was first stored, whatever changed it since: a creation sent again after
    // its answer was lost is the one that made it when this carries it. Null when none is held.
    const Json* creationOf(const QString& collection, const QString& id) const;
    // Removes the record with that "id"; false when there is none.
    bool removeRecord(const QString& collection, const QString& id);

    // Pushed operations already answered, by synchronisation scope (the caller's establishment,
    // or "global") and "localOpId". The client's queue delivers at least once: a batch whose
    // results were lost is sent again, and must not be applied twice.
    std::map<std::pair<QString, QString>, DemoPushedOperation>& pushedOperations() { return pushed_; }

    // The school's attendance rate of a year (a fraction), 0 for a year it has none of.
    double tauxPresence(const QString& anneeAcademique) const;
    int nonLues(const DemoUser& user) const;
    std::vector<DemoAnnonce>& annonces() { return annonces_; }

private:
    std::deque<DemoUser> users_;
    std::map<QString, std::vector<DemoRecord>> collections_;
    // Where each record of a collection sits, by id: seeding the school puts thousands of records.
    std::map<QString, QHash<QString, std::size_t>> positions_;
    std::map<QString, double> tauxPresence_;
    std::vector<DemoAnnonce> annonces_;
    std::map<std::pair<QString, QString>, DemoPushedOperation> pushed_;
    std::map<std::pair<QString, QString>, Json> creations_;
};

} // namespace korvane::demo
