#pragma once

#include "features/bulletins/domain/entities/periode_evaluation.h"
#include "framework/state/consumer_widget.h"
#include "framework/ui/clickable.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace korvane {

namespace page_parts {
class MessageView;
}
namespace ui {
class AppBar;
}

// A period's pill: a dot, its label and "· <status>", all in the status colour on a 12 % tint.
class _PeriodeChip : public QWidget {
    Q_OBJECT
public:
    explicit _PeriodeChip(const PeriodeEvaluation& periode, QWidget* parent = nullptr);

    QColor couleur() const { return couleur_; }
    // "1ᵉʳ Trimestre · Clôturée"
    QString texte() const;

    static QColor couleurStatut(StatutPeriode statut);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor couleur_;
    QLabel* libelle_;
    QLabel* statut_;
};

// A card opening another page: the icon on a square of the accent colour's tint, the title on one
// line and the subtitle on at most two (cut with an ellipsis), and a chevron.
class _ActionTile : public ui::ClickableCard {
    Q_OBJECT
public:
    _ActionTile(const QString& icone, QString titre, QString sousTitre, QColor accent, std::function<void()> onTap,
                QWidget* parent = nullptr);

    QString titre() const { return titre_; }
    QString sousTitre() const { return sousTitre_; }
    QColor accent() const { return accent_; }
    QString sousTitreAffiche() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void couper();

    QString titre_;
    QString sousTitre_;
    QColor accent_;
    QLabel* titreLabel_;
    QLabel* sousTitreLabel_;
};

// The grades' entry: the current year, the year's periods and the five ways into the feature.
class BulletinsHubPage : public state::ConsumerWidget {
    Q_OBJECT
public:
    explicit BulletinsHubPage(state::ProviderScope& scope, QWidget* parent = nullptr);
    ~BulletinsHubPage() override;

    ui::AppBar* appBar() const { return appBar_; }
    QString annee() const;
    // "chargement", "erreur", "vide", "refus" or "periodes".
    QString etatPeriodes() const;
    QString texteErreur() const;
    page_parts::MessageView* refus() const { return refus_; }
    QList<_PeriodeChip*> puces() const;
    QPushButton* boutonCreer() const { return creer_; }
    QList<_ActionTile*> tuiles() const;

protected:
    void render() override;

private:
    void empiler(const QString& route);

    ui::AppBar* appBar_;
    QLabel* annee_;
    QStackedWidget* periodes_;
    QProgressBar* chargement_;
    QLabel* erreur_;
    QWidget* vide_;
    QPushButton* creer_;
    page_parts::MessageView* refus_;
    QWidget* puces_;
    QWidget* tuilesZone_;
};

} // namespace korvane
