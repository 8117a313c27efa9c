#pragma once

#include "Conversion/VKTStringComparisonHelpers.h"
#include "Platform/Foundation/Range.h"
#include "Positions/VKTEncodedDOMRange.h"
#include "Positions/VKTTextLookupTable.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class VKTEDRLookupTable;
class VKTNativeTextLoader;

namespace Platform {
class AttributedString;
class IndexSet;
class Error;
namespace DOM {
class Document;
}
} // namespace Platform

/*!
    \brief Whether a QHTML2 conversion says the same as its QHTML1 text: each is loaded without
    a view (VKTNativeTextLoader: the QHTML1 text with an encoded-range table, the QHTML2 text with
    an HTML table), its canonical plain text (and, when asked, its attributed string) taken from
    the load, what the conversion replaces removed (the text of form input elements on either
    side, the horizontal rules of the QHTML2 side), and the two compared as plain texts and
    attributed strings (VKTPlainTextComparisonHelper, VKTAttributedStringComparisonHelper).

    The options are VKTHTMLStringComparisonOption bits; a call without bit 1 or 2 is a
    programming error (hard assertion). Option 16 takes the loaded text as it is, without the
    invisible characters, and removes nothing.

    The attributed string of a load carries, on the code units of each text node, the node's
    style as the native style cascade gives it (font, colour, underline, alignment; each under
    "VKTStyle.<name>"), so that two texts compare equal in formatting when their text shows
    the same.

    Errors (VKTErrorDomain): 152 "QHTML1/2 strings must not be nil." or "HTML string must not be
    nil.", 141 "Failed to load HTML string in HTMLStringComparisonHelper." after five loads (each
    retry logged), 154 "Plain texts are not equal." (VKTPlainTextFirstDifferenceKey),
    "Attributed strings are not equal." (VKTAttributedStringFirstDifferenceKey) or "Plain texts
    and attributed strings are not equal." (both).

    A caller that has loaded the QHTML1 text already (an encoded-range table of the very text
    this helper would load: the compared text with its runs beside elements wrapped) hands that
    load in with setQHTML1Load(); it is read instead of loading the text again, by the next
    comparison only. With setKeepsLoads(true) the load of the QHTML2 side stays available after
    a comparison (QHTML2Load()), for a caller that needs the same HTML table.

    \note Thread: any (each load is a tree of the calling thread's own).
*/
class VKTHTMLStringComparisonHelper
{
public:
    static constexpr int maximumLoadAttempts = 5;

    virtual ~VKTHTMLStringComparisonHelper();

    // \a inputElementEDRs: the input elements of the QHTML1 document (first list) and their
    // replacements in the QHTML2 document (last list).
    bool compareQHTML1String(const QString &qhtml1, const QString &qhtml2, quint64 options,
                             const QList<QList<VKTEncodedDOMRange>> &inputElementEDRs,
                             Platform::Error *error);

    // The canonical plain text of \a html loaded with a table of \a type; null with \a error
    // when it is missing or cannot be loaded. \a attributedString, when given, receives the
    // attributed string of the same text.
    QString canonicalStringForHTMLString(const QString &html, quint64 options,
                                         VKTTextLookupTableType type,
                                         const QList<QList<VKTEncodedDOMRange>> &inputElementEDRs,
                                         Platform::AttributedString *attributedString,
                                         Platform::Error *error);

    // \a plainText without the code units of \a indexes, range by range from the last; the same
    // for \a attributedString into \a outAttributedString when both are given.
    static QString
    plainTextByDeletingCharactersAtIndexes(const Platform::IndexSet &indexes,
                                           const QString &plainText,
                                           const Platform::AttributedString *attributedString,
                                           Platform::AttributedString *outAttributedString);

    // \a html (QHTML1) as an encoded-range table can describe it: each run of text beside
    // elements, or right in the body, in a span of its own (inline, so the plain text stays the
    // same, and each parent keeps its number of children). \a html itself when there is none.
    static QString QHTML1StringWithTextBesideElementsWrapped(const QString &html);
    // The same; when \a html itself is the answer, \a parsed (when given) receives the tree it
    // was read into, unchanged (HTMLParser::parseDocument of \a html), and none otherwise.
    static QString
    QHTML1StringWithTextBesideElementsWrapped(const QString &html,
                                              std::unique_ptr<Platform::DOM::Document> *parsed);

    // The code units of \a loader's text that a form control's range (as the conversion reports
    // it) stands for; the none range when it names nothing. On the calling thread.
    static Platform::Range codeUnitRangeForControlRange(const VKTNativeTextLoader &loader,
                                                        VKTEncodedDOMRange range);
    // The same in \a document, the tree that \a table (an encoded-range table) describes.
    static Platform::Range codeUnitRangeForControlRange(const Platform::DOM::Document &document,
                                                        const VKTEDRLookupTable &table,
                                                        VKTEncodedDOMRange range);

    // The code units that \a table (an encoded-range table of \a document) gives the horizontal
    // rules of the body, each placed as its rule among its parent's children.
    static QList<Platform::Range>
    horizontalRuleCodeUnitRanges(const Platform::DOM::Document &document,
                                 const VKTEDRLookupTable &table);

    // The load the next comparison reads its QHTML1 side from (see above); none loads the text.
    void setQHTML1Load(std::shared_ptr<const VKTNativeTextLoader> load);
    // The tree of the next comparison's QHTML2 text as HTMLParser::parseDocument reads it (a
    // caller that has read it already), loaded instead of parsing the text again.
    void setQHTML2Tree(std::unique_ptr<Platform::DOM::Document> tree);
    // Whether the load of the last comparison's QHTML2 side is kept; off by default.
    void setKeepsLoads(bool keeps) { m_keepsLoads = keeps; }
    // The last comparison's load of its QHTML2 side (an HTML table), when kept and loaded.
    const std::shared_ptr<const VKTNativeTextLoader> &QHTML2Load() const { return m_QHTML2Load; }

protected:
    // One load attempt: false when the text cannot be loaded.
    virtual bool loadHTMLString(VKTNativeTextLoader &loader, const QString &html);
    // The same attempt on the tree read from that text already (the first attempt, when there
    // is one).
    virtual bool loadParsedTree(VKTNativeTextLoader &loader,
                                std::unique_ptr<Platform::DOM::Document> tree);

private:
    // \a html loaded with a table of \a type (the QHTML1 side's load when one was handed in),
    // after up to maximumLoadAttempts attempts; none when it cannot be loaded.
    std::shared_ptr<const VKTNativeTextLoader> loadForComparison(const QString &html,
                                                                 VKTTextLookupTableType type);

    std::shared_ptr<const VKTNativeTextLoader> m_QHTML1Load;
    std::shared_ptr<const VKTNativeTextLoader> m_QHTML2Load;
    std::unique_ptr<Platform::DOM::Document> m_QHTML2Tree;
    bool m_keepsLoads = false;
};
