#include "core/widgets/bloc_erreur.h"

#include "core/theme/palette.h"
#include "core/widgets/icone.h"
#include "framework/ui/text.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

BlocErreur::BlocErreur(QWidget* parent)
    : QWidget(parent)
    , message_(ui::makeText(ui::Text::Body))
    , reessayer_(new QPushButton(QStringLiteral("Réessayer"))) {
    auto* icone = new QLabel;
    icone->setPixmap(pixmapIcone(QStringLiteral("error"), palette::red, 64));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    reessayer_->setIcon(korvane::icone(QStringLiteral("refresh"), palette::white, 18));
    auto* colonne = new QVBoxLayout(this);
    colonne->addStretch(1);
    colonne->addWidget(icone, 0, Qt::AlignHCenter);
    colonne->addWidget(message_);
    colonne->addSpacing(8);
    colonne->addWidget(reessayer_, 0, Qt::AlignHCenter);
    colonne->addStretch(1);
}

void BlocErreur::setMessage(const QString& message) {
    message_->setText(message);
}

QString BlocErreur::message() const {
    return message_->text();
}

} // namespace korvane
