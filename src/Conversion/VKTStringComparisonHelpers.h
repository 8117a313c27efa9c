#pragma once

#include "Common/VKTAttributedStringDifference.h"
#include "Common/VKTStringDifference.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The checks of a conversion, a bit set: 1 plain texts, 2 attributed strings, 4 paragraph
// attributes reset before comparing attributed strings, 8 white space ignored (word by word),
// 16 the view's own text (without the lookup table's repairs). Documents use 11, memos and
// comments 31, the editors' saves 25.
enum VKTHTMLStringComparisonOption : quint64 {
    VKTHTMLStringComparePlainTextStrings = 1,
    VKTHTMLStringCompareAttributedStrings = 2,
    VKTHTMLStringCompareResettingParagraphAttributes = 4,
    VKTHTMLStringCompareIgnoringWhitespace = 8,
    VKTHTMLStringCompareWebViewText = 16,
};

/*!
    \brief Whether the plain text of a QHTML1 text and that of its QHTML2 conversion say the
    same, and where they first differ.

    Ignoring white space, the texts are compared word by word (words are the runs between
    white-space characters): a QHTML1 word may be split across following QHTML2 words, two
    QHTML1 words may never join into one. A difference counts its position in the QHTML1 text
    without white space; when a QHTML1 word ran on into the next one, its user info says
    "Likely failure reason": "Missing whitespace", and "Context" lists the QHTML1 words around.

    \note Thread: any (no state).
*/
class VKTPlainTextComparisonHelper
{
public:
    static bool compareQHTML1PlainTextString(const QString &qhtml1, const QString &qhtml2,
                                             bool ignoringWhitespace,
                                             std::optional<VKTStringDifference> *firstDifference);
    static QStringList nonWhitespaceComponentsFromString(const QString &string);
    static bool
    compareQHTML1NonWhitespaceComponents(const QStringList &qhtml1, const QStringList &qhtml2,
                                         std::optional<VKTStringDifference> *firstDifference);
};

/*!
    \brief The same for attributed strings: characters with their formatting, attachments
    ignored. With option 4 paragraph spacing and indents are reset on both sides first; with
    option 8 the words are compared, and when that fails once more with the QHTML1 words of
    list paragraphs passed over (the phantom entries of lists), which then counts. Word matching
    ends as equal once the QHTML1 words reach the number of QHTML2 words.

    \note Thread: any (no state).
*/
class VKTAttributedStringComparisonHelper
{
public:
    static bool
    compareQHTML1AttributedString(const Platform::AttributedString &qhtml1,
                                  const Platform::AttributedString &qhtml2, quint64 options,
                                  std::optional<VKTAttributedStringDifference> *firstDifference);
    static QList<Platform::AttributedString>
    nonWhitespaceComponentsFromAttributedString(const Platform::AttributedString &string);
    static Platform::AttributedString
    joinedAttributedComponentsFromArray(const QList<Platform::AttributedString> &components);
    static bool compareQHTML1NonWhitespaceComponents(
        const QList<Platform::AttributedString> &qhtml1,
        const QList<Platform::AttributedString> &qhtml2,
        std::optional<VKTAttributedStringDifference> *firstDifference, bool skipPhantomListEntries);
};
