#pragma once

#include "demo-service/demo_http.h"

#include <QString>

#include <initializer_list>
#include <optional>

namespace korvane::demo {

struct DemoCall;
struct DemoUser;

// Whether the user holds one of the roles, by wire code.
bool hasRole(const DemoUser& user, std::initializer_list<const char*> roles);

bool estParent(const DemoUser& user);

// The staff who change classes and students.
bool mayWrite(const DemoUser& user);

// Staff only: the parent account is refused ("Accès réservé au personnel de l'établissement.").
std::optional<DemoReply> refusLecture(const DemoCall& call);

// Staff who may write (mayWrite) only; the others are refused with `message`.
std::optional<DemoReply> refusEcriture(const DemoCall& call, const QString& message);

// A user of an establishment sees only its records; a user above establishments sees them all.
bool voit(const DemoUser& user, const Json& record);

DemoReply invalide(Json details);

// "Ce champ est requis." for each of the keys the body leaves absent or blank.
Json champsManquants(const Json& body, std::initializer_list<const char*> keys);

// The trimmed text of a key, or nothing when it is absent or blank.
std::optional<QString> nonBlank(const Json& body, const char* key);

// Lower case without accents, so "Maiga" finds "Maïga".
QString plie(const QString& text);

// "2025-2026": two years that follow each other.
bool anneeValide(const QString& annee);

// The establishment whose figures the caller reads: its own, or the one a super administrator
// names in "etablissementId"; else the refusal to answer with.
struct EtablissementDesChiffres {
    std::optional<QString> id;
    std::optional<DemoReply> refus;
};
EtablissementDesChiffres etablissementDesChiffres(const DemoCall& call);

} // namespace korvane::demo
