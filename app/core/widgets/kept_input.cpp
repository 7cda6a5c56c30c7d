/*
 * Keeps what the user typed when a later read of the record arrives, and holds a save back until
 * that read is over. Fields remembers what each field last showed, the last read and the text of
 * each note: filled sets this baseline, and refill compares against it key by key. FollowedRead is
 * driven by seen, which records whether the read is under way and releases the save that was
 * stored meanwhile.
 */
#include "core/widgets/kept_input.h"

#include "core/theme/palette.h"
#include "framework/ui/spinner.h"
#include "framework/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>
#include <utility>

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
    // Compared with the last read, not with the fields, since a kept field differs from the read
    // anyway.
    if (read == read_)
        return false;
    read_ = read;
    QStringList keys = read.keys();
    // A key that was shown but is missing from the read joins the pass, so that its field is
    // compared with the empty value.
    for (auto it = shown_.cbegin(); it != shown_.cend(); ++it)
        if (!read.contains(it.key()))
            keys.append(it.key());
    std::sort(keys.begin(), keys.end());
    for (const QString& key : std::as_const(keys)) {
        const QString now = current.value(key);
        const QString value = read.value(key);
        // Shown "12", now "14", read "15": the field is kept and its line gives 15. The shown
        // value stays "12" then, so a later read of "12" clears the line, and one of "14" makes
        // the field follow the reads again.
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

QString FollowedRead::waitingText() {
    return QStringLiteral("Lecture de la fiche en cours… L'enregistrement suivra.");
}

QWidget* FollowedRead::waitingLine(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("lectureEnCours"));
    // Under the save's button, on its right.
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    row->addWidget(new ui::Spinner(14, 2), 0, Qt::AlignVCenter);
    row->addWidget(ui::makeText(ui::Text::Caption, waitingText(), {.tone = ui::Tone::Muted}), 0,
                   Qt::AlignVCenter);
    // The row may be made while a save is already waiting.
    line->setVisible(saveWaiting());
    line_ = line;
    return line;
}

void FollowedRead::setButton(ui::BusyButton* button) {
    button_ = button;
}

void FollowedRead::save(std::function<void()> send) {
    // The first stored save stands; a second press does not replace it.
    if (pending_)
        return;
    if (!underWay_) {
        send();
        return;
    }
    pending_ = std::move(send);
    showWaiting(true);
}

void FollowedRead::seen(bool underWay) {
    underWay_ = underWay;
    if (underWay_ || !pending_)
        return;
    // Emptied before the call, so that a save started from within send is not taken for a second
    // press. The waiting state is cleared first too, so that it cannot undo a busy state set by
    // send.
    const auto send = std::exchange(pending_, {});
    showWaiting(false);
    send();
}

void FollowedRead::showWaiting(bool waiting) {
    if (line_)
        line_->setVisible(waiting);
    if (button_)
        button_->setBusy(waiting);
}

} // namespace korvane::kept_input
