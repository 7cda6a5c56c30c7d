#pragma once

#include "features/examens/domain/entities/examen_entities.h"
#include "framework/ui/card.h"

#include <QAbstractButton>
#include <QColor>

class QLabel;

namespace korvane {

// A text button drawn in its own colour (green, red, the primary colour), grey while disabled.
class BoutonTexteExamen : public QAbstractButton {
    Q_OBJECT
public:
    BoutonTexteExamen(const QString& icone, const QString& texte, const QColor& couleur, QWidget* parent = nullptr);
    QColor couleur() const { return couleur_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString icone_;
    QColor couleur_;
};

// The status of an exam as a small rounded badge.
class BadgeStatut : public QWidget {
    Q_OBJECT
public:
    explicit BadgeStatut(const QString& statut, QWidget* parent = nullptr);
    QString texte() const { return texte_; }
    QColor couleur() const { return couleur_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Green published, red cancelled, blue running, amber otherwise.
    static QColor couleurDe(const QString& statut);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString texte_;
    QColor couleur_;
};

// One exam: its label and status, type, date and times, its convocation line and, while it is
// neither published nor cancelled, the convocation, publication and cancellation buttons.
class ExamenCard : public ui::Card {
    Q_OBJECT
public:
    explicit ExamenCard(Examen examen, bool enCours, QWidget* parent = nullptr);

    const Examen& examen() const { return examen_; }
    BadgeStatut* badge() const { return badge_; }
    // Null when the exam has no convocation.
    QWidget* ligneConvocations() const { return ligneConvocations_; }
    QString texteConvocations() const;
    // Null for a published or cancelled exam.
    BoutonTexteExamen* boutonConvoquer() const { return convoquer_; }
    BoutonTexteExamen* boutonPublier() const { return publier_; }
    BoutonTexteExamen* boutonAnnuler() const { return annuler_; }
    QString ligneType() const;
    QString ligneHoraire() const;

signals:
    void convoquerDemande(const QString& id);
    void publierDemande(const Examen& examen);
    void annulerDemande(const Examen& examen);
    void convocationsDemandees(const Examen& examen);

private:
    Examen examen_;
    BadgeStatut* badge_;
    QLabel* type_;
    QLabel* date_;
    QLabel* heures_;
    QWidget* ligneConvocations_ = nullptr;
    QLabel* texteConvocations_ = nullptr;
    BoutonTexteExamen* convoquer_ = nullptr;
    BoutonTexteExamen* publier_ = nullptr;
    BoutonTexteExamen* annuler_ = nullptr;
};

} // namespace korvane
