/*
 * Pins down the contracts of failures, exceptions and Result on which the rest of the program
 * builds: exact text forms, comparison by identity, optional field errors, and a fold that takes
 * the failure handler first. Results are built from Success, success() or fail() and read back
 * through fold and the OrNull accessors. A last table checks the French sentences that whenSent
 * composes for a save that has to wait.
 */
#include "core/errors/exceptions.h"
#include "core/errors/result.h"

#include <gtest/gtest.h>

using namespace korvane;

TEST(FailureTextForm, KindCodeAndMessage) {
    struct Case {
        FailurePtr failure;
        const char* expected;
    };
    // standard() supplies the kind's built-in text, while make() takes the caller's. In both cases
    // the name and code in front come from the kind, so changing a text leaves them as they are.
    const Case cases[] = {
        {ServerFailure::make("Erreur serveur"), "ServerFailure(SERVER_ERROR): Erreur serveur"},
        {NetworkFailure::standard(), "NetworkFailure(NETWORK_ERROR): Problème de connexion. Vérifiez votre réseau."},
        {CacheFailure::standard(), "CacheFailure(CACHE_ERROR): Erreur d'accès à la base de données locale."},
        {OfflineFailure::standard(),
         "OfflineFailure(OFFLINE): Une connexion Internet est requise pour la première connexion."},
        {AuthFailure::standard(), "AuthFailure(AUTH_ERROR): Identifiants incorrects."},
        {UnauthorizedFailure::standard(), "UnauthorizedFailure(UNAUTHORIZED): Session expirée. Veuillez vous reconnecter."},
        {ForbiddenFailure::standard(), "ForbiddenFailure(FORBIDDEN): Vous n'avez pas les permissions nécessaires."},
        {NotFoundFailure::standard(), "NotFoundFailure(NOT_FOUND): Ressource introuvable."},
        {ValidationFailure::make("Données invalides."), "ValidationFailure(VALIDATION_ERROR): Données invalides."},
        {UnknownFailure::standard(), "UnknownFailure(UNKNOWN): Une erreur inattendue est survenue."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.failure->toString(), QString::fromUtf8(c.expected));
}

TEST(FailureIdentity, EqualOnlyWhenSameObject) {
    auto a = ServerFailure::make("x");
    auto b = ServerFailure::make("x");
    // Two failures with the same kind and text are still unequal, since the pointers are compared.
    // standard() returns the same object on each call, which makes the next line hold. To test for
    // a kind, use is<>() instead of equality.
    EXPECT_NE(a, b);
    EXPECT_EQ(NetworkFailure::standard(), NetworkFailure::standard());
    EXPECT_TRUE(a->is<ServerFailure>());
    EXPECT_FALSE(a->is<NetworkFailure>());
}

TEST(ValidationFailureFields, OnlyWhenGiven) {
    // Without field errors the optional is empty, which is not the same as an empty list.
    EXPECT_FALSE(ValidationFailure::make("Le paiement contient des erreurs.")->fieldErrors().has_value());
    auto withFields = ValidationFailure::make("Données invalides.", FieldErrors{{"nom", "requis"}, {"age", "trop petit"}});
    ASSERT_TRUE(withFields->fieldErrors().has_value());
    // The fields keep the order in which they were given, so index 0 is "nom". Looking one up by
    // name gives no value for an unknown field, not an empty text.
    EXPECT_EQ(withFields->fieldErrors()->at(0).first, "nom");
    EXPECT_EQ(fieldError(*withFields->fieldErrors(), "age"), QString("trop petit"));
    EXPECT_EQ(fieldError(*withFields->fieldErrors(), "absent"), std::nullopt);
}

TEST(AppExceptionTextForm, KindAndMessage) {
    EXPECT_EQ(NetworkException("Requête annulée.").toString(), QString::fromUtf8("NetworkException: Requête annulée."));
    // A ServerException made without a status counts as a 500; the next line shows that a given
    // one replaces it.
    EXPECT_EQ(ServerException("Erreur serveur").statusCode(), 500);
    EXPECT_EQ(ServerException("Conflit", 409).statusCode(), 409);
    EXPECT_EQ(ValidationException("x").toString(), "ValidationException: x");
    EXPECT_EQ(NotFoundException("x").toString(), "NotFoundException: x");
    EXPECT_EQ(ForbiddenException("x").toString(), "ForbiddenException: x");
    EXPECT_EQ(UnauthorizedException("x").toString(), "UnauthorizedException: x");
    // what() holds the same sentence as toString(), as UTF-8 bytes, so the accents survive in a
    // plain C string comparison.
    EXPECT_STREQ(NetworkException("Requête annulée.").what(), "NetworkException: Requête annulée.");
}

TEST(ResultFold, FailureHandlerFirst) {
    Result<int> ok = Success{41};
    Result<int> ko = fail(NotFoundFailure::standard());
    // Both handlers return a QString, so one call covers either outcome. The success handler adds
    // one, so 41 must come out as "42", which proves that it ran on the held value.
    auto describe = [](const Result<int>& r) {
        return r.fold([](const FailurePtr& f) { return f->message(); },
                      [](int v) { return QString::number(v + 1); });
    };
    EXPECT_EQ(describe(ok), "42");
    EXPECT_EQ(describe(ko), QString::fromUtf8("Ressource introuvable."));
    EXPECT_FALSE(ok.isFailure());
    EXPECT_TRUE(ko.isFailure());
    EXPECT_EQ(ok.valueOrNull(), 41);
    EXPECT_EQ(ko.valueOrNull(), std::nullopt);
    EXPECT_EQ(ok.failureOrNull(), nullptr);
    // Comparing with a fresh standard() works because that call returns the shared object.
    EXPECT_EQ(ko.failureOrNull(), NotFoundFailure::standard());
}

TEST(ResultFold, EmptySuccessReachesSuccessHandler) {
    Result<Unit> done = success();
    bool reached = false;
    // The returned numbers are ignored; the flag shows that a success without a value still calls
    // its handler.
    done.fold([](const FailurePtr&) { return 0; },
              [&](Unit) {
                  reached = true;
                  return 1;
              });
    EXPECT_TRUE(reached);
    // Two levels of optional: the outer one says the call succeeded, the inner one that nobody was
    // found. Collapsing them would make "no such person" look like a failure.
    Result<std::optional<QString>> nobody = Success{std::optional<QString>{}};
    EXPECT_FALSE(nobody.isFailure());
    ASSERT_TRUE(nobody.valueOrNull().has_value());
    EXPECT_FALSE(nobody.valueOrNull()->has_value());
}

// What every page says of a deferred save once its subject is given: at the next synchronisation,
// or after another account's change made here, named when this computer knows the account.
TEST(DeferredSave, SaysWhenTheChangeLeavesAndBehindWhom) {
    struct Cas {
        Deferral differe;
        const char* sujet;
        Agreement accord;
        const char* phrase;
    };
    // A bare true means waiting for the next synchronisation. A second member, even a null name,
    // means waiting behind another account: the name is shown if there is one, else "un autre
    // compte". The agreement decides both verb and participle, as in "sera envoyée" against
    // "seront envoyés".
    const Cas cas[] = {
        {true, "l'archivage", Agreement::masculine,
         "l'archivage sera envoyé à la prochaine synchronisation."},
        {true, "la validation", Agreement::feminine,
         "la validation sera envoyée à la prochaine synchronisation."},
        {true, "elles", Agreement::femininePlural, "elles seront envoyées à la prochaine synchronisation."},
        {true, "ils", Agreement::masculinePlural, "ils seront envoyés à la prochaine synchronisation."},
        {{true, QStringLiteral("Zeinabou HAMANI")},
         "l'archivage",
         Agreement::masculine,
         "l'archivage partira après l'envoi d'une modification de Zeinabou HAMANI faite sur ce poste, à sa "
         "prochaine connexion."},
        {{true, QString()},
         "elles",
         Agreement::femininePlural,
         "elles partiront après l'envoi d'une modification d'un autre compte faite sur ce poste, à sa "
         "prochaine "
         "connexion."},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(whenSent(c.differe, QString::fromUtf8(c.sujet), c.accord), QString::fromUtf8(c.phrase));
    // A change that does not wait is behind nobody.
    EXPECT_EQ(Deferral(false, QStringLiteral("Zeinabou HAMANI")), Deferral());
}
