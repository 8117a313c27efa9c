#pragma once

#include <QMetaType>
#include <QString>

class QFont;

namespace Platform {

/*!
    \brief A font as attributed strings carry it: family, point size and the bold and italic
    traits. A plain value; equal when all three agree.

    toQFont() gives the Qt font to draw with; fromQFont() reads the three values back (any weight
    of QFont::DemiBold or heavier counts as bold). A default-constructed font has no family and is
    not valid.
*/
class Font
{
public:
    // Symbolic traits, as bits.
    enum Trait : unsigned {
        ItalicTrait = 1u << 0,
        BoldTrait = 1u << 1,
    };
    using Traits = unsigned;

    Font() = default;
    Font(const QString &family, double pointSize, Traits traits = 0);

    // The family of the application's default font at \a pointSize.
    [[nodiscard]] static Font systemFont(double pointSize);
    [[nodiscard]] static Font fromQFont(const QFont &font);
    QFont toQFont() const;

    bool isValid() const { return !m_family.isEmpty(); }
    const QString &family() const { return m_family; }
    // In points; never negative.
    double pointSize() const { return m_pointSize; }
    Traits traits() const { return m_traits; }
    bool isBold() const { return (m_traits & BoldTrait) != 0; }
    bool isItalic() const { return (m_traits & ItalicTrait) != 0; }

    // The same family and traits at another size: the font rebuilt from its descriptor.
    [[nodiscard]] Font withPointSize(double pointSize) const;
    [[nodiscard]] Font withTraits(Traits traits) const;

    // "\"Family 12.00 pt.\"", with " bold" and " italic" before the closing quotation mark.
    QString description() const;

    friend bool operator==(const Font &, const Font &) = default;

private:
    QString m_family;
    double m_pointSize = 0.0;
    Traits m_traits = 0;
};

} // namespace Platform

Q_DECLARE_METATYPE(Platform::Font)
