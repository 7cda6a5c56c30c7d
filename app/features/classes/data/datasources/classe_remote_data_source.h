#pragma once

#include "core/network/api_client.h"
#include "core/school_register/eleve_dto.h"
#include "features/classes/data/models/classe_dto.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace korvane {

// The query of a class search.
struct ClasseSearchQuery {
    std::optional<QString> q{};
    std::optional<QString> niveau{}; // the level's web-service code
    std::optional<QString> anneeAcademique{};
    std::optional<bool> actif{};

    // "q" (untrimmed, only when not empty), then "niveau", "anneeAcademique", "actif" when given.
    http::Query toQueryParameters() const;
};

// The class resources of the web service. Operations raise http::HttpError (its cause is the
// AppException) or json::JsonShapeError for an answer of the wrong shape.
class ClasseRemoteDataSource {
public:
    static constexpr qint64 limiteEleves = 200;

    virtual ~ClasseRemoteDataSource() = default;

    virtual QCoro::Task<std::vector<ClasseDto>> rechercher(ClasseSearchQuery query) = 0;
    virtual QCoro::Task<ClasseDto> obtenirParId(QString id) = 0;
    virtual QCoro::Task<ClasseDto> creer(ClasseDto classe) = 0;
    // The body carries "actif" only with `avecActif` (the user archived the class or brought it
    // back in this edit); otherwise ClasseDto::toEditJson.
    virtual QCoro::Task<ClasseDto> modifier(ClasseDto classe, bool avecActif) = 0;
    virtual QCoro::Task<void> supprimer(QString id, bool forcer) = 0;
    // Then asks for the fee instalments of the students; that second request never fails this.
    virtual QCoro::Task<void> affecterEleves(QString classeId, QStringList eleveIds) = 0;
    virtual QCoro::Task<void> desaffecterEleves(QString classeId, QStringList eleveIds) = 0;
    // Asks the instalments of students (generationApresAffectation's payload).
    virtual QCoro::Task<void> genererEcheances(nlohmann::ordered_json corps) = 0;
    virtual QCoro::Task<std::vector<EleveDto>> obtenirElevesDeClasse(QString classeId) = 0;
    virtual QCoro::Task<std::vector<EleveDto>> obtenirElevesSansClasse(QString etablissementId) = 0;
    // GET "/classes" with no query key.
    virtual QCoro::Task<std::vector<ClasseDto>> obtenirClasses() = 0;
    // The class id is made here: "cls_" and the time in milliseconds.
    virtual QCoro::Task<ClasseDto> creerClasse(QString anneeAcademique, QString etablissementId,
                                               QString niveau, QString nom) = 0;
};

class ClasseRemoteDataSourceImpl final : public ClasseRemoteDataSource {
public:
    explicit ClasseRemoteDataSourceImpl(std::shared_ptr<ApiClient> apiClient);

    QCoro::Task<std::vector<ClasseDto>> rechercher(ClasseSearchQuery query) override;
    QCoro::Task<ClasseDto> obtenirParId(QString id) override;
    QCoro::Task<ClasseDto> creer(ClasseDto classe) override;
    QCoro::Task<ClasseDto> modifier(ClasseDto classe, bool avecActif) override;
    QCoro::Task<void> supprimer(QString id, bool forcer) override;
    QCoro::Task<void> affecterEleves(QString classeId, QStringList eleveIds) override;
    QCoro::Task<void> desaffecterEleves(QString classeId, QStringList eleveIds) override;
    QCoro::Task<void> genererEcheances(nlohmann::ordered_json corps) override;
    QCoro::Task<std::vector<EleveDto>> obtenirElevesDeClasse(QString classeId) override;
    QCoro::Task<std::vector<EleveDto>> obtenirElevesSansClasse(QString etablissementId) override;
    QCoro::Task<std::vector<ClasseDto>> obtenirClasses() override;
    QCoro::Task<ClasseDto> creerClasse(QString anneeAcademique, QString etablissementId, QString niveau,
                                       QString nom) override;

private:
    std::shared_ptr<ApiClient> apiClient_;
};

} // namespace korvane
