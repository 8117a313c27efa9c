#pragma once

#include "Actions/VKTAction.h"

#include <QString>

#include "Positions/VKTEncodedDOMRange.h"

#include <QList>

#include <memory>

class VKTAbstractQHTML2ConverterPass;
class VKTNativeTextLoader;
class VKTQHTML2ConverterContext;
namespace Platform::DOM {
class Document;
}

// The input of one conversion: the QHTML1 text, where the outcomes of the checks go (no check
// runs for an outcome not asked for) and the comparison's VKTHTMLStringComparisonOption bits.
struct VKTQHTML2ConverterConfiguration
{
    QString QHTML1String;
    bool *outIsValid = nullptr;
    bool *outContentsAreEqual = nullptr;
    quint64 comparisonOptions = 0;
};

/*!
    \brief Turns QHTML1 (an edited memo or comment, an imported page, an old stored text) into
    stored QHTML2, without a view.

    The text, with "<!DOCTYPE html>" and a line break put in front when it does not begin with
    it and then trimmed, is parsed into a tree of the converter's own; what would run or load
    when it is shown is taken out (VKTActiveContent::removeActiveContent), and the passes of the
    pass table run over it in order, each a fresh object, with one VKTQHTML2ConverterContext for
    the conversion: comments, head, ids, form controls, illegal elements, characters, line
    breaks, body, fonts, white space, anchors, lists, nesting, embedding, flattening, tables, the
    body check, empty elements, trailing line breaks and the post-pass. The root element's
    markup is then written in the stored form (`formatQHTML2Code`: meta, br, img, hr and col with
    attributes closed by "/>", every line break removed, "<!DOCTYPE html>" and one line break in
    front), after the attributes of void elements holding ">" and meta elements naming another
    character set are dropped.

    The result is validated (VKTQHTML2Validator) when `isValid` is given, and compared with the
    prepared QHTML1 text (VKTHTMLStringComparisonHelper; without what was taken out before the
    passes) when `contentsAreEqual` is given, with the options, plus bit 8
    (VKTHTMLStringCompareIgnoringWhitespace) when the conversion changed white space
    (`whitespaceChanged`). A failed check answers no text with the check's error.

    Errors (VKTErrorDomain): 152 "QHTML1 string must not be nil." (a null string), 141 "Failed
    to load QHTML1 document for conversion.", 153 "DOM document is nil, probably because a
    frameset has been used.", a failed pass's error (its warning logged), the validator's and
    the comparison's; an exception raised inside the conversion (an impossible tree change of a
    pass, or of the comparison) fails it with 129 "Caught an exception during conversion."
    (the exception's text under VKTThrownExceptionErrorKey), and the QHTML1 text is untouched.

    A caller that has loaded the text it converts already (an encoded-range table of the very
    string it passes, its runs of text beside elements wrapped, as VKTHTMLStringComparisonHelper
    would load it) hands the load in with setQHTML1Load(): the next conversion's check reads the
    QHTML1 side from it when it compares that text as given (a text that begins with
    "<!DOCTYPE html>", has no white space around it, and keeps its ids and everything in it
    through the passes before the check), or that text with the doctype put before it when
    that parses to the same tree (no table start tag: a table is the one element whose place
    the doctype's mode changes, closing an open paragraph or not); otherwise it loads the text
    itself. With
    setKeepsQHTML2Load(true) the check's load of the result (an HTML table) stays available
    (QHTML2Load()) until the next conversion.

    \note Thread: any; the conversion runs on the caller's thread. One conversion at a time
    per converter.
*/
class VKTQHTML2Converter final : public VKTQHTML2Converting
{
public:
    struct Pass
    {
        std::unique_ptr<VKTAbstractQHTML2ConverterPass> (*make)();
        // Logged when the pass fails.
        const char *warning;
    };
    // The whole sequence, in its order, with the body check between the structural and the
    // clean-up passes.
    static const QList<Pass> &passTable();
    // The same table (the name the tests and the fuzzer used while the sequence was being
    // built).
    static const QList<Pass> &fullPassTable();

    VKTQHTML2Converter();
    // A converter that runs \a passes instead of the pass table (tests).
    explicit VKTQHTML2Converter(QList<Pass> passes);
    ~VKTQHTML2Converter() override;

    QString QHTML2StringFromQHTML1String(const QString &string, bool *isValid,
                                         bool *contentsAreEqual, quint64 comparisonOptions,
                                         Platform::Error *error) override;

    // Of the latest conversion.
    bool whitespaceChanged() const;
    QList<VKTEncodedDOMRange> inputElementQHTML1EDRs() const;
    QList<VKTEncodedDOMRange> inputElementQHTML2EDRs() const;
    const VKTQHTML2ConverterContext *context() const { return m_context.get(); }

    // The load of the text the next conversion is given (see above); taken by that conversion.
    void setQHTML1Load(std::shared_ptr<const VKTNativeTextLoader> load);
    // Whether the check's load of the result is kept; off by default.
    void setKeepsQHTML2Load(bool keeps) { m_keepsQHTML2Load = keeps; }
    // The last conversion's load of its result by the check, when kept and made.
    const std::shared_ptr<const VKTNativeTextLoader> &QHTML2Load() const { return m_QHTML2Load; }

    // The body check over the latest conversion's tree (error 156 when it does not settle);
    // on success the clean-up passes run as the second pass.
    bool checkBodyWithError(Platform::Error *error);

    // The stored form of the root element's markup.
    static QString formatQHTML2Code(QString html);

    // Makes this converter the one VKTProjectAction::validQHTML2DataFromQHTML1String uses.
    static void install();

private:
    bool privateQHTML2StringFromQHTML1StringWithConfiguration(
        const VKTQHTML2ConverterConfiguration &configuration, Platform::Error *error);
    QString QHTML2StringByConvertingQHTML1String(Platform::DOM::Document *document,
                                                 Platform::Error *error);
    bool performPass(VKTAbstractQHTML2ConverterPass &pass, Platform::Error *error);

    // The tree of the latest conversion, and its context (which refers to it).
    QList<Pass> m_passes;
    std::unique_ptr<Platform::DOM::Document> m_document;
    std::unique_ptr<VKTQHTML2ConverterContext> m_context;
    QString m_QHTML2String;
    // The QHTML1 text without what runs or loads, when the conversion took anything out.
    QString m_comparedQHTML1String;
    bool m_whitespaceChanged = false;
    std::shared_ptr<const VKTNativeTextLoader> m_QHTML1Load;
    std::shared_ptr<const VKTNativeTextLoader> m_QHTML2Load;
    bool m_keepsQHTML2Load = false;
};
