#pragma once

#include "Platform/Foundation/IndexSet.h"
#include "Platform/Foundation/Range.h"

#include <QList>
#include <QString>

#include <memory>

class VKTHTMLLookupTable;
class VKTQHTML1TextLocator;
class VKTTextLocator;
class VKTTextLookupTable;

namespace Platform {
class Error;
}

/*!
    \brief Maps positions of a QHTML1 text to its QHTML2 conversion, whose plain text differs
    from the QHTML1 one only in white space, in the text of form input elements and in
    horizontal rules.

    Both plain texts are reduced (the input-element text of each side, and the rules of the
    QHTML2 side, taken out) and stripped of white space; the stripped texts must be the same up
    to composition, otherwise no mapping is made (VKTErrorDomain 138 "Unable to create mapping
    for locators."). A QHTML1 range is then mapped by counting the characters that are not white
    space; the white space at and around its edges is carried over as far as the QHTML2 text
    has white space at that place, a range that lost all its characters is widened by one, and
    a range that covers input-element text or takes in a rule reports that its text changed.

    All positions are natural positions (composed character sequences) unless named code-unit
    positions. White space is the white-space-and-newline set (category Z, tab, line feed,
    vertical tab, form feed, carriage return, U+0085).

    \note Thread: any; the tables are read only.
*/
class VKTQHTMLPlainTextMapping
{
public:
    // \a inputElementCodeUnitRanges: the code-unit ranges of the input elements in the QHTML1
    // plain text (first list) and in the QHTML2 plain text (last list). Null with \a error
    // when the texts differ in more than white space.
    [[nodiscard]] static std::unique_ptr<VKTQHTMLPlainTextMapping>
    mapping(std::shared_ptr<const VKTTextLookupTable> QHTML1Table,
            std::shared_ptr<const VKTHTMLLookupTable> QHTML2Table,
            const QList<QList<Platform::Range>> &inputElementCodeUnitRanges,
            Platform::Error *error);

    // The locator of the QHTML2 text for \a locator. \a nonWhitespaceChanged (when given) is
    // only ever set to true: start it at false.
    VKTTextLocator QHTML2LocatorForQHTML1Locator(const VKTQHTML1TextLocator &locator,
                                                 bool *nonWhitespaceChanged = nullptr) const;

    const std::shared_ptr<const VKTTextLookupTable> &textLookupTable1() const { return m_table1; }
    const std::shared_ptr<const VKTHTMLLookupTable> &textLookupTable2() const { return m_table2; }
    const QString &compressedString() const { return m_compressedString; }
    const Platform::IndexSet &whitespaceIndexes1() const { return m_whitespaceIndexes1; }
    const Platform::IndexSet &whitespaceIndexes2() const { return m_whitespaceIndexes2; }
    const Platform::IndexSet &additionalQHTML1NaturalIndexes() const { return m_additional1; }
    const Platform::IndexSet &additionalQHTML2NaturalIndexes() const { return m_additional2; }

    // The white-space code units of \a string and, in \a resultString, the string without them.
    static Platform::IndexSet whitespaceIndexesForString(const QString &string,
                                                         QString *resultString);
    static Platform::IndexSet naturalIndexesForCodePointIndexes(const Platform::IndexSet &indexes,
                                                                const VKTTextLookupTable &table);
    qint64 compressNaturalIndex(qint64 index) const;
    qint64 decompressNaturalIndex(qint64 index, bool rightAlignment) const;

private:
    VKTQHTMLPlainTextMapping() = default;
    void prepareWhitespaceCounts();

    std::shared_ptr<const VKTTextLookupTable> m_table1;
    std::shared_ptr<const VKTHTMLLookupTable> m_table2;
    QString m_compressedString;
    Platform::IndexSet m_whitespaceIndexes1;
    Platform::IndexSet m_whitespaceIndexes2;
    Platform::IndexSet m_additional1;
    Platform::IndexSet m_additional2;
    // For the compression and decompression by binary search: the starts of the QHTML1 white
    // space ranges, and how much white space comes before each range (one more entry: all of
    // it); the same counts of the QHTML2 ranges, and each QHTML2 range's start less the white
    // space before it (the least index whose decompression passes the range).
    QList<qint64> m_whitespaceStarts1;
    QList<qint64> m_whitespaceBefore1;
    QList<qint64> m_whitespacePassing2;
    QList<qint64> m_whitespaceBefore2;
};
