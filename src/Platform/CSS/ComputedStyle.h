#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>

#include <array>

namespace Platform::CSS {

/*!
    \brief The computed style of one element: the recorded text-affecting properties (fonts,
    colours, alignment, direction, white space, decoration, lists, spacing, margins and
    paddings) in their canonical forms, plus "width" for the table measure.

    Canonical forms: colours "rgb(r, g, b)" ("rgba(r, g, b, a)" below full opacity, transparent
    "rgba(0, 0, 0, 0)"); lengths "Npx" (up to four decimals, em and percent font sizes resolved;
    percentages of a width as "N%"); font weights as numbers ("400", "700"); keywords in lower
    case ("start", "-webkit-center" kept); font families as written. "text-decoration" is the
    decoration in effect, its own lines with those of its ancestors ("underline line-through"
    or "none"), since a page draws an ancestor's decoration through its descendants. The style of
    an element outside the document has every value empty.
*/
class ComputedStyle
{
public:
    // The recorded list of every computed property, in the order a capture lists them.
    static const QList<QString> &everyComputedProperty();
    static constexpr int propertyCount = 29;

    // The value of a property of the list or of "width"; empty for any other name and for an
    // element outside the document.
    QString propertyValue(QStringView name) const;
    // Every property of the list with its value, in the list's order.
    QList<QPair<QString, QString>> properties() const;
    bool isEmpty() const { return !m_computed; }
    // The font size in pixels (0 for an element outside the document).
    double fontSize() const { return m_fontSize; }

    bool operator==(const ComputedStyle &) const = default;

private:
    friend class StyleEngine;
    // The recorded properties, then "width".
    std::array<QString, propertyCount + 1> m_values;
    double m_fontSize = 0;
    bool m_computed = false;
};

} // namespace Platform::CSS
