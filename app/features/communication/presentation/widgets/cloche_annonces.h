#pragma once

#include "framework/state/consumer_widget.h"

class QLabel;
class QToolButton;

namespace korvane {

// The announcements bell of the dashboard's top bar: the signed-in user's unread count as a
// badge ("99+" from 100 on, none at 0), and a press that opens "/annonces" over the page.
class ClocheAnnonces : public state::ConsumerWidget {
    Q_OBJECT
public:
    explicit ClocheAnnonces(state::ProviderScope& scope, QWidget* parent = nullptr);

    QToolButton* bouton() const { return bouton_; }
    QLabel* badge() const { return badge_; }
    qint64 nombre() const { return nombre_; }

    // "Mes annonces", or with the count: "Mes annonces (1 non lue)", "Mes annonces (3 non lues)".
    static QString infoBulle(qint64 nombre);
    static QString texteBadge(qint64 nombre);

protected:
    void render() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placerBadge();

    QToolButton* bouton_;
    QLabel* badge_;
    qint64 nombre_ = -1;
};

} // namespace korvane
