#include "core/widgets/kept_input.h"

#include "core/theme/palette.h"
#include "framework/ui/text.h"

#include <QLabel>

namespace korvane::kept_input {

QString notice(const QString& readValue) {
    return QStringLiteral("Le service indique ") + readValue + QStringLiteral(" ; votre saisie est gardée.");
}

QLabel* makeNote(QWidget* parent) {
    QLabel* note = ui::makeText(ui::Text::Caption, {}, {.color = palette::amber}, "noteSaisieGardee", parent);
    note->setWordWrap(true);
    note->hide();
    return note;
}

void show(QLabel* note, const QString& readValue) {
    note->setText(readValue.isEmpty() ? QString() : notice(readValue));
    note->setVisible(!readValue.isEmpty());
}

} // namespace korvane::kept_input
