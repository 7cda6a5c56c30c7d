#pragma once

// Small pieces the grades pages share: a tinted square with a short code, a status chip, the
// list body of a management page and a dialog's saving actions.

#include "core/errors/exception_text.h"
#include "core/errors/result.h"
#include "core/widgets/page_parts.h"
#include "framework/async/settle.h"
#include "framework/state/async_value.h"
#include "framework/ui/snack_bar.h"

#include <QColor>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QStackedWidget>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QHBoxLayout;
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

// The body of a management page: loading, "Erreur : …" in red, the empty state, the refusal
// (named "refus"), or the list.
struct CorpsListe {
    QStackedWidget* pile = nullptr;
    QWidget* chargement = nullptr;
    QWidget* erreur = nullptr;
    QLabel* texteErreur = nullptr;
    QWidget* vide = nullptr;
    page_parts::MessageView* refus = nullptr;
    QScrollArea* liste = nullptr;
};
// `vide` gets the light-green disc with `icone`, the title, the centred grey text and the button.
CorpsListe corpsListe(const QString& icone, const QString& titreVide, const QString& texteVide,
                      QPushButton* boutonVide, QWidget* parent);

// The tiles the list shows, in order.
QList<QWidget*> tuilesAffichees(const CorpsListe& corps);

// A management tile: a card told apart by its "tuile" property (the theme finds cards by their
// object name) and by `idProperty`, its row laid out; addEditPencil ends the row with the pencil
// that edits it.
struct ManagementTile {
    QWidget* card;
    QHBoxLayout* row;
};
ManagementTile managementTile(const char* idProperty, const QString& id);
void addEditPencil(const ManagementTile& tile, std::function<void()> edit);

// Shows a management list as it reads: loading, the error, the refusal (page_parts::estRefus),
// the empty state (any other failed read shows as an empty list too), else one tile per row in
// the centred column.
template <typename T, typename Tuile>
void afficherListe(CorpsListe& corps, const state::AsyncValue<Result<std::vector<T>>>& valeur, Tuile tuile) {
    if (valeur.isLoading()) {
        corps.pile->setCurrentWidget(corps.chargement);
        return;
    }
    if (valeur.hasError()) {
        corps.texteErreur->setText(QStringLiteral("Erreur : ") + valeur.errorMessage());
        corps.pile->setCurrentWidget(corps.erreur);
        return;
    }
    if (valeur.value().isFailure() && page_parts::estRefus(valeur.value().failure())) {
        corps.refus->afficherRefus(*valeur.value().failure());
        corps.pile->setCurrentWidget(corps.refus);
        return;
    }
    if (valeur.value().isFailure() || valeur.value().value().empty()) {
        corps.pile->setCurrentWidget(corps.vide);
        return;
    }
    auto* contenu = new QWidget;
    QVBoxLayout* colonne = page_parts::colonneCentree(contenu, 8);
    for (const T& ligne : valeur.value().value())
        colonne->addWidget(tuile(ligne));
    colonne->addStretch(1);
    page_parts::remplacerContenu(corps.liste, contenu);
    corps.pile->setCurrentWidget(corps.liste);
}

// Saves `valeur` through `cas` and closes `dialogue` on a success; a save kept on this computer
// then says so on the page under it, in `differe`'s words (keptHere). A failure shows on red for
// 4 s and the dialog stays open. A dialog closed meanwhile is left alone.
template <typename Cas, typename Valeur>
QCoro::Task<> enregistrerPuisFermer(QPointer<QDialog> dialogue, std::shared_ptr<Cas> cas, Valeur valeur,
                                    std::function<void(bool)> occupe,
                                    std::function<QString(const Deferral&)> differe) {
    auto ecriture = async::settle(cas->call(std::move(valeur)));
    const auto fin = co_await std::move(ecriture);
    if (!dialogue || !dialogue->isVisible())
        co_return;
    occupe(false);
    const QString erreur = fin.error ? describeException(fin.error)
                                     : (fin.value->isFailure() ? fin.value->failure()->message() : QString());
    if (erreur.isEmpty()) {
        const Deferral attente = fin.value->value().deferred;
        QPointer<QWidget> page = dialogue->parentWidget();
        dialogue->accept();
        if (attente && page && differe)
            ui::showSnackBar(page.data(), differe(attente), ui::SnackBarKind::Success);
        co_return;
    }
    ui::showSnackBar(dialogue.data(), erreur, ui::SnackBarKind::Error, std::chrono::seconds(4));
}

// A thin running bar, hidden until a list loads.
QProgressBar* barreFine();
// Red caption text, hidden until there is an error.
QLabel* libelleErreur();
// A picker: its label and icon over the drop-down, a thin bar while its list loads, the error
// under it.
QWidget* selecteur(const QString& libelle, const QString& nomIcone, QComboBox* liste, QProgressBar* barre,
                   QLabel* erreur);
// Refills `liste` only when its entries (id, text) changed: the drop-down may be the sender of
// this render. Selects `choisi`, or nothing.
void remplir(QComboBox* liste, const std::vector<std::pair<QString, QString>>& entrees,
             const std::optional<QString>& choisi);

// The bar while `valeur` loads, the error after `prefixe` when it failed.
template <typename T>
void montrerEtat(const state::AsyncValue<Result<T>>& valeur, QProgressBar* barre, QLabel* erreur,
                 const QString& prefixe) {
    barre->setVisible(valeur.isLoading());
    erreur->setVisible(valeur.hasError());
    if (valeur.hasError())
        erreur->setText(prefixe + valeur.errorMessage());
}

// The failure `valeur` holds when it keeps the list from this account (page_parts::estRefus):
// a page shows it in place of its pickers. Null otherwise.
template <typename T> FailurePtr refusDe(const state::AsyncValue<Result<T>>& valeur) {
    const Result<T>* resultat = valeur.valueOrNull();
    if (valeur.hasError() || !resultat || !resultat->isFailure() ||
        !page_parts::estRefus(resultat->failure()))
        return nullptr;
    return resultat->failure();
}

// The filled green button of a form.
ui::BusyButton* boutonEnregistrer();

} // namespace korvane
