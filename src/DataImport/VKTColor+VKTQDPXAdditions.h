#pragma once

#include <QHash>
#include <QString>

#include <array>
#include <optional>

namespace Platform {
class ManagedObjectContext;
}
class VKTColor;

/*!
    \brief The colours of REFI-QDA files ("#RRGGBB", or "#RGB" where each digit d stands for 17 × d,
    so "#FFF" is white; as other programs write them also "#RRGGBBAA", whose opacity is dropped, and
    "rgb(r, g, b)" of decimals 0 to 255): the colour of the project with that foreground (a preset
    counts), or a new one named by its digits, whose background is the foreground lightened toward
    white by three quarters (c + (255 − c) × 0.75, rounded; the name is the six digits for the
    longer forms). A text of another length, with a character after the first that is no hexadecimal
    digit, or a colour function out of range gives no colour.

    \note Thread: the context's queue.
*/
namespace VKTQDPXColor {

// The red, green and blue of a colour text; nothing when it is no REFI-QDA colour.
std::optional<std::array<int, 3>> componentsOfRotterdamColorString(const QString &string);

VKTColor *colorFromRotterdamColorString(const QString &string,
                                        Platform::ManagedObjectContext *context);

// The colours one run found or made, by red, green and blue: a run that reads the same colour for
// thousands of codes asks the project once per colour. Only for a run that deletes no colour and
// makes none by other means while it lives.
using KnownColors = QHash<quint32, VKTColor *>;

// As above, answering from \a known where it holds the colour and noting what it finds there.
VKTColor *colorFromRotterdamColorString(const QString &string,
                                        Platform::ManagedObjectContext *context,
                                        KnownColors &known);

} // namespace VKTQDPXColor
