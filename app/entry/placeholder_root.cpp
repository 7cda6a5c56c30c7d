/*
 * Builds a plain green page with one translucent white line of text centred in it.
 */
#include "entry/placeholder_root.h"

#include <QLabel>
#include <QVBoxLayout>

namespace korvane::entry {

PlaceholderRoot::PlaceholderRoot(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("placeholderRoot"));
    // As a child widget, the page fills itself with its palette's Window colour only when this is
    // set; otherwise the parent's background shows through.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0x00, 0x6B, 0x3C));
    setPalette(palette);

    auto* message = new QLabel(QStringLiteral("Vérification de la session\u2026"), this);
    message->setObjectName(QStringLiteral("sessionCheckMessage"));
    message->setAlignment(Qt::AlignCenter);
    message->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 191);"));

    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(message);
    layout->addStretch();
}

} // namespace korvane::entry
