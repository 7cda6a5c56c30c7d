#pragma once

// A form or grid shown from the store is filled again when a later read of its records comes (the
// service's late answer, its return, a synchronisation run): what the user changed there and has
// not saved stays, and where the read brings yet another value the field says so.

#include "framework/state/async_value.h"
#include "framework/state/provider_scope.h"
#include "framework/ui/busy_button.h"

#include <QMap>
#include <QPointer>
#include <QString>

#include <functional>

class QLabel;
class QWidget;

namespace korvane::kept_input {

// What a field does with a later read.
struct Refill {
    // The user changed the field since it was last filled, to another value than the read's: it
    // keeps what they typed.
    bool kept = false;
    // Kept, and the read's value is not the one the user saw either.
    bool readDiffers = false;
};

// `shown`: what the field was last filled with, as the user saw it before changing it; `current`:
// what it holds now; `read`: what the later read brings. Values compare as the field means them
// (a grade "17" and "17,00" alike). A field not kept takes `read`, which then becomes `shown`.
template <typename T> Refill refill(const T& shown, const T& current, const T& read) {
    Refill r;
    r.kept = !(current == shown) && !(current == read);
    r.readDiffers = r.kept && !(read == shown);
    return r;
}

// "Le service indique 15,00 ; votre saisie est gardée." `readValue` as the field shows it.
QString notice(const QString& readValue);

// The line under a kept field whose read differs, in the amber of the pages' warnings; hidden
// until `show` is given a value.
QLabel* makeNote(QWidget* parent = nullptr);
// Shows `notice(readValue)`, or hides the line for an empty `readValue`.
void show(QLabel* note, const QString& readValue);

// "« Maradi »", or "aucune valeur" for an empty one: a text as a line under a field tells it.
QString quoted(const QString& value);

// A form's values by field, each as the field means it (a text trimmed, a choice's index, a day),
// so that what the user sees and what a read brings compare.
using Values = QMap<QString, QString>;

// The fields of a form filled from a record and filled again by each later read of it, each with
// its line under it: the rule of `refill` for a whole form.
class Fields {
public:
    // The line under the field `key` (its "champ" property), hidden until a read differs. A line
    // made again for a key (a row laid out anew) says what the key's last one said: give it its
    // `parent` then, as a widget shown before it has one is hidden again by its parent's coming.
    QLabel* note(const QString& key, QWidget* parent = nullptr);
    // The form was filled with `read` whole: what every field shows.
    void filled(const Values& read);
    bool isFilled() const { return filled_; }
    // A later read `read`, the fields holding `current`: each field the user left takes the read
    // (`fill(key)`, where it shows another value), in the order of the keys; each one typed keeps
    // it, its line giving the read's value (`text(key)`) where the user did not see that one
    // either. False when the read brings nothing new since the last. A key missing from a set of
    // values (a row the read or the user removed) holds the empty value.
    bool refill(const Values& read, const Values& current, const std::function<void(const QString&)>& fill,
                const std::function<QString(const QString&)>& text);

private:
    Values shown_;
    Values read_;
    QMap<QString, QPointer<QLabel>> notes_;
    QMap<QString, QString> texts_;
    bool filled_ = false;
};

// The read a form opened on a record follows (followAfresh), and its save: a save pressed while
// that read is under way (its first answer, or the service's after the store's, or the store read
// again after it) waits for it, saying so, and goes once the read has filled the form again, so
// that it sends the fields the user changed over the latest copy. The read's own request bounds
// the wait: its failure or time-out ends it, over the store's copy. Offline, or while the service
// leaves requests unanswered, nothing is awaited.
class FollowedRead {
public:
    FollowedRead() = default;
    FollowedRead(const FollowedRead&) = delete;
    FollowedRead& operator=(const FollowedRead&) = delete;

    // "Lecture de la fiche en cours…", with its wheel, a full-width row right-aligned under the
    // form's actions: shown while a save waits. Hidden, it keeps no place.
    static QString waitingText();
    QWidget* waitingLine(QWidget* parent = nullptr);
    // The save's button, busy while a save waits.
    void setButton(ui::BusyButton* button);

    bool underWay() const { return underWay_; }
    bool saveWaiting() const { return bool(pending_); }
    // Sends now, or once the read is over (a second press meanwhile changes nothing).
    void save(std::function<void()> send);
    // A value of the read came, the form filled from it: `underWay` while it is loading or awaits
    // the service's late answer.
    void seen(bool underWay);
    template <typename T> void seen(const state::AsyncValue<T>& value) {
        seen(value.isLoading() || value.isAwaitingLate());
    }

private:
    void showWaiting(bool waiting);

    bool underWay_ = false;
    std::function<void()> pending_;
    QPointer<QWidget> line_;
    QPointer<ui::BusyButton> button_;
};

// A form opened on a record reads it afresh, then follows it: whatever an earlier opening or another
// page left read is not what it starts from (online, the service is asked again, its answer coming
// late after the store's), and `onValue` gets every value of `provider` from that read on, until
// `owner` goes: the first to fill the form, the later ones to fill it again through Fields::refill.
// With `read` (the owner's), each value then tells it whether the read is still under way, and a
// save waiting for it goes once the form took the read.
template <typename P, typename F>
void followAfresh(state::ProviderScope& scope, const P& provider, QObject* owner, F onValue) {
    scope.invalidate(provider);
    scope.listen(provider, owner, std::move(onValue), true);
}
template <typename P, typename F>
void followAfresh(state::ProviderScope& scope, const P& provider, QObject* owner, F onValue, FollowedRead& read) {
    followAfresh(scope, provider, owner, [onValue = std::move(onValue), &read](const auto& value) {
        onValue(value);
        read.seen(value);
    });
}

} // namespace korvane::kept_input
