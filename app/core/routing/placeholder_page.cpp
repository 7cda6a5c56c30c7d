#include "core/routing/placeholder_page.h"

#include "framework/ui/app_bar.h"
#include "framework/ui/text.h"

#include <QLabel>
#include <QVBoxLayout>

namespace korvane {

PlaceholderPage::PlaceholderPage(const QString& title, QWidget* parent)
    : QWidget(parent)
    , appBar_(new ui::AppBar(title, this)) {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(appBar_);
    auto* notice = ui::makeText(ui::Text::Body, QStringLiteral("Cette page sera bientôt disponible."),
                                {.tone = ui::Tone::Muted}, this);
    notice->setObjectName(QStringLiteral("placeholderNotice"));
    notice->setAlignment(Qt::AlignCenter);
    layout->addWidget(notice, 1);
}

QString PlaceholderPage::title() const {
    return appBar_->title();
}

} // namespace korvane
