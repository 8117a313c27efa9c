// The QHTML2 validator: its own checks (nil, composed form, file encoding, a failed load), the
// rules of the stored form and the safety rules, each fault a message in document order; and
// bad input answered with an error, never a crash or a long wait.

#include "Conversion/VKTQHTML2Validator.h"

#include "Conversion/VKTQHTML2NodesCollections.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Shell/VKTConstants.h"

#include "TestSupport/TavrelTest.h"

#include <QTemporaryDir>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Feeds whole HTML documents to the validator and checks the verdict, the messages and the error
// it hands back. Most tests build a page with document(), run it through validate() on a new
// validator and compare the Outcome; those about state, failing loads or files keep a validator of
// their own. The error code tells the kinds of failure apart: 141 for a load that never succeeded,
// 152 for a null string, 153 for faults in the content and 155 for text not in composed form. A
// file that cannot be read, or is not UTF-8, gives false with no error set.
const QString prefix
    = u"<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"/></head><body id=\"0\" "
      "style=\"white-space: pre-wrap;\">"_s;
const QString suffix = u"</body></html>"_s;

// The frame meets the rules for the body itself (id "0" and white-space: pre-wrap), so the
// messages of a case come from its own markup alone. Ids inside the body have to start at 1, since
// 0 is refused for any element there.
QString document(const QString &body)
{
    return prefix + body + suffix;
}

bool logged(const Platform::CapturingDiagnosticsSink &sink, const QString &text)
{
    // The lines are taken once into a local list, so that begin and end below belong to the same
    // list.
    const QList<Platform::CapturingDiagnosticsSink::LogLine> lines = sink.lines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const auto &line) { return line.message.contains(text); });
}

// Holds copies of what one validation gave, so a test can look at them after the validator is
// gone.
struct Outcome
{
    bool valid = false;
    QStringList messages;
    Platform::Error error;
};

Outcome validate(const QString &html)
{
    VKTQHTML2Validator validator;
    Outcome outcome;
    outcome.valid = validator.validateHTMLString(html, &outcome.error);
    outcome.messages = validator.validationErrorMessages();
    // Checked here so that every case run through this helper, passing or failing, also shows that
    // the validation is finished when the call returns.
    EXPECT_TRUE(validator.isDone());
    return outcome;
}

// A validator whose loads fail a given number of times.
class FailingLoadValidator final : public VKTQHTML2Validator
{
public:
    explicit FailingLoadValidator(int failures)
        : m_failures(failures)
    { }
    // Counts the loads asked for, failed ones included; the tests read it to see when the
    // validator gives up.
    int loads = 0;

protected:
    std::unique_ptr<Platform::DOM::Document> loadHTMLString(const QString &html) override
    {
        // Counted before the comparison: with 4 failures, loads 1 to 4 return null and load 5 goes
        // on to the real one.
        ++loads;
        if (loads <= m_failures)
            return nullptr;
        return VKTQHTML2Validator::loadHTMLString(html);
    }

private:
    int m_failures;
};

} // namespace

TEST(QHTML2ValidatorTest, StoredFormsPass)
{
    // Besides nesting, these bodies fix the limits of the id rule. Ids need not follow document
    // order: the blockquote has 4294967294, the highest value accepted, and the rule inside it has
    // 5. The first body is empty, so a document without any content passes too.
    const QStringList bodies {
        u""_s,
        u"<p id=\"1\"><span id=\"2\">Hello </span><b id=\"3\">world</b><br id=\"4\"/></p>"_s,
        // Nested spans and text outside spans: the conversion leaves both.
        u"<p id=\"1\"><span id=\"2\"><span id=\"3\">a</span></span></p><div id=\"4\">b</div>"_s,
        u"<ul id=\"1\"><li id=\"2\"><span id=\"3\">a</span><ol id=\"4\"><li id=\"5\">b</li>"
        "</ol></li></ul>"_s,
        u"<table id=\"1\"><colgroup id=\"2\"><col id=\"3\" style=\"width: 50%;\"/><col "
        "id=\"4\"/></colgroup><tbody id=\"5\"><tr id=\"6\"><td id=\"7\">a</td><th id=\"8\">b"
        "</th></tr></tbody><tfoot id=\"9\"><tr id=\"10\"><td id=\"11\">c</td></tr></tfoot>"
        "</table>"_s,
        u"<p id=\"1\"><a id=\"2\" href=\"https://t.example/\">a</a><img id=\"3\" "
        "src=\"image1.png\"/></p><hr id=\"4\"/><blockquote id=\"4294967294\"><hr id=\"5\"/>"
        "</blockquote>"_s,
        u"<p id=\"1\"><span id=\"2\">\u00C5ngstr\u00F6m</span></p>"_s,
        // Lists and rules as the editors' converter leaves pasted pages: an item outside a
        // list, text, a paragraph and an indented (nested) list between the items, a rule in
        // a span.
        u"<li id=\"1\">a</li><ul id=\"2\"><p id=\"3\">b</p>c<li id=\"4\">d</li><ol "
        "id=\"5\"><li id=\"6\">e</li></ol></ul><div id=\"7\"><span id=\"8\"><hr "
        "id=\"9\"/></span></div>"_s,
    };
    for (const QString &body : bodies) {
        SCOPED_TRACE(qPrintable(body));
        const Outcome outcome = validate(document(body));
        EXPECT_TRUE(outcome.valid) << qPrintable(outcome.messages.join(u'\n'));
        EXPECT_TRUE(outcome.error.isNull());
    }
    // The converter's full head passes too.
    const Outcome full = validate(
        u"<!DOCTYPE html>\n<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
        "charset=utf-8\"/><meta name=\"generator\" content=\"QHTML1 to QHTML2 converter\"/>"
        "<meta charset=\"utf-8\"/><title>t</title><style>table { table-layout: fixed; "
        "word-wrap: break-word; border-collapse: collapse; }</style></head><body id=\"0\" "
        "style=\"color: red; white-space:pre-wrap\"><p id=\"1\"></p></body></html>"_s);
    EXPECT_TRUE(full.valid) << qPrintable(full.messages.join(u'\n'));
}

// Compares the complete list of messages, so a missing, extra or misplaced message fails a case.
TEST(QHTML2ValidatorTest, FaultsOfTheStoredFormAreListedInDocumentOrder)
{
    struct Case
    {
        const char *name;
        QString html;
        QStringList messages;
    };
    // An id must be a plain decimal from 1 to 4294967294: "12abc" and "007" are refused although a
    // lenient number reader would take both. Of two equal ids only the later element is reported,
    // here the i after the b. Below a forbidden element nothing is reported: the blink inside the
    // font has no id and brings no message. White space counts as text in a table part: the blank
    // before the tbody and the line break after the tr each give one.
    const QList<Case> cases {
        { "body without id and pre-wrap",
          u"<!DOCTYPE html>\n<html><head></head><body><p id=\"1\"></p></body></html>"_s,
          { u"The body's id is not \"0\"."_s,
            u"The body's style does not hold \"white-space: pre-wrap\"."_s } },
        { "missing, invalid, out-of-range and duplicated ids",
          document(u"<p><span id=\"0\">a</span><span id=\"-2\">b</span><span id=\"12abc\">c"
                   "</span><span id=\"4294967295\">d</span><span id=\"007\">e</span><b "
                   "id=\"3\">f</b><i id=\"3\">g</i></p>"_s),
          { u"Element \"p\" has no id."_s, u"Element \"span\" has the invalid id \"0\"."_s,
            u"Element \"span\" has the invalid id \"-2\"."_s,
            u"Element \"span\" has the invalid id \"12abc\"."_s,
            u"Element \"span\" has the invalid id \"4294967295\"."_s,
            u"Element \"span\" has the invalid id \"007\"."_s,
            u"Element \"i\" has the id 3 of an earlier element."_s } },
        { "elements QHTML2 does not allow, their contents not looked at",
          document(u"<p id=\"1\"><font id=\"2\"><blink>a</blink></font></p><section "
                   "id=\"3\"></section>"_s),
          { u"Element \"font\" (id 2) is not allowed in QHTML2."_s,
            u"Element \"section\" (id 3) is not allowed in QHTML2."_s } },
        { "no text directly in a table part",
          document(u"<table id=\"1\"> <tbody id=\"2\"><tr id=\"3\"><td id=\"4\">a</td>"
                   "</tr>\n</tbody></table>"_s),
          { u"Text is not allowed directly in element \"table\" (id 1)."_s,
            u"Text is not allowed directly in element \"tbody\" (id 2)."_s } },
        { "a comment in the body",
          document(u"<p id=\"1\"><!-- c --></p>"_s),
          { u"A node of type #comment is not allowed in the body."_s } },
        { "no body (a frameset)",
          u"<!DOCTYPE html>\n<html><head></head><frameset><frame src=\"a.html\"></frameset>"
          "</html>"_s,
          { u"The document has no body."_s } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = validate(c.html);
        EXPECT_FALSE(outcome.valid);
        EXPECT_EQ(outcome.messages, c.messages);
        EXPECT_EQ(outcome.error.code(), 153);
        EXPECT_EQ(outcome.error.localizedDescription(), u"Content is not valid QHTML2."_s);
        // Each message also travels in the error's user info as an error of its own, with the same
        // code and in the same order as the validator's list.
        const QList<Platform::Error> detailed
            = outcome.error.userInfoValue(VKTDetailedErrorsKey).value<QList<Platform::Error>>();
        // Has to stop the test when the lengths differ, because the loop uses one index for both
        // lists.
        ASSERT_EQ(detailed.size(), c.messages.size());
        for (qsizetype i = 0; i < detailed.size(); ++i) {
            EXPECT_EQ(detailed[i].code(), 153);
            EXPECT_EQ(detailed[i].localizedDescription(), c.messages[i]);
        }
    }
}

// Each case hides something active in a different place or spelling, and the validator must name
// it in its first message.
TEST(QHTML2ValidatorTest, NothingThatRunsOrLoadsPasses)
{
    struct Case
    {
        const char *name;
        QString html;
        QString message;
    };
    // The disguises have to be undone before the comparison. In the link, &#x09; is a tab, so the
    // address reads " Java", tab, "Script:x()"; blanks and capitals must both be ignored to find
    // the script scheme. In a style, \75 followed by a space is the CSS escape for "u", which
    // makes "\75 rl(" read "url(". Attribute names are reported in lower case: ONCLICK comes back
    // as "onclick". The refresh value has a leading blank and a capital and is still recognized.
    const QList<Case> cases {
        { "script in the body", document(u"<p id=\"1\"><script id=\"2\">x()</script></p>"_s),
          u"Element \"script\" (id 2) is not allowed in QHTML2."_s },
        { "style and link in the body",
          document(u"<style id=\"1\">p{}</style><link id=\"2\" rel=\"stylesheet\">"_s),
          u"Element \"style\" (id 1) is not allowed in QHTML2."_s },
        { "frames and objects", document(u"<p id=\"1\"><iframe id=\"2\"></iframe></p>"_s),
          u"Element \"iframe\" (id 2) is not allowed in QHTML2."_s },
        { "event attribute", document(u"<p id=\"1\" ONCLICK=\"x()\"></p>"_s),
          u"Attribute \"onclick\" of element \"p\" (id 1) runs a script."_s },
        { "event attribute on the body",
          u"<html><head></head><body id=\"0\" style=\"white-space: pre-wrap\" "
          "onload=\"x()\"></body></html>"_s,
          u"Attribute \"onload\" of element \"body\" (id 0) runs a script."_s },
        { "script address written with blanks and capitals",
          document(u"<p id=\"1\"><a id=\"2\" href=\" Java&#x09;Script:x()\">a</a></p>"_s),
          u"Attribute \"href\" of element \"a\" (id 2) holds a script or data address."_s },
        { "data address",
          document(u"<p id=\"1\"><img id=\"2\" src=\"data:image/png;base64,AAAA\"/></p>"_s),
          u"Attribute \"src\" of element \"img\" (id 2) holds a script or data address."_s },
        { "vbscript address", document(u"<p id=\"1\"><a id=\"2\" href=\"vbscript:x\">a</a></p>"_s),
          u"Attribute \"href\" of element \"a\" (id 2) holds a script or data address."_s },
        { "url() behind an escape",
          document(u"<p id=\"1\" style=\"background: \\75 rl(x.png)\"></p>"_s),
          u"The style of element \"p\" (id 1) loads or runs something."_s },
        { "url() behind a comment",
          document(u"<p id=\"1\" style=\"background: u/**/rl(x.png)\"></p>"_s),
          u"The style of element \"p\" (id 1) loads or runs something."_s },
        { "expression()", document(u"<p id=\"1\" style=\"width: EXPRESSION(x())\"></p>"_s),
          u"The style of element \"p\" (id 1) loads or runs something."_s },
        { "script address in a style",
          document(u"<p id=\"1\" style=\"behavior: javascript:x()\"></p>"_s),
          u"The style of element \"p\" (id 1) loads or runs something."_s },
        { "@import in a head sheet",
          u"<!DOCTYPE html>\n<html><head><style>@import 'x.css';</style></head><body id=\"0\" "
          "style=\"white-space: pre-wrap;\"></body></html>"_s,
          u"A style sheet in the head loads or runs something."_s },
        { "base element",
          u"<!DOCTYPE html>\n<html><head><base href=\"http://t.example/\"></head><body "
          "id=\"0\" style=\"white-space: pre-wrap;\"></body></html>"_s,
          u"Element \"base\" is not allowed in the head."_s },
        { "script in the head",
          u"<!DOCTYPE html>\n<html><head><script>x()</script></head><body id=\"0\" "
          "style=\"white-space: pre-wrap;\"></body></html>"_s,
          u"Element \"script\" is not allowed in the head."_s },
        { "meta refresh",
          u"<!DOCTYPE html>\n<html><head><meta http-equiv=\" Refresh\" content=\"0;url=x\">"
          "</head><body id=\"0\" style=\"white-space: pre-wrap;\"></body></html>"_s,
          u"The head must not refresh the document."_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = validate(c.html);
        EXPECT_FALSE(outcome.valid);
        // Stops the case before front() is called on an empty list.
        ASSERT_FALSE(outcome.messages.isEmpty());
        // Only the first message is compared, because a case may bring more than one fault, such
        // as the style followed by a link.
        EXPECT_EQ(outcome.messages.front(), c.message);
        EXPECT_EQ(outcome.error.code(), 153);
    }
}

TEST(QHTML2ValidatorTest, ANilStringFailsAndLeavesThePreviousState)
{
    VKTQHTML2Validator validator;
    // The paragraph has no id, which leaves at least one message in the validator for the null
    // string to preserve.
    ASSERT_FALSE(validator.validateHTMLString(document(u"<p></p>"_s)));
    const QStringList previous = validator.validationErrorMessages();
    ASSERT_FALSE(previous.isEmpty());
    bool completed = false;
    Platform::Error error;
    // QString() is a null string, not merely an empty one. It is turned away before any
    // validation: the error is set, the completion does not run, and the messages of the earlier
    // run stay readable.
    EXPECT_FALSE(validator.validateHTMLString(
        QString(), [&] { completed = true; }, &error));
    EXPECT_EQ(error.code(), 152);
    EXPECT_EQ(error.localizedDescription(), u"HTML string must not be nil."_s);
    EXPECT_FALSE(completed);
    EXPECT_EQ(validator.validationErrorMessages(), previous);
    // Without an error pointer, an invalid text is still refused, and the completion runs.
    EXPECT_FALSE(validator.validateHTMLString(
        u"x"_s, [&] { completed = true; }, nullptr));
    // The flag was still false after the first call, so it can only have been set by this second
    // one.
    EXPECT_TRUE(completed);
}

// Each text is compared with its NFC form. "A" with U+030A composes to U+00C5, and U+2126 is
// replaced by the Greek capital omega, so both are refused. No single character exists for "q"
// with dots, so there the order of the marks decides: the dot below (U+0323, class 220) must
// precede the dot above (U+0307, class 230), and the reverse order fails.
TEST(QHTML2ValidatorTest, TextNotInComposedFormIsRefused)
{
    struct Case
    {
        QString text;
        bool passes;
    };
    // U+212B has a composition of the same length: only a full check finds it.
    const QList<Case> cases { { u"A\u030A"_s, false },       { u"\u212B"_s, false },
                              { u"\u2126"_s, false },        { u"q\u0323\u0307"_s, true },
                              { u"q\u0307\u0323"_s, false }, { u"\u00C5"_s, true } };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.text));
        const Outcome outcome
            = validate(document(u"<p id=\"1\"><span id=\"2\">"_s + c.text + u"</span></p>"_s));
        EXPECT_EQ(outcome.valid, c.passes) << qPrintable(outcome.messages.join(u'\n'));
        if (!c.passes) {
            EXPECT_EQ(outcome.error.code(), 155);
            EXPECT_EQ(outcome.error.localizedDescription(), u"Normalization form is not valid."_s);
            // A text in the wrong form gives one message but no detailed errors, unlike the
            // content faults with code 153, where the two lists match.
            EXPECT_TRUE(outcome.error.detailedErrors().isEmpty());
            EXPECT_EQ(outcome.messages,
                      QStringList { u"Document is not in composed Unicode normalization form "
                                    "(NFC)."_s });
        }
    }
}

TEST(QHTML2ValidatorTest, AFailedLoadIsRetriedFiveTimes)
{
    {
        // The sink lives only inside these braces, so the lines counted below come from the first
        // validator alone.
        Platform::CapturingDiagnosticsSink log(Platform::LogLevel::Warning);
        FailingLoadValidator validator(5);
        Platform::Error error;
        EXPECT_FALSE(validator.validateHTMLString(document(u""_s), &error));
        // The limit of five includes the first load: a validator that fails five times is not
        // asked a sixth time.
        EXPECT_EQ(validator.loads, 5);
        EXPECT_EQ(error.code(), 141);
        EXPECT_EQ(error.localizedDescription(),
                  u"Failed to load HTML string in QHTML2Validator."_s);
        // The number in the line is that of the load about to start. It therefore begins at 2, and
        // no line may announce a sixth load.
        for (int n = 2; n <= 5; ++n)
            EXPECT_TRUE(
                logged(log, u"Immediately trying to load HTML string again (%1 of 5)."_s.arg(n)));
        EXPECT_FALSE(logged(log, u"again (6 of 5)"_s));
        const QList<Platform::CapturingDiagnosticsSink::LogLine> lines = log.lines();
        // One such line is expected for each failed load, the last included: five of these against
        // four lines about trying again.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const auto &line) {
                                    return line.message == "Unable to load HTML into web view."_L1;
                                }),
                  5);
    }
    // The other side of the limit: four loads fail, the fifth succeeds, and the document is judged
    // as if nothing had happened.
    FailingLoadValidator validator(4);
    EXPECT_TRUE(validator.validateHTMLString(document(u""_s)));
    EXPECT_EQ(validator.loads, 5);
}

TEST(QHTML2ValidatorTest, FilesMustBeReadableUTF8)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The file object ends with the lambda, which flushes and closes the file, so the data is on
    // disk before the validator opens the returned URL. The file itself stays until the temporary
    // folder is removed.
    const auto write = [&](const QString &name, const QByteArray &data) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return QUrl::fromLocalFile(file.fileName());
    };
    VKTQHTML2Validator validator;
    Platform::Error error;
    EXPECT_TRUE(validator.validateHTMLDocumentAtURL(
        write(u"good.html"_s, document(u"<p id=\"1\">\u00E9</p>"_s).toUtf8()), &error));

    // Kept in a named variable because the raw UTF-16 pointer taken from it below must stay valid
    // while the byte array copies from it.
    const QString empty = document(u""_s);
    // Neither file is valid UTF-8. In Latin-1 the letter is the single byte E9 followed by "<",
    // where UTF-8 needs continuation bytes; the second file starts with the bytes FF FE, and FF
    // cannot occur in UTF-8. Its length is doubled because each UTF-16 unit takes two bytes.
    const QList<QByteArray> others {
        document(u"<p id=\"1\">\u00E9</p>"_s).toLatin1(),
        QByteArray("\xFF\xFE")
            + QByteArray(reinterpret_cast<const char *>(empty.utf16()), empty.size() * 2),
    };
    for (const QByteArray &data : others) {
        bool completed = false;
        EXPECT_FALSE(validator.validateHTMLDocumentAtURL(
            write(u"other.html"_s, data), [&] { completed = true; }, &error));
        // A wrong encoding is told only through the return value and the message list. A caller
        // that looks at the error alone would take the file for valid; the completion runs all the
        // same.
        EXPECT_TRUE(error.isNull());
        EXPECT_TRUE(completed);
        EXPECT_EQ(validator.validationErrorMessages(),
                  QStringList { u"Document is not in UTF-8 encoding."_s });
    }

    Platform::CapturingDiagnosticsSink log(Platform::LogLevel::Warning);
    EXPECT_FALSE(validator.validateHTMLDocumentAtURL(
        QUrl::fromLocalFile(folder.filePath(u"missing.html"_s)), &error));
    EXPECT_TRUE(error.isNull());
    // The encoding message of the previous file is gone, so a file that cannot be read clears the
    // list, whereas a null string leaves it alone. The reason is found only in the log.
    EXPECT_TRUE(validator.validationErrorMessages().isEmpty());
    EXPECT_TRUE(logged(log, u"Unable to load HTML from file: "_s));
}

// No time is measured here: a slow path shows as a test that hardly ends, a runaway recursion as a
// crash.
TEST(QHTML2ValidatorTest, BadInputGetsAnErrorQuickly)
{
    struct Case
    {
        const char *name;
        QString html;
    };
    // Each input strains a different part. With 100,000 nested spans, a walk that calls itself
    // once per level could exhaust the stack. The siblings without ids would give 100,000
    // messages. The long style repeats a harmless declaration 200,000 times and puts url() at the
    // very end, so it has to be read to its end. Plain words are turned into a page by the parser,
    // but its body lacks the id and style.
    const QList<Case> cases {
        { "not HTML", u"just some words, no markup at all"_s },
        { "binary noise", QString::fromLatin1(QByteArray("\x01\x02<\x03>\x7f&#0;")) },
        { "nested 100,000 deep", document(u"<span>"_s.repeated(100000) + u"a"_s) },
        { "100,000 siblings without ids",
          document(u"<p id=\"1\">"_s + u"<span>a</span>"_s.repeated(100000) + u"</p>"_s) },
        { "a huge attribute value",
          document(u"<p id=\"1\" style=\""_s + u"color: red; "_s.repeated(200000)
                   + u"background:url(x)\"></p>"_s) },
        { "a huge id", document(u"<p id=\""_s + u"9"_s.repeated(1000000) + u"\"></p>"_s) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = validate(c.html);
        EXPECT_FALSE(outcome.valid);
        EXPECT_EQ(outcome.error.code(), 153);
        EXPECT_FALSE(outcome.messages.isEmpty());
        // The list is cut at the maximum, with room for one further message beyond it.
        EXPECT_LE(outcome.messages.size(), VKTQHTML2Validator::maximumValidationMessages + 1);
        // Messages quote ids, so an id of a million digits must not be copied into one in full.
        for (const QString &message : outcome.messages)
            EXPECT_LE(message.size(), 200);
    }
    // 100,000 valid siblings pass.
    QString siblings;
    // The paragraph has id 1, so the spans take 2 to 100001, which makes exactly 100,000 of them,
    // each with an id of its own. They show that size alone is no fault.
    for (int i = 2; i < 100002; ++i)
        siblings += u"<span id=\"%1\">a</span>"_s.arg(i);
    EXPECT_TRUE(validate(document(u"<p id=\"1\">"_s + siblings + u"</p>"_s)).valid);
}

TEST(QHTML2ValidatorTest, ElementTables)
{
    using namespace VKTQHTML2NodesCollections;
    const std::unique_ptr<Platform::DOM::Document> tree = Platform::DOM::HTMLParser::parseDocument(
        u"<table><tfoot><tr><td>a</td></tr></tfoot></table><P>b<!--c--></P>"_s);
    // The sizes pin the tables as a whole, so a name added or dropped by accident fails even where
    // no case below asks for it. The containing nodes outnumber the legal ones, 40 to 36, so they
    // are not a subset of them.
    EXPECT_EQ(legalNodes().size(), 36);
    EXPECT_EQ(containingNodes().size(), 40);
    EXPECT_EQ(blockElements().size(), 14);
    EXPECT_EQ(inlineElements().size(), 13);
    EXPECT_EQ(textParents().size(), 12);
    EXPECT_EQ(inlineParents().size(), 21);
    EXPECT_EQ(spanParents().size(), 20);
    EXPECT_EQ(anchorParents().size(), 20);
    // Addresses are compared, not contents: the parents of tables and of blocks are one set, and a
    // second call gives the same object again.
    EXPECT_EQ(&tableParents(), &blockParents());
    EXPECT_EQ(&legalNodes(), &legalNodes());
    struct Case
    {
        const char *name;
        // A reference to the table itself, not a copy; the set must outlive the list of cases.
        const QSet<QString> &set;
        QString member;
        bool expected;
    };
    // In the sets of parents, the member asked for is the parent, not the child. These tables are
    // narrower than what the validator accepts: the stored forms above pass with a tr in a tfoot
    // and with text directly in a td.
    const QList<Case> cases {
        { "tr is no child of tfoot", tableRowParents(), u"tfoot"_s, false },
        { "tfoot is legal", legalNodes(), u"tfoot"_s, true },
        { "tfoot stands in a table", tbodyParents(), u"table"_s, true },
        { "text stands in inline elements", textParents(), u"span"_s, true },
        { "text stands in pre", textParents(), u"pre"_s, true },
        { "text not directly in p", textParents(), u"p"_s, false },
        { "text not directly in td", textParents(), u"td"_s, false },
        { "text not directly in body", textParents(), u"body"_s, false },
        { "br in blockquote", breakParents(), u"blockquote"_s, true },
        { "br not in div", breakParents(), u"div"_s, false },
        { "br not in ul", breakParents(), u"ul"_s, false },
        { "br not in tr", breakParents(), u"tr"_s, false },
        { "col only in colgroup", colParents(), u"table"_s, false },
        { "colgroup in table", tbodyParents(), u"table"_s, true },
        { "an empty code element is no container", containingNodes(), u"code"_s, false },
        { "html, head and body are not in the vocabulary", legalNodes(), u"body"_s, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.set.contains(c.member), c.expected);
    }
    // Node names match lower-cased; text and comments match nothing.
    const Platform::DOM::Element *p = tree->body()->lastElementChild();
    ASSERT_EQ(p->nodeName(), u"P"_s);
    // The node name is "P" while the sets hold lower-case names, so the lookup must fold the case
    // itself. A null node is answered with false.
    EXPECT_TRUE(contains(normalBlockElements(), p));
    EXPECT_FALSE(contains(textParents(), p->firstChild()));
    EXPECT_FALSE(contains(legalNodes(), p->lastChild()));
    EXPECT_FALSE(contains(legalNodes(), nullptr));
}
