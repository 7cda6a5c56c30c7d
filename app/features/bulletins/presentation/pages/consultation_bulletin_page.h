#pragma once

#include "core/errors/result.h"
#include "core/school_register/eleve.h"
#include "features/bulletins/domain/entities/bulletin.h"
#include "features/eleves/domain/entities/filtre_eleves.h"
#include "features/eleves/domain/usecases/eleves_usecases.h"
#include "framework/async/fire_and_forget.h"
#include "framework/state/consumer_widget.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace korvane {

namespace page_parts {
class MessageView;
}
namespace ui {
class AppBar;
}

// The class drop-down, over the class list.
class _SelecteurClasse : public state::ConsumerWidget {
    Q_OBJECT
public:
    _SelecteurClasse(state::ProviderScope& scope, std::function<void(QString)> onChange, QWidget* parent = nullptr);
    void setSelection(std::optional<QString> classeId);
    QComboBox* liste() const { return liste_; }

protected:
    void render() override;

private:
    std::optional<QString> selection_;
    QComboBox* liste_;
    QProgressBar* barre_;
    QLabel* erreur_;
};

// The period drop-down, over the periods of the grades' current year.
class _SelecteurPeriode : public state::ConsumerWidget {
    Q_OBJECT
public:
    _SelecteurPeriode(state::ProviderScope& scope, std::function<void(QString)> onChange, QWidget* parent = nullptr);
    void setSelection(std::optional<QString> periodeId);
    QComboBox* liste() const { return liste_; }

protected:
    void render() override;

private:
    std::optional<QString> selection_;
    QComboBox* liste_;
    QProgressBar* barre_;
    QLabel* erreur_;
};

// The students of one class, by family name. The search runs again only when the class changes.
class _SelecteurEleve : public QWidget {
    Q_OBJECT
public:
    _SelecteurEleve(state::ProviderScope& scope, std::function<void(QString)> onChange, QWidget* parent = nullptr);
    void setClasse(const QString& classeId);
    void setSelection(std::optional<QString> eleveId);
    QComboBox* liste() const { return liste_; }
    bool enRecherche() const;
    // How many searches were started.
    int recherches() const { return recherches_; }

private:
    void _charger();
    static QCoro::Task<> attendre(QPointer<_SelecteurEleve> moi, int sequence,
                                  std::shared_ptr<RechercherElevesUseCase> recherche, FiltreEleves filtre);

    state::ProviderScope& scope_;
    QString classeId_;
    std::optional<QString> selection_;
    int recherches_ = 0;
    QComboBox* liste_;
    QProgressBar* barre_;
    // The searches end with the page.
    async::OwnedWork enCours_;
};

// "Sélectionnez une classe, un élève / et une période pour afficher le bulletin."
class _EtatVide : public QWidget {
    Q_OBJECT
public:
    explicit _EtatVide(QWidget* parent = nullptr);
};

// The brand-green banner with the card's identity lines.
class _EnteteBulletin : public QWidget {
    Q_OBJECT
public:
    explicit _EnteteBulletin(const Bulletin& bulletin, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One row per subject line, every second one shaded.
class _TableauMatieres : public QWidget {
    Q_OBJECT
public:
    explicit _TableauMatieres(const Bulletin& bulletin, QWidget* parent = nullptr);

    // The body rows, top to bottom.
    QList<QWidget*> rangees() const { return rangees_; }
    static QColor couleurNote(const std::optional<Note>& note);

private:
    QList<QWidget*> rangees_;
};

// The general average, the mention and, when known, the rank.
class _BlocSynthese : public QWidget {
    Q_OBJECT
public:
    _BlocSynthese(const Bulletin& bulletin, std::optional<RangEleve> rang, QWidget* parent = nullptr);

    QColor couleur() const { return couleur_; }
    static QColor couleurMention(Mention mention);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor couleur_;
};

// The report card of one student and period, or why there is none.
class _BulletinView : public state::ConsumerWidget {
    Q_OBJECT
public:
    _BulletinView(state::ProviderScope& scope, QString eleveId, QString periodeId,
                  std::function<void(Bulletin)> onPrint, QWidget* parent = nullptr);

    // "chargement", "erreur" (provider error or failure result) or "bulletin".
    QString etat() const { return etat_; }
    QString texteErreur() const;

protected:
    void render() override;

private:
    void montrer(QWidget* contenu, QString etat);

    QString eleveId_;
    QString periodeId_;
    std::function<void(Bulletin)> onPrint_;
    QString etat_;
    QVBoxLayout* colonne_;
    QWidget* contenu_ = nullptr;
};

// Pick a class, a student and a period; the student's report card shows below and prints.
class ConsultationBulletinPage : public state::ConsumerWidget {
    Q_OBJECT
public:
    // Without a student: none is chosen yet.
    ConsultationBulletinPage(state::ProviderScope& scope, std::optional<QString> eleveId,
                             QWidget* parent = nullptr);
    ~ConsultationBulletinPage() override;

    std::optional<QString> eleveId() const { return eleveId_; }
    ui::AppBar* appBar() const { return appBar_; }
    _SelecteurClasse* selecteurClasse() const { return classes_; }
    _SelecteurEleve* selecteurEleve() const { return eleves_; }
    _SelecteurPeriode* selecteurPeriode() const { return periodes_; }
    // Null while the invitation shows.
    _BulletinView* vue() const { return vue_; }
    // In place of the pickers and the card while the account may not read the classes or the
    // periods.
    page_parts::MessageView* refus() const { return refus_; }
    bool selecteursVisibles() const;

    void choisirClasse(const QString& classeId);
    void choisirEleve(const QString& eleveId);
    void choisirPeriode(const QString& periodeId);

protected:
    void render() override;

private:
    // `refus`: what keeps the classes or the periods from this account, else null.
    void afficherCorps(const FailurePtr& refus);
    static QCoro::Task<> _imprimer(QPointer<ConsultationBulletinPage> moi, Bulletin bulletin);

    std::optional<QString> eleveId_;
    std::optional<QString> classe_;
    std::optional<QString> eleve_;
    std::optional<QString> periode_;

    ui::AppBar* appBar_;
    _SelecteurClasse* classes_;
    _SelecteurEleve* eleves_;
    _SelecteurPeriode* periodes_;
    QWidget* selection_ = nullptr;
    page_parts::MessageView* refus_;
    QVBoxLayout* corps_;
    _EtatVide* vide_ = nullptr;
    _BulletinView* vue_ = nullptr;
};

} // namespace korvane
