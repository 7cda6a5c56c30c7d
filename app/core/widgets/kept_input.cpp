#include "core/widgets/kept_input.h"

#include "core/theme/palette.h"
#include "framework/ui/text.h"

#include <QLabel>

#include <algorithm>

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
    show(line, texts_.value(key));
    notes_.insert(key, line);
    return line;
}

void Fields::filled(const Values& read) {
    filled_ = true;
    shown_ = read_ = read;
    texts_.clear();
    for (QLabel* line : std::as_const(notes_))
        if (line)
            show(line, {});
}

bool Fields::refill(const Values& read, const Values& current,
                    const std::function<void(const QString&)>& fill,
                    const std::function<QString(const QString&)>& text) {
    if (read == read_)
        return false;
    read_ = read;
    QStringList keys = read.keys();
    for (auto it = shown_.cbegin(); it != shown_.cend(); ++it)
        if (!read.contains(it.key()))
            keys.append(it.key());
    std::sort(keys.begin(), keys.end());
    for (const QString& key : std::as_const(keys)) {
        const QString now = current.value(key);
        const QString value = read.value(key);
        const Refill r = kept_input::refill(shown_.value(key), now, value);
        if (!r.kept) {
            if (value.isEmpty())
                shown_.remove(key);
            else
                shown_.insert(key, value);
            if (now != value)
                fill(key);
        }
        const QString said = r.readDiffers ? text(key) : QString();
        if (said.isEmpty())
            texts_.remove(key);
        else
            texts_.insert(key, said);
        if (QLabel* line = notes_.value(key))
            show(line, said);
    }
    return true;
}

} // namespace korvane::kept_input
