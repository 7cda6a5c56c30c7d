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

QString quoted(const QString& value) {
    const QString t = value.trimmed();
    return t.isEmpty() ? QStringLiteral("aucune valeur") : QStringLiteral("« ") + t + QStringLiteral(" »");
}

QLabel* Fields::note(const QString& key, QWidget* parent) {
    QLabel* line = makeNote(parent);
    line->setProperty("champ", key);
    notes_.insert(key, line);
    return line;
}

void Fields::filled(const Values& read) {
    filled_ = true;
    shown_ = read_ = read;
    for (QLabel* line : std::as_const(notes_))
        show(line, {});
}

bool Fields::refill(const Values& read, const Values& current,
                    const std::function<void(const QString&)>& fill,
                    const std::function<QString(const QString&)>& text) {
    if (read == read_)
        return false;
    read_ = read;
    for (auto it = read.cbegin(); it != read.cend(); ++it) {
        const QString now = current.value(it.key());
        const Refill r = kept_input::refill(shown_.value(it.key()), now, it.value());
        if (!r.kept) {
            shown_.insert(it.key(), it.value());
            if (now != it.value())
                fill(it.key());
        }
        if (QLabel* line = notes_.value(it.key()))
            show(line, r.readDiffers ? text(it.key()) : QString());
    }
    return true;
}

} // namespace korvane::kept_input
