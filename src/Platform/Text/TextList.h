#pragma once

#include <QString>

#include <memory>

namespace Platform {

/*!
    \brief A list that paragraph styles carry: the format of its item markers, its options and the
    number of its first item. Shared by its paragraphs through std::shared_ptr; equality of lists
    is identity, as paragraph styles compare them.

    A marker format is text with one placeholder in braces, for example "{decimal}." or
    "({lower-roman})": "{box}", "{check}", "{circle}", "{diamond}", "{disc}", "{hyphen}",
    "{square}" give a fixed symbol; "{decimal}", "{octal}", "{lower-hexadecimal}",
    "{upper-hexadecimal}", "{lower-alpha}" (also "{lower-latin}"), "{upper-alpha}" (also
    "{upper-latin}"), "{lower-roman}", "{upper-roman}" give the item number in that style.
*/
class TextList
{
public:
    enum Option : unsigned {
        // Nested lists show the markers of their enclosing lists before their own.
        PrependEnclosingMarker = 1u << 0,
    };
    using Options = unsigned;

    explicit TextList(const QString &markerFormat = {}, Options options = 0);

    const QString &markerFormat() const { return m_markerFormat; }
    Options listOptions() const { return m_listOptions; }
    qint64 startingItemNumber() const { return m_startingItemNumber; }
    void setStartingItemNumber(qint64 number) { m_startingItemNumber = number; }

    /*!
        The marker of item \a itemNumber: the format with its placeholder replaced. Numbers that a
        style cannot write (0 or below for letters and roman numerals, above 3999 for roman
        numerals) are written in decimal; an unknown placeholder is left as it stands.
    */
    QString markerForItemNumber(qint64 itemNumber) const;

    // "<TextList: 0x…> markerFormat", for diagnostics.
    QString debugDescription() const;

private:
    QString m_markerFormat;
    Options m_listOptions;
    qint64 m_startingItemNumber = 1;
};

using TextListPointer = std::shared_ptr<TextList>;

} // namespace Platform
