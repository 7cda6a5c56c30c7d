#include "framework/ui/stale_line.h"

#include "framework/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>

namespace korvane::ui {

QString StaleLine::text() {
    return QStringLiteral("Données enregistrées sur ce poste : le service tarde à répondre.");
}

StaleLine::StaleLine(QWidget* parent)
    : QWidget(parent)
    , label_(makeText(Text::Caption, text(), {.tone = Tone::Muted, .strong = true}, "texteDonneesLocales",
                      this)) {
    setObjectName(QStringLiteral("ligneDonneesLocales"));
    label_->setWordWrap(true);
    auto* rangee = new QHBoxLayout(this);
    rangee->setContentsMargins(16, 4, 16, 4);
    rangee->addWidget(label_, 1);
    // Hidden, it keeps its place: what sits under it (a grid being typed into) never moves when
    // it comes or goes.
    QSizePolicy place = sizePolicy();
    place.setRetainSizeWhenHidden(true);
    setSizePolicy(place);
    hide();
}

void StaleLine::follow(bool provisional) {
    setVisible(provisional);
}

} // namespace korvane::ui
