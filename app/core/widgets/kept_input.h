#pragma once

// A form or grid shown from the store is filled again when a later read of its records comes (the
// service's late answer, its return, a synchronisation run): what the user changed there and has
// not saved stays, and where the read brings yet another value the field says so.

#include <QString>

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

} // namespace korvane::kept_input
