#pragma once

#include "Platform/Archiving/Coding.h"

#include <QColor>

namespace Platform {

/*!
    \brief A colour in a keyed archive, as the platform's colour class writes it ("NSColor"):
    "NSColorSpace" 1 (calibrated RGB) with "NSRGB", the components as text ("0.5 0.25 1" and
    the alpha after them when it is not 1), ending in a zero byte.

    Decoding also reads the device RGB space (2) and the two white spaces (3, 4 with
    "NSWhite"). Anything else (another space, components that are not numbers, fewer than
    needed, outside 0 to 1) refuses the archive with CoderReadCorruptError.

    registerForKeyedArchiving() makes the class known to unarchivers; call it before decoding.
*/
class ArchivedColor : public Coding
{
public:
    explicit ArchivedColor(const QColor &color)
        : m_color(color)
    { }

    QColor color() const { return m_color; }

    QString classNameForKeyedArchiver() const override;
    void encodeWithCoder(KeyedArchiver &coder) const override;

    static void registerForKeyedArchiving();
    // The colour of a decoded value (an ArchivedColor), invalid for anything else.
    static QColor colorOf(const QVariant &value);

private:
    QColor m_color;
};

} // namespace Platform
