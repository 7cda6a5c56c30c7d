#pragma once

#include <QString>

#include <optional>

namespace korvane {

// Why a saved change is not on the service yet: it waits on this computer for the next
// synchronisation, or behind an earlier change of its record that another account made here,
// which only that account's runs send (`behind`: that account's name; empty when this computer
// does not know it), or behind an earlier change of its record the service refused whose put-back
// could not read the service's copy (`behindRefusal`): it leaves once that copy is read. Sent and
// left without an answer (`unanswered`: no answer, a time-out, a 5xx but 503), the service may hold
// it already. Read as a bool: whether the change waits at all.
struct Deferral {
    bool waits = false;
    std::optional<QString> behind{};
    bool behindRefusal = false;
    bool unanswered = false;

    Deferral() = default;
    // Implicit both ways: a plain "deferred" flag reads and writes as one.
    Deferral(bool waiting)
        : waits(waiting) {}
    Deferral(bool waiting, std::optional<QString> behindAccount, bool behindARefusal = false,
             bool leftUnanswered = false)
        : waits(waiting)
        , behind(waiting ? std::move(behindAccount) : std::nullopt)
        , behindRefusal(waiting && behindARefusal)
        , unanswered(waiting && leftUnanswered) {}

    operator bool() const { return waits; }
    friend bool operator==(const Deferral&, const Deferral&) = default;
    friend bool operator==(const Deferral& deferral, bool waiting) { return deferral.waits == waiting; }
};

// How the subject of a deferred change agrees: "il sera envoyé", "elle sera envoyée", "ils
// seront envoyés", "elles seront envoyées".
enum class Agreement { masculine, feminine, masculinePlural, femininePlural };

// When a deferred change leaves, told after its subject ("l'archivage", "elles"): "l'archivage
// sera envoyé à la prochaine synchronisation.", or behind another account's change "l'archivage
// partira après l'envoi d'une modification de <compte> faite sur ce poste, à sa prochaine
// connexion.", or behind a refusal awaiting the service's copy "l'archivage partira quand le
// serveur répondra de nouveau : une modification précédente du même enregistrement a été refusée,
// et la version du serveur doit d'abord être relue." Every page that tells a deferred save ends
// with it.
QString whenSent(const Deferral& deferral, const QString& subject, Agreement agreement);

// What the server has of a deferred change, told after "… sur ce poste." by every page. Its request
// known not to have reached the service (offline, turned away unsent, a 4xx or 503 answer, behind an
// earlier change): "Le serveur ne l'a pas reçu : " (the saved thing's `saved` agreement), then when
// `subject` leaves (whenSent). Sent and left without an answer (Deferral::unanswered): "Le serveur
// n'a pas répondu : la modification sera envoyée de nouveau, à moins qu'elle ne lui soit déjà
// parvenue." (plural for a plural `saved`).
QString notReceived(const Deferral& deferral, Agreement saved, const QString& subject, Agreement agreement);

// A save kept on this computer as every page tells it: what was saved ("Matière « Chimie »
// enregistrée", agreeing with `agreement`), then "sur ce poste. Le serveur ne l'a pas reçue : elle
// sera envoyée à la prochaine synchronisation." (notReceived, with the pronoun of the agreement).
QString keptHere(const QString& saved, const Deferral& deferral, Agreement agreement);

} // namespace korvane
