#include "framework/ui/stale_line.h"

#include "framework/http/service_unavailable.h"
#include "framework/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>

namespace korvane::ui {

QString StaleLine::text() {
    // A 503 is an answer, given at once, and a refused connection no wait at all: neither is slow.
    switch (http::serviceSilence()) {
    case http::ServiceSilence::unavailable:
        return QStringLiteral("Données enregistrées sur ce poste : le service est indisponible.");
    case http::ServiceSilence::unreachable:
        return QStringLiteral("Données enregistrées sur ce poste : le service est injoignable.");
    case http::ServiceSilence::slow:
        break;
    }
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
    unavailable_ = http::onServiceSilenceChanged([label = label_] { label->setText(text()); });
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
