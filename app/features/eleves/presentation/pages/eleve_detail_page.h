#pragma once

#include "core/school_register/eleve.h"
#include "core/widgets/bloc_erreur.h"
#include "framework/state/consumer_widget.h"

#include <QColor>

class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace korvane {

namespace ui {
class AppBar;
class StaleLine;
}

// The coloured band at the top of a student's record: initials, name, matricule and status.
class EnTeteEleve : public QWidget {
    Q_OBJECT
public:
    explicit EnTeteEleve(const Eleve& eleve, QWidget* parent = nullptr);
    // The sex colour the gradient starts from.
    QColor couleur() const { return couleur_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor couleur_;
};

// "Fiche élève": one student's civil status, schooling, parents and observations, with the fees
// account, the record sheet and the form once the student has loaded. The student is read afresh
// at each opening and "Actualiser"; shown from this computer's copy, the page says so.
class EleveDetailPage : public state::ConsumerWidget {
    Q_OBJECT
public:
    EleveDetailPage(state::ProviderScope& scope, QString eleveId, QWidget* parent = nullptr);

    QString eleveId() const { return eleveId_; }
    ui::AppBar* appBar() const { return appBar_; }
    QToolButton* boutonCompte() const { return compte_; }
    QToolButton* boutonImprimer() const { return imprimer_; }
    QToolButton* boutonModifier() const { return modifier_; }
    // "Actualiser" (also F5): the student read again.
    QToolButton* boutonActualiser() const { return actualiser_; }
    // "chargement", "erreur" or "fiche".
    QString etatCorps() const;
    BlocErreur* blocErreur() const { return erreur_; }
    EnTeteEleve* enTete() const { return enTete_; }
    // Every text of the record, in order.
    QStringList textes() const;

    void _imprimerFiche();

protected:
    void render() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void remplir(const Eleve& eleve, const QString& classe);

    QString eleveId_;
    ui::AppBar* appBar_;
    QToolButton* retour_;
    QToolButton* compte_;
    QToolButton* imprimer_;
    QToolButton* modifier_;
    QToolButton* actualiser_ = nullptr;
    ui::StaleLine* ligne_;
    QStackedWidget* corps_;
    QWidget* chargement_;
    BlocErreur* erreur_;
    QScrollArea* fiche_;
    EnTeteEleve* enTete_ = nullptr;
    std::optional<Eleve> eleve_;
};

} // namespace korvane
