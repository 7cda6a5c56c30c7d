/*
 * Holds the plain values that the communication screens show: announcements, SMS templates,
 * message lines and the counts given back by actions. They can be copied freely and check nothing
 * themselves; an optional field means the value may be absent, which is kept apart from zero,
 * false or empty text. Statuses, types and channels stay as text codes, and the two functions at
 * the end turn types and SMS statuses into French labels.
 */
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace korvane {

struct Annonce {
    QString id;
    QString titre;
    QString contenu;
    // Without other data an announcement is an unpublished one of type information; estPubliee()
    // holds for the exact code "publiee" alone.
    QString type = QStringLiteral("information");
    QString statut = QStringLiteral("brouillon");
    QStringList canaux;
    std::optional<QString> auteurNom;
    std::optional<QString> etablissementId;
    std::optional<QDateTime> publierLe;
    std::optional<QDateTime> publieeLe;
    std::optional<QDateTime> expireLe;
    std::optional<QDateTime> createdAt;
    std::optional<bool> lu;
    std::optional<QDateTime> luLe;
    std::optional<qint64> nbDestinataires;
    std::optional<qint64> nbLus;

    bool estPubliee() const { return statut == QLatin1String("publiee"); }
    // Absent "lu" counts as read everywhere: such an announcement is never marked.
    bool estNonLue() const { return lu.has_value() && !*lu; }
    // Returns a copy with lu set, even where it was absent; an existing luLe is kept.
    Annonce marqueeLue() const;
};

struct TemplateSms {
    QString id;
    QString code;
    QString libelle;
    QString contenu;
    bool isAuto = false;
    std::optional<QString> description;
    QStringList variablesAttendues;
    bool actif = true;
    std::optional<QString> etablissementId;
};

struct MessageSmsLigne {
    QString numero;
    QString canal = QStringLiteral("sms");
    // When set, the history shows the line as read whatever statut says.
    std::optional<QDateTime> luLe;
    QString contenu;
    QString statut = QStringLiteral("en_attente");
    std::optional<QString> eleveNom;
    std::optional<QString> modeleLibelle;
    std::optional<QString> annonceId;
    std::optional<QString> erreur;
    std::optional<QDateTime> createdAt;
};

struct HistoriqueSms {
    std::vector<MessageSmsLigne> messages;
    // Keyed by status code, as in MessageSmsLigne::statut; a code missing from the map counts as 0
    // in the history.
    std::map<QString, qint64> totaux;
};

struct PublicationAnnonce {
    qint64 destinataires = 0;
    qint64 sms = 0;
};

struct RelanceRetards {
    qint64 enRetard = 0;
    qint64 smsCrees = 0;
    qint64 sansNumero = 0;
    qint64 dejaRelances = 0;
};

// Other features hold establishment records of the same name in other shapes.
namespace communication {
struct EtablissementLeger {
    QString id;
    QString nom;
};
} // namespace communication

// The four automatic template codes, in the hub's order.
inline const QStringList codesSmsAuto{QStringLiteral("paiement_confirme"), QStringLiteral("absence_non_justifiee"),
                                      QStringLiteral("retard_signale"), QStringLiteral("retard_paiement")};
// The announcement types in the creation dialog's order.
inline const QStringList typesAnnonce{QStringLiteral("information"),   QStringLiteral("urgence"),
                                      QStringLiteral("convocation"),   QStringLiteral("pedagogique"),
                                      QStringLiteral("administrative"), QStringLiteral("evenement")};

// An unknown code is its own label.
QString libelleTypeAnnonce(const QString& code);
QString libelleStatutSms(const QString& code);

} // namespace korvane
