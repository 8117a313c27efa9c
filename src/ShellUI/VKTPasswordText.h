#pragma once

#include <QString>

class QLineEdit;

/*!
    Password text is cleared as soon as it has been used: the characters of a string are
    overwritten before it is emptied, and an entry field is emptied with its undo history (which
    would otherwise keep the typed text).
*/
namespace VKTPasswordText {

// Overwrites the characters of \a text (detaching it from shared copies first) and empties it.
void wipe(QString &text);
// Empties \a field and its undo history; null is ignored.
void wipe(QLineEdit *field);

} // namespace VKTPasswordText
