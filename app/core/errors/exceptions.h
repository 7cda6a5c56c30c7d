#pragma once

#include "core/errors/failures.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>

namespace korvane {

// A transport-level error, raised by the error interceptor only and carried as the cause of
// the HTTP client's error. Text form: "Kind: message".
class AppException : public std::exception {
public:
    const QString& message() const { return message_; }
    virtual QString kindName() const = 0;
    QString toString() const { return kindName() + QStringLiteral(": ") + message_; }
    const char* what() const noexcept override { return what_.constData(); }

protected:
    explicit AppException(QString message) : message_(std::move(message)) { what_ = message_.toUtf8(); }
    // Derived constructors call this once their kind is known, so what() gives the text form.
    void settle() { what_ = toString().toUtf8(); }

private:
    QString message_;
    QByteArray what_;
};

#define KORVANE_EXCEPTION_KIND(Kind)                                                                    \
    class Kind : public AppException {                                                                 \
    public:                                                                                            \
        explicit Kind(QString message) : AppException(std::move(message)) { settle(); }                \
        QString kindName() const override { return QStringLiteral(#Kind); }                            \
    };

KORVANE_EXCEPTION_KIND(NotFoundException)
KORVANE_EXCEPTION_KIND(ForbiddenException)
KORVANE_EXCEPTION_KIND(UnauthorizedException)
KORVANE_EXCEPTION_KIND(NetworkException)

#undef KORVANE_EXCEPTION_KIND

// The service ended the session the request needed (its refresh refused), or the request was made
// for an account no longer signed in: the message says so in the user's words, and every reader
// shows it as it is, never as a network error.
class SessionEndedException : public UnauthorizedException {
public:
    explicit SessionEndedException(QString message) : UnauthorizedException(std::move(message)) { settle(); }
    QString kindName() const override { return QStringLiteral("SessionEndedException"); }
};

class ValidationException : public AppException {
public:
    explicit ValidationException(QString message, std::optional<FieldErrors> fieldErrors = std::nullopt)
        : AppException(std::move(message)), fieldErrors_(std::move(fieldErrors)) {
        settle();
    }
    QString kindName() const override { return QStringLiteral("ValidationException"); }
    const std::optional<FieldErrors>& fieldErrors() const { return fieldErrors_; }

private:
    std::optional<FieldErrors> fieldErrors_;
};

class ServerException : public AppException {
public:
    explicit ServerException(QString message, int statusCode = 500)
        : AppException(std::move(message)), statusCode_(statusCode) {
        settle();
    }
    QString kindName() const override { return QStringLiteral("ServerException"); }
    int statusCode() const { return statusCode_; }

private:
    int statusCode_;
};

} // namespace korvane
