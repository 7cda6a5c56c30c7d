#pragma once

// Pieces the list pages and forms of several features share (establishments, years, users,
// fee schedules, students, classes).

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace korvane::page_parts {

// The rounded button floating at the bottom right of a page, with a plus icon.
QPushButton* boutonFlottant(const QString& libelle, QWidget* page);
void placerBoutonFlottant(QPushButton* bouton, QWidget* page);

// The content of a list page: a column at most 820 wide, centred, with room under it for the
// floating button. Gives the column's layout; its widget is `contenu`.
QVBoxLayout* colonneCentree(QWidget* contenu, int espacement);
// Puts a new content in the list, where the old one was scrolled to.
void remplacerContenu(QScrollArea* liste, QWidget* contenu);

// An icon, large, in a lightly tinted circle of the same colour.
class IconeRonde : public QWidget {
public:
    IconeRonde(const QString& icone, const QColor& couleur, int diametre, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString icone_;
    QColor couleur_;
    int diametre_;
};

// A centred column: a round icon and a text under it.
class MessageView : public QWidget {
public:
    explicit MessageView(QWidget* parent = nullptr);
    void afficher(const QString& icone, const QColor& couleur, const QString& texte);
    QString texte() const;
    QString icone() const { return icone_; }

private:
    QWidget* cadreIcone_;
    IconeRonde* rond_ = nullptr;
    QLabel* texte_;
    QString icone_;
};

// A light red band with its message, at the top of a form.
class BandeErreur : public QWidget {
public:
    explicit BandeErreur(QWidget* parent = nullptr);
    void setTexte(const QString& texte);
    QString texte() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QLabel* texte_;
};

} // namespace korvane::page_parts
