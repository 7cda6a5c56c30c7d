#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace korvane {

// Field name → message, in the order the source gave them.
using FieldErrors = std::vector<std::pair<QString, QString>>;

// A value-level error: what the user is shown, and a fixed code per kind. Failures have no
// equality of their own; two are equal only when they are the same object.
class Failure {
public:
    virtual ~Failure() = default;
    const QString& message() const { return message_; }
    virtual QString code() const = 0;
    virtual QString kindName() const = 0;
    // "Kind(CODE): message"
    QString toString() const;

    template <typename K> bool is() const { return dynamic_cast<const K*>(this) != nullptr; }
    template <typename K> const K* as() const { return dynamic_cast<const K*>(this); }

protected:
    explicit Failure(QString message) : message_(std::move(message)) {}

private:
    QString message_;
};

using FailurePtr = std::shared_ptr<const Failure>;

#define KORVANE_FAILURE_KIND(Kind, Code)                                                                \
    class Kind : public Failure {                                                                      \
    public:                                                                                            \
        explicit Kind(QString message) : Failure(std::move(message)) {}                                \
        QString code() const override { return QStringLiteral(Code); }                                 \
        QString kindName() const override { return QStringLiteral(#Kind); }                            \
        static std::shared_ptr<const Kind> make(QString message) {                                     \
            return std::make_shared<const Kind>(std::move(message));                                   \
        }

#define KORVANE_STANDARD_MESSAGE(Kind, Text)                                                            \
    static QString standardMessage() { return QStringLiteral(Text); }                                  \
    /* Shared constant carrying the standard message. */                                               \
    static std::shared_ptr<const Kind> standard() {                                                    \
        static const auto instance = std::make_shared<const Kind>(standardMessage());                  \
        return instance;                                                                               \
    }                                                                                                  \
    static std::shared_ptr<const Kind> make() { return standard(); }

KORVANE_FAILURE_KIND(ServerFailure, "SERVER_ERROR")
};

KORVANE_FAILURE_KIND(CacheFailure, "CACHE_ERROR")
KORVANE_STANDARD_MESSAGE(CacheFailure, "Erreur d'accès à la base de données locale.")
};

KORVANE_FAILURE_KIND(NetworkFailure, "NETWORK_ERROR")
KORVANE_STANDARD_MESSAGE(NetworkFailure, "Problème de connexion. Vérifiez votre réseau.")
};

KORVANE_FAILURE_KIND(OfflineFailure, "OFFLINE")
KORVANE_STANDARD_MESSAGE(OfflineFailure, "Une connexion Internet est requise pour la première connexion.")
};

KORVANE_FAILURE_KIND(AuthFailure, "AUTH_ERROR")
KORVANE_STANDARD_MESSAGE(AuthFailure, "Identifiants incorrects.")
};

KORVANE_FAILURE_KIND(UnauthorizedFailure, "UNAUTHORIZED")
KORVANE_STANDARD_MESSAGE(UnauthorizedFailure, "Session expirée. Veuillez vous reconnecter.")
};

KORVANE_FAILURE_KIND(ForbiddenFailure, "FORBIDDEN")
KORVANE_STANDARD_MESSAGE(ForbiddenFailure, "Vous n'avez pas les permissions nécessaires.")
};

KORVANE_FAILURE_KIND(NotFoundFailure, "NOT_FOUND")
KORVANE_STANDARD_MESSAGE(NotFoundFailure, "Ressource introuvable.")
};

KORVANE_FAILURE_KIND(UnknownFailure, "UNKNOWN")
KORVANE_STANDARD_MESSAGE(UnknownFailure, "Une erreur inattendue est survenue.")
};

class ValidationFailure : public Failure {
public:
    explicit ValidationFailure(QString message, std::optional<FieldErrors> fieldErrors = std::nullopt)
        : Failure(std::move(message)), fieldErrors_(std::move(fieldErrors)) {}
    QString code() const override { return QStringLiteral("VALIDATION_ERROR"); }
    QString kindName() const override { return QStringLiteral("ValidationFailure"); }
    const std::optional<FieldErrors>& fieldErrors() const { return fieldErrors_; }
    static std::shared_ptr<const ValidationFailure> make(QString message,
                                                         std::optional<FieldErrors> fieldErrors = std::nullopt) {
        return std::make_shared<const ValidationFailure>(std::move(message), std::move(fieldErrors));
    }

private:
    std::optional<FieldErrors> fieldErrors_;
};

#undef KORVANE_FAILURE_KIND
#undef KORVANE_STANDARD_MESSAGE

// The message of `field` in `errors`, or nothing.
std::optional<QString> fieldError(const FieldErrors& errors, const QString& field);

} // namespace korvane
