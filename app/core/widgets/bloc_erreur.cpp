/*
 * Holds two alternative views in one widget, an error block with a retry button and a refusal
 * view, and shows one at a time. The constructor starts on the error block; `setMessage` and
 * `afficherRefus` each fill their own view and then swap the two, so a page may call them in any
 * order and as often as it likes. `message` answers for whichever view is up.
 */
#include "core/widgets/bloc_erreur.h"

#include "core/theme/palette.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_parts.h"
#include "framework/ui/retry_button.h"
#include "framework/ui/text.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

BlocErreur::BlocErreur(QWidget* parent)
    : QWidget(parent)
    , erreur_(new QWidget)
    , message_(ui::makeText(ui::Text::Body))
    , reessayer_(ui::retryButton())
    , refus_(new page_parts::MessageView) {
    auto* icone = new QLabel;
    icone->setPixmap(pixmapIcone(QStringLiteral("error"), palette::red, 64));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    reessayer_->setIcon(korvane::icone(QStringLiteral("refresh"), palette::white, 18));
    auto* colonne = new QVBoxLayout(erreur_);
    colonne->addStretch(1);
    colonne->addWidget(icone, 0, Qt::AlignHCenter);
    colonne->addWidget(message_);
    colonne->addSpacing(8);
    colonne->addWidget(reessayer_, 0, Qt::AlignHCenter);
    colonne->addStretch(1);
    refus_->setObjectName(QStringLiteral("refus"));
    refus_->hide();
    auto* pile = new QVBoxLayout(this);
    pile->setContentsMargins(0, 0, 0, 0);
    pile->addWidget(erreur_);
    pile->addWidget(refus_);
}

void BlocErreur::setMessage(const QString& message) {
    message_->setText(message);
    refus_->hide();
    erreur_->show();
}

void BlocErreur::afficherRefus(const Failure& refus) {
    refus_->afficherRefus(refus);
    erreur_->hide();
    refus_->show();
}

QString BlocErreur::message() const {
    return montreUnRefus() ? refus_->texte() : message_->text();
}

bool BlocErreur::montreUnRefus() const {
    // `isHidden` looks only at the view's own explicit hide, so the answer holds even before the
    // page is on screen, when `isVisible` would be false for both views.
    return !refus_->isHidden();
}

} // namespace korvane
