/*
 * Stacks a title bar above a centred message that takes the remaining height.
 */
#include "framework/routing/error_page.h"

#include "framework/ui/app_bar.h"

#include <QLabel>
#include <QVBoxLayout>

namespace korvane::routing {

ErrorPage::ErrorPage(const RouteMatch& match, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("errorPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ui::AppBar(QStringLiteral("Erreur"), this));
    auto* message = new QLabel(messageFor(match), this);
    message->setObjectName(QStringLiteral("errorMessage"));
    // The address is shown as it stands: without this, a label may take tags in it for rich text.
    message->setTextFormat(Qt::PlainText);
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(message, 1);
}

// Every kind other than TooManyRedirects, None included, gets the "Page introuvable" wording.
QString ErrorPage::messageFor(const RouteMatch& match) {
    if (match.error == RouteErrorKind::TooManyRedirects)
        return QStringLiteral("Trop de redirections : ") + match.location;
    return QStringLiteral("Page introuvable : ") + match.location;
}

} // namespace korvane::routing
