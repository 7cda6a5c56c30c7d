#pragma once

// Small pieces the grades pages share: a tinted square with a short code, a status chip, the
// list body of a management page and a dialog's saving actions.

#include <QColor>
#include <QLabel>
#include <QString>
#include <QWidget>

class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace korvane {

namespace ui {
class BusyButton;
}

// A rounded square tinted with `couleur` at 12 %, the text in bold in that colour, cut with an
// ellipsis when too long.
class CarreCode : public QWidget {
public:
    CarreCode(const QString& texte, const QColor& couleur, int cote, QWidget* parent = nullptr);
    QString texte() const { return texte_; }
    QColor couleur() const { return couleur_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString texte_;
    QColor couleur_;
};

// A pill with its text in `couleur` on that colour at 12 %.
class Puce : public QLabel {
public:
    Puce(const QString& texte, const QColor& couleur, QWidget* parent = nullptr);
    QColor couleur() const { return couleur_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor couleur_;
};

// The body of a management page: loading, "Erreur : …" in red, the empty state, or the list.
struct CorpsListe {
    QStackedWidget* pile = nullptr;
    QWidget* chargement = nullptr;
    QWidget* erreur = nullptr;
    QLabel* texteErreur = nullptr;
    QWidget* vide = nullptr;
    QScrollArea* liste = nullptr;
};
// `vide` gets the light-green disc with `icone`, the title, the centred grey text and the button.
CorpsListe corpsListe(const QString& icone, const QString& titreVide, const QString& texteVide,
                      QPushButton* boutonVide, QWidget* parent);

// The filled green button of a form.
ui::BusyButton* boutonEnregistrer();

} // namespace korvane
