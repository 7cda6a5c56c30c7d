#pragma once

#include "framework/state/consumer_widget.h"

#include <QList>
#include <QString>

#include <memory>

class QPushButton;
class QToolButton;

namespace korvane {

struct CorpsListe;
namespace ui {
class AppBar;
}

// The shell the subjects and periods pages share: an app bar with back and refresh (also F5),
// the list body with its empty state and its create button, and the floating add button. A
// subclass fills the list in render() and says what refreshing and creating do.
class ManagementListPage : public state::ConsumerWidget {
    Q_OBJECT
public:
    ~ManagementListPage() override;

    ui::AppBar* appBar() const { return appBar_; }
    QToolButton* boutonActualiser() const { return actualiser_; }
    QPushButton* boutonAjouter() const { return ajouter_; }
    QPushButton* boutonCreerVide() const { return creerVide_; }
    // "chargement", "erreur", "vide", "refus" or "liste".
    QString etatCorps() const;
    QString texteErreur() const;
    QString texteRefus() const;
    // One widget per row, in list order; a card.
    QList<QWidget*> tuiles() const;

protected:
    struct Texts {
        QString title;
        QString objectName;
        QString createEmpty;
        QString emptyIcon;
        QString emptyTitle;
        QString emptyText;
        QString addFloating;
    };
    ManagementListPage(state::ProviderScope& scope, const Texts& texts, QWidget* parent);

    CorpsListe& corps() { return *corps_; }
    // The refresh button and F5.
    virtual void refresh() = 0;
    // The create buttons, the empty state's and the floating one.
    virtual void create() = 0;
    void resizeEvent(QResizeEvent* event) override;

private:
    ui::AppBar* appBar_;
    QToolButton* actualiser_;
    QPushButton* creerVide_;
    std::unique_ptr<CorpsListe> corps_;
    QPushButton* ajouter_;
};

} // namespace korvane
