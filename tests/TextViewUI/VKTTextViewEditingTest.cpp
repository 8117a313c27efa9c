// Typing, deleting, key commands and the input method of the text view, on a real page: every
// case loads the same small text afresh, edits it through the view's entry points and checks
// the text (its lookup table), the transformation log, the delegate's messages and the
// selection. After each edit the page's tree must equal the master copy's.

#include "TextViewUI/VKTTextView.h"

#include "Margin/VKTTextOverlay.h"
#include "MarginUI/VKTOverlayView.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Cursor.h"
#include "Platform/AppKit/ModifierSource.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/PasteboardTypes.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Text/Font.h"
#include "Platform/Text/RTF.h"
#include "Positions/VKTDeleteTextTransformation.h"
#include "Positions/VKTHTMLLookupTable+ContentAlignment.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTInsertTextTransformation.h"
#include "Positions/VKTReplaceTextTransformation.h"
#include "Positions/VKTTextTransformationLog.h"
#include "TextView/VKTNativeDocument.h"
#include "TextViewUI/VKTTextInputView.h"
#include "TextViewUI/VKTTextViewDelegate.h"
#include "TextViewUI/VKTTextWebView.h"

#include "PageListing.h"
#include "TestSupport/TavrelTest.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QStyleHints>

#include <functional>
#include <optional>
#include <random>

using namespace Qt::StringLiterals;

namespace {

constexpr std::chrono::seconds editingPageWait(30);

// Natural text "abcdefgh\nklm": two paragraphs.
const auto editingDocument = u"<body><p id=\"1\">abcdefgh</p><p id=\"2\">klm</p></body>"_s;

// A transformation's description without the object's address ("<Class: 0x…> ").
QString withoutAddress(const QString &description)
{
    const qsizetype end = description.indexOf(u"> "_s);
    return end < 0 ? description : description.mid(end + 2);
}

bool logged(const Platform::CapturingDiagnosticsSink &sink, const QString &part)
{
    for (const auto &line : sink.lines())
        if (line.message.contains(part))
            return true;
    return false;
}

class CountingBeeps : public Platform::BeepSink
{
public:
    void beep() override { ++count; }
    int count = 0;
};

class HeldModifiers : public Platform::ModifierSource
{
public:
    Platform::ModifierFlags currentModifierFlags() const override { return flags; }
    Platform::ModifierFlags flags;
};

// The delegate's messages in order.
struct EditRecorder : VKTTextViewDelegate
{
    void textViewDidBeginEditing(VKTTextView *) override { messages.append(u"begin"_s); }
    void
    didChangeWithTransformations(VKTTextView *,
                                 const QList<std::shared_ptr<VKTTextTransformation>> &list) override
    {
        messages.append(u"transformations"_s);
        transformations.append(list);
    }
    void textViewDidChange(VKTTextView *) override { messages.append(u"change"_s); }
    void textViewDidDeleteBackwardWithoutTextSelection(VKTTextView *) override
    {
        messages.append(u"deleteBackwardWithoutSelection"_s);
    }
    void textViewDidDeleteForwardWithoutTextSelection(VKTTextView *) override
    {
        messages.append(u"deleteForwardWithoutSelection"_s);
    }

    QStringList messages;
    QList<std::shared_ptr<VKTTextTransformation>> transformations;
};

// When the last press went to the shared view. Two tests pressing at one place within the
// double-click interval made the second test's click a double or triple click of the first's.
QElapsedTimer lastPress;

class VKTTextViewEditingTest : public ::testing::Test
{
public:
    static void SetUpTestSuite() { s_view = new VKTTextView(Platform::Rect(0, 0, 600, 400)); }
    static void TearDownTestSuite()
    {
        delete s_view;
        s_view = nullptr;
    }

    static VKTTextView *view() { return s_view; }
    QString text() const { return s_view->lookupTable()->string(); }
    // The page's tree and the master copy's, node by node (the page's security policy aside).
    void expectPageShowsTheMasterCopy() const
    {
        TavrelTest::expectPageShowsTheMasterCopy(s_view->textWebView(), editingPageWait);
    }
    // The log as text, one transformation a line.
    QStringList logLines() const
    {
        QStringList lines;
        for (const auto &transformation : s_view->transformationLog()->transformations())
            lines.append(withoutAddress(transformation->description()));
        return lines;
    }

    EditRecorder recorder;
    CountingBeeps beeps;
    HeldModifiers modifiers;

protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_view);
        // Each test's first press starts a click series of its own.
        const auto interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        TavrelTest::processEventsUntil(
            [&] { return !lastPress.isValid() || lastPress.elapsed() > interval; },
            std::chrono::milliseconds(interval + 100));
        s_view->setDelegate(nullptr);
        s_view->setContentEditable(false);
        bool loaded = false;
        s_view->loadHTMLStringInMainFrame(
            editingDocument, QUrl(), [&] { loaded = true; },
            [](const Platform::Error &error) {
                ADD_FAILURE() << error.localizedDescription().toStdString();
            });
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return loaded; }, editingPageWait));
        s_view->transformationLog()->clear();
        s_view->setContentEditable(true);
        s_view->setSelectedRange(VKTNaturalRangeMake(0, 0), 1, false);
        s_view->setDelegate(&recorder);
        Platform::Application::shared().setBeepSink(&beeps);
        Platform::ModifierSource::setCurrent(&modifiers);
    }
    void TearDown() override
    {
        s_view->setDelegate(nullptr);
        Platform::Application::shared().setBeepSink(nullptr);
        Platform::ModifierSource::setCurrent(nullptr);
    }

    static VKTTextView *s_view;
};

VKTTextView *VKTTextViewEditingTest::s_view = nullptr;

TEST_F(VKTTextViewEditingTest, TheLoadedTextIsTwoParagraphs)
{
    EXPECT_EQ(text(), u"abcdefgh\nklm"_s);
    EXPECT_EQ(s_view->naturalLength(), 12u);
}

TEST_F(VKTTextViewEditingTest, StylesOfRangesComeFromTheMasterCopy)
{
    VKTTextWebView *web = s_view->textWebView();
    // An empty range: the default style, for no range.
    const std::optional<VKTTextStyleInfo> caret
        = web->styleInfoForNaturalRange(VKTNaturalRangeMake(3, 0));
    ASSERT_TRUE(caret);
    EXPECT_EQ(caret->allAttributes().size(), 1);
    const std::optional<VKTTextStyleInfo> both
        = web->styleInfoForNaturalRange(VKTNaturalRangeMake(6, 5));
    ASSERT_TRUE(both);
    // A run per paragraph, with its own range, in one font.
    EXPECT_EQ(both->allAttributes().size(), 2);
    EXPECT_FALSE(both->hasMultipleFonts());
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
    EXPECT_FALSE(web->builtInSelectionStyleInfo());
    EXPECT_TRUE(logged(sink, u"Failed to get style info for current selection"_s));
}

TEST_F(VKTTextViewEditingTest, StyledTextIsTheTablesTextWithItsRunsClippedToTheRange)
{
    bool loaded = false;
    s_view->loadHTMLStringInMainFrame(
        u"<body><p id=\"1\"><span id=\"2\">ab</span><b id=\"3\">cdef</b></p><p id=\"4\">"
        "<span id=\"5\" style=\"font-size: 9pt\">gh</span></p></body>"_s,
        QUrl(), [&] { loaded = true; }, [](const Platform::Error &) { ADD_FAILURE(); });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return loaded; }, editingPageWait));
    ASSERT_EQ(text(), u"abcdef\ngh"_s);
    VKTTextWebView *web = s_view->textWebView();
    const auto fontAt = [](const Platform::AttributedString &styled, qint64 index,
                           Platform::Range *run) {
        return styled.attribute(Platform::FontAttributeName, index, run).value<Platform::Font>();
    };
    // The bold run starts before the range: it is cut at the range's start. The separator
    // belongs to no text and has no style.
    const std::optional<Platform::AttributedString> part
        = web->attributedStringForNaturalRange(VKTNaturalRangeMake(3, 5));
    ASSERT_TRUE(part);
    EXPECT_EQ(part->string(), u"def\ng"_s);
    Platform::Range run;
    EXPECT_TRUE(fontAt(*part, 0, &run).isBold());
    EXPECT_EQ(run, (Platform::Range { 0, 3 }));
    EXPECT_FALSE(part->attribute(Platform::FontAttributeName, 3).isValid());
    EXPECT_DOUBLE_EQ(fontAt(*part, 4, &run).pointSize(), 12.0);
    EXPECT_EQ(run, (Platform::Range { 4, 1 }));
    // The whole text, and a caret: its text is empty.
    const std::optional<Platform::AttributedString> whole = web->attributedString();
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->string(), text());
    EXPECT_FALSE(fontAt(*whole, 0, nullptr).isBold());
    EXPECT_TRUE(fontAt(*whole, 2, nullptr).isBold());
    const std::optional<Platform::AttributedString> caret
        = web->attributedStringForNaturalRange(VKTNaturalRangeMake(2, 0));
    ASSERT_TRUE(caret);
    EXPECT_TRUE(caret->isEmpty());
}

TEST_F(VKTTextViewEditingTest, ASelectionEndingOnAnEmptyLastLineHasTheStyleOfItsText)
{
    bool loaded = false;
    s_view->loadHTMLStringInMainFrame(
        u"<body><p id=\"1\"><b id=\"2\">abc</b></p><p id=\"3\"></p></body>"_s, QUrl(),
        [&] { loaded = true; }, [](const Platform::Error &) { ADD_FAILURE(); });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return loaded; }, editingPageWait));
    ASSERT_EQ(text(), u"abc\n"_s);
    const std::optional<VKTTextStyleInfo> style
        = s_view->textWebView()->styleInfoForNaturalRange(VKTNaturalRangeMake(0, 4));
    ASSERT_TRUE(style);
    ASSERT_EQ(style->allAttributes().size(), 1);
    EXPECT_TRUE(VKTTextStyleInfoFlags(style->allAttributes()).allBold());
}

TEST_F(VKTTextViewEditingTest, TheTypingStyleIsTheProbeCharactersStyle)
{
    bool loaded = false;
    s_view->loadHTMLStringInMainFrame(
        u"<body><p id=\"1\"><b id=\"3\">abc</b></p><p id=\"2\">klm</p></body>"_s, QUrl(),
        [&] { loaded = true; }, [](const Platform::Error &) { ADD_FAILURE(); });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return loaded; }, editingPageWait));
    ASSERT_EQ(text(), u"abc\nklm"_s);
    int announced = 0;
    struct Counter : VKTTextViewDelegate
    {
        int *count;
        void textViewDidChangeTypingAttributes(const Platform::Notification &) override
        {
            ++*count;
        }
    } counter;
    counter.count = &announced;
    s_view->setSelectedRange(VKTNaturalRangeMakeNone());
    s_view->setDelegate(&counter);
    const auto boldAt = [](quint64 location, quint64 length) {
        s_view->setSelectedRange(VKTNaturalRangeMake(location, length), 1, false);
        const auto &flags = s_view->typingAttributesStyleInfoFlags();
        return flags && flags->allBold();
    };
    EXPECT_TRUE(boldAt(0, 0)); // the first character
    EXPECT_TRUE(boldAt(3, 0)); // the one before: the end of the bold paragraph
    EXPECT_FALSE(boldAt(4, 0)); // after the line break: the next paragraph's first character
    EXPECT_FALSE(boldAt(7, 0)); // the very end: the character before
    EXPECT_TRUE(boldAt(2, 4)); // a selection: its first character
    ASSERT_TRUE(s_view->selectionStyleInfo());
    EXPECT_EQ(s_view->selectionStyleInfo()->allAttributes().size(), 2);
    EXPECT_EQ(announced, 5);
    s_view->setDelegate(nullptr);
}

// A new text document's page has a body and nothing in it: the first input goes into the body,
// and the page shows what the master copy holds.
TEST_F(VKTTextViewEditingTest, TypingIntoAnEmptyBodyMakesItsFirstText)
{
    struct FirstInput
    {
        const char *name;
        std::function<void()> type;
        QString text;
        quint64 caretAfter;
        QStringList log;
    };
    const auto insertion = [](quint64 location, quint64 length) {
        return withoutAddress(VKTInsertTextTransformation(location, length).description());
    };
    const auto typed = [](const QString &text) {
        return [text] { s_view->insertText(text, { Platform::NotFound, 0 }); };
    };
    const FirstInput inputs[] = {
        { "Letters", typed(u"Hi"_s), u"Hi"_s, 2, { insertion(0, 2) } },
        { "ReturnMakesTwoEmptyLines",
          [] {
              QKeyEvent event(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
              QCoreApplication::sendEvent(s_view->textInputView(), &event);
          },
          u"\n"_s,
          1,
          { insertion(0, 1) } },
        { "PasteOfTwoLines", typed(u"ab\ncd"_s), u"ab\ncd"_s, 5, { insertion(0, 5) } },
        // Blanks alone are text too, not the markup's formatting white space.
        { "ABlank", typed(u" "_s), u" "_s, 1, { insertion(0, 1) } },
        { "BlanksAfterAReturn",
          [] {
              QKeyEvent event(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
              QCoreApplication::sendEvent(s_view->textInputView(), &event);
              s_view->insertText(u"  "_s, { Platform::NotFound, 0 });
          },
          u"\n  "_s,
          3,
          { insertion(0, 1), insertion(1, 2) } },
        { "BlanksLeftWhenTheLetterBeforeThemGoes",
          [] {
              s_view->insertText(u"x"_s, { Platform::NotFound, 0 });
              s_view->insertText(u"  "_s, { Platform::NotFound, 0 });
              s_view->setSelectedRange(VKTNaturalRangeMake(0, 1), 1, false);
              QKeyEvent event(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
              QCoreApplication::sendEvent(s_view->textInputView(), &event);
          },
          u"  "_s,
          0,
          { insertion(0, 1), insertion(1, 2),
            withoutAddress(
                VKTDeleteTextTransformation(VKTNaturalRangeMake(0, 1)).description()) } },
        { "BackspaceToEmptyThenTypeAgain",
          [] {
              s_view->insertText(u"H"_s, { Platform::NotFound, 0 });
              QKeyEvent event(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
              QCoreApplication::sendEvent(s_view->textInputView(), &event);
              s_view->insertText(u"i"_s, { Platform::NotFound, 0 });
          },
          u"i"_s,
          1,
          { insertion(0, 1),
            withoutAddress(VKTDeleteTextTransformation(VKTNaturalRangeMake(0, 1)).description()),
            insertion(0, 1) } },
    };
    for (const FirstInput &input : inputs) {
        SCOPED_TRACE(input.name);
        bool loaded = false;
        s_view->loadHTMLStringInMainFrame(
            u"<html><head></head><body style=\"white-space:pre-wrap\" id=\"0\"></body></html>"_s,
            QUrl(), [&] { loaded = true; }, [](const Platform::Error &) { ADD_FAILURE(); });
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return loaded; }, editingPageWait));
        ASSERT_EQ(text(), QString());
        s_view->transformationLog()->clear();
        s_view->setContentEditable(true);
        s_view->setSelectedRange(VKTNaturalRangeMake(0, 0), 1, false);
        Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
        input.type();
        EXPECT_EQ(text(), input.text);
        EXPECT_EQ(s_view->selectedRange(), VKTNaturalRangeMake(input.caretAfter, 0));
        EXPECT_EQ(logLines(), input.log);
        EXPECT_FALSE(logged(sink, u"Failed to apply the transformation"_s));
        EXPECT_EQ(beeps.count, 0);
        expectPageShowsTheMasterCopy();
        // The page as it is saved, loaded again, holds the same text.
        const QString saved = s_view->HTMLString();
        loaded = false;
        s_view->loadHTMLStringInMainFrame(
            saved, QUrl(), [&] { loaded = true; }, [](const Platform::Error &) { ADD_FAILURE(); });
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return loaded; }, editingPageWait));
        EXPECT_EQ(text(), input.text);
    }
}

struct EditCase
{
    const char *name;
    std::function<void(VKTTextViewEditingTest &)> run;
};

void PrintTo(const EditCase &edit, std::ostream *out)
{
    *out << edit.name;
}

class VKTTextViewEdits : public VKTTextViewEditingTest,
                         public ::testing::WithParamInterface<EditCase>
{
};

TEST_P(VKTTextViewEdits, Hold)
{
    GetParam().run(*this);
}

using T = VKTTextViewEditingTest;

VKTNaturalRange R(quint64 location, quint64 length)
{
    return VKTNaturalRangeMake(location, length);
}

void caret(quint64 location)
{
    T::view()->setSelectedRange(R(location, 0), 1, false);
}

void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {})
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(T::view()->textInputView(), &event);
}

// Whether every run of the range is underlined, and the first run's alignment.
bool underlinedAt(quint64 location, quint64 length)
{
    const auto style = T::view()->textWebView()->styleInfoForNaturalRange(R(location, length));
    return style && !style->allAttributes().isEmpty()
        && VKTTextStyleInfoFlags(style->allAttributes()).allUnderlined();
}

qint64 alignmentAt(quint64 location)
{
    const auto style = T::view()->textWebView()->styleInfoForNaturalRange(R(location, 1));
    return style && !style->allAttributes().isEmpty()
        ? VKTTextStyleInfoFlags(style->allAttributes()).alignment()
        : -1;
}

const EditCase editCases[] = {
    { "UnderlineTogglesOverASelection",
      [](T &t) {
          T::view()->setSelectedRange(R(2, 3), 1, false);
          T::view()->underline();
          EXPECT_EQ(t.text(), u"abcdefgh\nklm"_s);
          EXPECT_TRUE(t.logLines().isEmpty());
          EXPECT_TRUE(underlinedAt(2, 3));
          EXPECT_FALSE(underlinedAt(1, 1));
          EXPECT_FALSE(underlinedAt(5, 1));
          EXPECT_EQ(t.recorder.messages, (QStringList { u"begin"_s, u"change"_s }));
          t.expectPageShowsTheMasterCopy();
          // The first character decides: underlined, so the underline goes.
          T::view()->setSelectedRange(R(3, 3), 1, false);
          T::view()->underline();
          EXPECT_FALSE(underlinedAt(3, 3));
          EXPECT_TRUE(underlinedAt(2, 1));
          EXPECT_EQ(t.text(), u"abcdefgh\nklm"_s);
          t.expectPageShowsTheMasterCopy();
      } },
    { "ChangeFontConvertsEachRunOfTheSelection",
      [](T &t) {
          const auto bolder = [](const Platform::Font &font) {
              return Platform::Font(u"DejaVu Serif"_s, 20,
                                    font.traits() | Platform::Font::BoldTrait);
          };
          T::view()->setSelectedRange(R(6, 5), 1, false); // across both paragraphs
          T::view()->changeFont(bolder);
          const auto style = T::view()->textWebView()->styleInfoForNaturalRange(R(6, 5));
          ASSERT_TRUE(style);
          const VKTTextStyleInfoFlags flags(style->allAttributes());
          EXPECT_TRUE(flags.allBold());
          EXPECT_EQ(flags.usedFontSizes(), QList<double> { 20 });
          EXPECT_EQ(flags.usedFontFamilies(), QStringList { u"DejaVu Serif"_s });
          const auto before = T::view()->textWebView()->styleInfoForNaturalRange(R(5, 1));
          ASSERT_TRUE(before);
          EXPECT_FALSE(VKTTextStyleInfoFlags(before->allAttributes()).allBold());
          EXPECT_EQ(t.text(), u"abcdefgh\nklm"_s);
          t.expectPageShowsTheMasterCopy();
          // At a caret only the typing style changes.
          caret(1);
          T::view()->changeFont(bolder);
          ASSERT_TRUE(T::view()->typingAttributesStyleInfoFlags());
          EXPECT_TRUE(T::view()->typingAttributesStyleInfoFlags()->allBold());
          EXPECT_FALSE(
              VKTTextStyleInfoFlags(
                  T::view()->textWebView()->styleInfoForNaturalRange(R(0, 2))->allAttributes())
                  .allBold());
      } },
    { "ChangeAttributesConvertsEachRunOfTheSelectedText",
      [](T &t) {
          Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
          T::view()->setSelectedRange(R(6, 5), 1, false); // "gh", the line break, "kl"
          T::view()->changeAttributes([](Platform::TextAttributes attributes) {
              attributes.insert(Platform::UnderlineStyleAttributeName,
                                Platform::UnderlineStyle::Single);
              return attributes;
          });
          EXPECT_TRUE(underlinedAt(6, 2));
          EXPECT_TRUE(underlinedAt(9, 2));
          EXPECT_FALSE(underlinedAt(5, 1));
          EXPECT_FALSE(underlinedAt(11, 1));
          // The line break belongs to no text: it has no attributes to convert.
          EXPECT_TRUE(logged(sink, u"Empty attributes for range {2, 1}"_s));
          EXPECT_EQ(t.text(), u"abcdefgh\nklm"_s);
          t.expectPageShowsTheMasterCopy();
      } },
    { "AlignmentGoesToTheParagraphsOfTheSelection",
      [](T &t) {
          T::view()->setSelectedRange(R(1, 2), 1, false);
          T::view()->changeAlignment(2);
          EXPECT_EQ(alignmentAt(0), 2);
          EXPECT_EQ(alignmentAt(10), 4);
          t.expectPageShowsTheMasterCopy();
          caret(10); // at a caret: the typing style's paragraph
          T::view()->changeAlignment(1);
          EXPECT_EQ(alignmentAt(10), 1);
          EXPECT_EQ(alignmentAt(0), 2);
          t.expectPageShowsTheMasterCopy();
      } },
    { "TypingAfterUnderlineAtACaretIsUnderlined",
      [](T &t) {
          caret(8);
          T::view()->underline();
          EXPECT_TRUE(t.recorder.messages.isEmpty());
          press(Qt::Key_X, Qt::NoModifier, u"x"_s);
          EXPECT_EQ(t.text(), u"abcdefghx\nklm"_s);
          EXPECT_EQ(
              t.logLines(),
              QStringList { withoutAddress(VKTInsertTextTransformation(8, 1).description()) });
          EXPECT_TRUE(underlinedAt(8, 1));
          EXPECT_FALSE(underlinedAt(7, 1));
          EXPECT_EQ(T::view()->selectedRange(), R(9, 0));
          // The next letter takes the style of the one before: nothing more to send.
          press(Qt::Key_Y, Qt::NoModifier, u"y"_s);
          EXPECT_EQ(t.text(), u"abcdefghxy\nklm"_s);
          EXPECT_TRUE(underlinedAt(8, 2));
          t.expectPageShowsTheMasterCopy();
      } },
    { "AStyleThePageCannotApplyBeeps",
      [](T &t) {
          T::view()->applyStyleInfo(VKTTextStyleInfo(Platform::TextAttributes {
              { VKTEncodedDOMRangesAttributeName,
                QVariantList { QVariant::fromValue(VKTEncodedDOMRangeMake(99, 0, 0, 99, 0, 1)) } },
              { Platform::UnderlineStyleAttributeName, 1 } }));
          EXPECT_EQ(t.beeps.count, 1);
          EXPECT_TRUE(t.recorder.messages.isEmpty());
          // The module refuses what is not the multiple-style form, and changes nothing.
          VKTTextWebView *web = T::view()->textWebView();
          for (const QString &json :
               { u"not json"_s, u"{\"encodedDOMRange\":[1,0,0,1,0,1]}"_s, u"[]"_s,
                 u"[{\"underline\":true,\"encodedDOMRange\":[1,0,0,1,0,1e300]}]"_s }) {
              const auto answer
                  = web->callWebScriptMethod(u"applyMultipleStyleInfoJSON"_s,
                                             VKTTextWebView::moduleStyle(), QJsonArray { json });
              ASSERT_TRUE(answer) << json.toStdString();
              EXPECT_EQ(*answer, QJsonValue(false)) << json.toStdString();
          }
          EXPECT_FALSE(underlinedAt(0, 1));
          t.expectPageShowsTheMasterCopy();
      } },
    { "BackspaceAtAParagraphStartMergesTheParagraphs",
      [](T &t) {
          caret(9);
          press(Qt::Key_Backspace);
          EXPECT_EQ(t.text(), u"abcdefghklm"_s);
          EXPECT_EQ(
              t.logLines(),
              QStringList { withoutAddress(VKTDeleteTextTransformation(R(8, 1)).description()) });
          EXPECT_EQ(T::view()->selectedRange(), R(8, 0));
          t.expectPageShowsTheMasterCopy();
          press(Qt::Key_Z, Qt::NoModifier, u"z"_s);
          EXPECT_EQ(t.text(), u"abcdefghzklm"_s);
          t.expectPageShowsTheMasterCopy();
      } },
    { "EmptyLinesTakeTypingReturnAndBackspace",
      [](T &t) {
          caret(8);
          press(Qt::Key_Return);
          ASSERT_EQ(t.text(), u"abcdefgh\n\nklm"_s);
          ASSERT_EQ(T::view()->selectedRange(), R(9, 0));
          press(Qt::Key_Return); // in the empty line
          EXPECT_EQ(t.text(), u"abcdefgh\n\n\nklm"_s);
          EXPECT_EQ(T::view()->selectedRange(), R(10, 0));
          t.expectPageShowsTheMasterCopy();
          press(Qt::Key_Backspace); // the empty line goes
          EXPECT_EQ(t.text(), u"abcdefgh\n\nklm"_s);
          EXPECT_EQ(T::view()->selectedRange(), R(9, 0));
          press(Qt::Key_X, Qt::NoModifier, u"x"_s);
          EXPECT_EQ(t.text(), u"abcdefgh\nx\nklm"_s);
          EXPECT_EQ(T::view()->selectedRange(), R(10, 0));
          t.expectPageShowsTheMasterCopy();
          // At the very end of the text.
          caret(14);
          press(Qt::Key_Return);
          press(Qt::Key_Z, Qt::NoModifier, u"z"_s);
          EXPECT_EQ(t.text(), u"abcdefgh\nx\nklm\nz"_s);
          EXPECT_EQ(T::view()->selectedRange(), R(16, 0));
          t.expectPageShowsTheMasterCopy();
          // The log carries the loaded "k" to where it is now.
          EXPECT_EQ(T::view()->transformationLog()->rangeByTransformingRange(R(9, 1)), R(11, 1));
      } },
    { "DeletingAcrossParagraphs",
      [](T &t) {
          T::view()->setSelectedRange(R(6, 5), 1, false);
          press(Qt::Key_Delete);
          EXPECT_EQ(t.text(), u"abcdefm"_s);
          EXPECT_EQ(
              t.logLines(),
              QStringList { withoutAddress(VKTDeleteTextTransformation(R(6, 5)).description()) });
          t.expectPageShowsTheMasterCopy();
      } },
    { "TypingAtACaretIsOneInsertion",
      [](T &t) {
          caret(8);
          T::view()->insertText(u"yz"_s, { Platform::NotFound, 0 });
          EXPECT_EQ(t.text(), u"abcdefghyz\nklm"_s);
          EXPECT_EQ(
              t.logLines(),
              QStringList { withoutAddress(VKTInsertTextTransformation(8, 2).description()) });
          EXPECT_EQ(t.recorder.messages,
                    (QStringList { u"begin"_s, u"transformations"_s, u"change"_s }));
          EXPECT_EQ(T::view()->selectedRange(), R(10, 0));
          EXPECT_EQ(T::view()->previousAction(), u"insertText:replacementRange:"_s);
          t.expectPageShowsTheMasterCopy();
      } },
    { "TypingOverASelectionIsOneReplacement",
      [](T &t) {
          T::view()->setSelectedRange(R(2, 3), 1, false);
          press(Qt::Key_X, Qt::NoModifier, u"X"_s);
          EXPECT_EQ(t.text(), u"abXfgh\nklm"_s);
          EXPECT_EQ(t.logLines(),
                    QStringList {
                        withoutAddress(VKTReplaceTextTransformation(R(2, 3), 1).description()) });
          EXPECT_EQ(T::view()->selectedRange(), R(3, 0));
          t.expectPageShowsTheMasterCopy();
      } },
    { "ASecondChangeDoesNotBeginEditingAgain",
      [](T &t) {
          caret(1);
          T::view()->insertText(u"1"_s, { Platform::NotFound, 0 });
          T::view()->insertText(u"2"_s, { Platform::NotFound, 0 });
          EXPECT_EQ(t.text(), u"a12bcdefgh\nklm"_s);
          EXPECT_EQ(t.recorder.messages.count(u"begin"_s), 1);
          EXPECT_EQ(t.recorder.messages.count(u"change"_s), 2);
      } },
    { "ReturnEndsTheParagraph",
      [](T &t) {
          caret(3);
          press(Qt::Key_Return);
          EXPECT_EQ(t.text(), u"abc\ndefgh\nklm"_s);
          EXPECT_EQ(
              t.logLines(),
              QStringList { withoutAddress(VKTInsertTextTransformation(3, 1).description()) });
          EXPECT_EQ(T::view()->selectedRange(), R(4, 0));
          EXPECT_EQ(T::view()->previousAction(), u"insertNewline:"_s);
          t.expectPageShowsTheMasterCopy();
          // At the end of a paragraph the new one is an empty line.
          caret(9);
          press(Qt::Key_Enter, Qt::KeypadModifier);
          EXPECT_EQ(t.text(), u"abc\ndefgh\n\nklm"_s);
          EXPECT_EQ(T::view()->selectedRange(), R(10, 0));
          EXPECT_EQ(t.logLines().value(1),
                    withoutAddress(VKTInsertTextTransformation(9, 1).description()));
          t.expectPageShowsTheMasterCopy();
      } },
    { "TheTimestampIsTypedAtTheCaret",
      [](T &t) {
          caret(0);
          const QString before = VKTTextWebView::timestampString();
          Q_EMIT T::view()->textWebView()->contextMenuActionTriggered(u"insertTimestamp:"_s);
          const QString after = VKTTextWebView::timestampString();
          const QString typed = t.text().chopped(12);
          EXPECT_TRUE(typed == before || typed == after) << typed.toStdString();
          EXPECT_TRUE(t.text().endsWith(u"abcdefgh\nklm"_s));
          ASSERT_EQ(t.logLines().size(), 1);
          EXPECT_EQ(T::view()->selectedRange(), R(quint64(typed.size()), 0));
      } },
    { "BackspaceDeletesTheCharacterBefore",
      [](T &t) {
          caret(3);
          press(Qt::Key_Backspace);
          EXPECT_EQ(t.text(), u"abdefgh\nklm"_s);
          EXPECT_EQ(
              t.logLines(),
              QStringList { withoutAddress(VKTDeleteTextTransformation(R(2, 1)).description()) });
          EXPECT_EQ(T::view()->selectedRange(), R(2, 0));
          EXPECT_EQ(T::view()->previousAction(), u"deleteBackward:"_s);
          t.expectPageShowsTheMasterCopy();
      } },
    { "DeleteRemovesTheSelection",
      [](T &t) {
          T::view()->setSelectedRange(R(9, 2), 1, false);
          press(Qt::Key_Delete);
          EXPECT_EQ(t.text(), u"abcdefgh\nm"_s);
          EXPECT_EQ(
              t.logLines(),
              QStringList { withoutAddress(VKTDeleteTextTransformation(R(9, 2)).description()) });
          t.expectPageShowsTheMasterCopy();
      } },
    { "BackspaceAtTheStartAndDeleteAtTheEndChangeNothing",
      [](T &t) {
          caret(0);
          press(Qt::Key_Backspace);
          caret(12);
          press(Qt::Key_Delete);
          EXPECT_EQ(t.text(), u"abcdefgh\nklm"_s);
          EXPECT_TRUE(t.logLines().isEmpty());
          EXPECT_TRUE(t.recorder.messages.isEmpty());
          EXPECT_EQ(t.beeps.count, 0);
          EXPECT_EQ(T::view()->previousAction(), u"deleteForward:"_s);
      } },
    { "DeletingEverythingLeavesAnEmptyParagraph",
      [](T &t) {
          T::view()->setSelectedRange(R(0, 12), 1, false);
          press(Qt::Key_Delete);
          EXPECT_EQ(t.text(), QString());
          EXPECT_EQ(
              t.logLines(),
              QStringList { withoutAddress(VKTDeleteTextTransformation(R(0, 12)).description()) });
          t.expectPageShowsTheMasterCopy();
          press(Qt::Key_X, Qt::NoModifier, u"x"_s);
          EXPECT_EQ(t.text(), u"x"_s);
          t.expectPageShowsTheMasterCopy();
      } },
    { "AReadOnlyViewTellsTheDelegateOfDeleteKeys",
      [](T &t) {
          T::view()->setContentEditable(false);
          press(Qt::Key_Backspace);
          press(Qt::Key_Delete);
          press(Qt::Key_Q, Qt::NoModifier, u"q"_s);
          EXPECT_EQ(t.recorder.messages,
                    (QStringList { u"deleteBackwardWithoutSelection"_s,
                                   u"deleteForwardWithoutSelection"_s }));
          EXPECT_EQ(t.text(), u"abcdefgh\nklm"_s);
      } },
    { "ShiftReturnAndTabInsertNothing",
      [](T &t) {
          caret(4);
          t.modifiers.flags = Platform::ModifierFlag::Shift;
          press(Qt::Key_Return, Qt::ShiftModifier);
          t.modifiers.flags = {};
          press(Qt::Key_Tab);
          EXPECT_EQ(t.text(), u"abcdefgh\nklm"_s);
          EXPECT_TRUE(t.logLines().isEmpty());
          EXPECT_EQ(T::view()->previousAction(), u"insertTab:"_s);
          EXPECT_TRUE(T::view()->currentAction().isEmpty());
          EXPECT_EQ(t.beeps.count, 0);
      } },
    { "ReturnIsALineBreakByItsOwnModifiersNotTheKeyboardsLater",
      [](T &t) {
          // A Return handled late (held behind an edit) while Shift is down for the next key,
          // and a Shift+Return handled once Shift is up again.
          caret(4);
          t.modifiers.flags = Platform::ModifierFlag::Shift;
          press(Qt::Key_Return);
          t.modifiers.flags = {};
          EXPECT_EQ(t.text(), u"abcd\nefgh\nklm"_s);
          EXPECT_EQ(T::view()->selectedRange(), R(5, 0));
          press(Qt::Key_Return, Qt::ShiftModifier);
          EXPECT_EQ(t.text(), u"abcd\nefgh\nklm"_s);
          EXPECT_EQ(t.logLines().size(), 1);
          t.expectPageShowsTheMasterCopy();
      } },
    { "AnUnknownSelectorIsLoggedAndBeeps",
      [](T &t) {
          Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
          T::view()->doCommandBySelector(u"transpose:"_s);
          EXPECT_TRUE(logged(sink, u"SELECTOR transpose: NOT IMPLEMENTED"_s));
          EXPECT_EQ(t.beeps.count, 1);
      } },
    { "ExtendingLeftThenRightComesBackToTheCaret",
      [](T &) {
          caret(5);
          press(Qt::Key_Left, Qt::ShiftModifier);
          EXPECT_EQ(T::view()->selectedRange(), R(4, 1));
          EXPECT_EQ(T::view()->selectionFocus(), 1u);
          press(Qt::Key_Right, Qt::ShiftModifier);
          EXPECT_EQ(T::view()->selectedRange(), R(5, 0));
          EXPECT_EQ(T::view()->selectionFocus(), 0u);
      } },
    { "MovesAtTheEndsKeepTheCaret",
      [](T &t) {
          caret(0);
          press(Qt::Key_Left);
          EXPECT_EQ(T::view()->selectedRange(), R(0, 0));
          caret(12);
          press(Qt::Key_Right);
          EXPECT_EQ(T::view()->selectedRange(), R(12, 0));
          EXPECT_EQ(T::view()->previousAction(), u"moveRight:"_s);
          EXPECT_EQ(t.beeps.count, 0);
          // A selection collapses to its end on the side of the move.
          T::view()->setSelectedRange(R(2, 3), 1, false);
          press(Qt::Key_Left);
          EXPECT_EQ(T::view()->selectedRange(), R(2, 0));
          T::view()->setSelectedRange(R(2, 3), 1, false);
          press(Qt::Key_Right);
          EXPECT_EQ(T::view()->selectedRange(), R(5, 0));
      } },
    { "DocumentEndsAndSelectAll",
      [](T &) {
          caret(4);
          press(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
          EXPECT_EQ(T::view()->selectedRange(), R(4, 8));
          EXPECT_EQ(T::view()->selectionFocus(), 2u);
          press(Qt::Key_Home, Qt::ControlModifier);
          EXPECT_EQ(T::view()->selectedRange(), R(0, 0));
          press(Qt::Key_A, Qt::ControlModifier);
          EXPECT_EQ(T::view()->selectedRange(), R(0, 12));
      } },
    { "WordExtensionsSwapWhenTheyCross",
      [](T &) {
          // The start moves forward past the end: the two swap and the end moves on.
          T::view()->setSelectedRange(R(0, 2), 1, false);
          T::view()->setSelectionFocus(1);
          press(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
          const VKTNaturalRange selection = T::view()->selectedRange();
          EXPECT_EQ(selection.location, 2u);
          EXPECT_GT(VKTMaxNaturalRange(selection), 2u);
          EXPECT_EQ(T::view()->selectionFocus(), 2u);
      } },
    { "AMoveWithoutASelectionBeeps",
      [](T &t) {
          T::view()->setSelectedRange(VKTNaturalRangeMakeNone());
          press(Qt::Key_Left);
          EXPECT_EQ(t.beeps.count, 1);
          EXPECT_TRUE(VKTNaturalRangeEqualsNone(T::view()->selectedRange()));
      } },
    { "PreeditMarksTextAndTheCommitInsertsItOnce",
      [](T &t) {
          caret(3);
          QInputMethodEvent preedit(u"ka"_s, {});
          QCoreApplication::sendEvent(T::view()->textInputView(), &preedit);
          EXPECT_TRUE(T::view()->hasMarkedText());
          EXPECT_EQ(T::view()->markedCodeUnitRange(), (Platform::Range { 3, 2 }));
          EXPECT_EQ(t.text(), u"abcdefgh\nklm"_s);
          QInputMethodEvent commit;
          commit.setCommitString(u"\u304B"_s);
          QCoreApplication::sendEvent(T::view()->textInputView(), &commit);
          EXPECT_FALSE(T::view()->hasMarkedText());
          EXPECT_EQ(t.text(), u"abc\u304Bdefgh\nklm"_s);
          EXPECT_EQ(
              t.logLines(),
              QStringList { withoutAddress(VKTInsertTextTransformation(3, 1).description()) });
          // An empty preedit marks nothing.
          T::view()->setMarkedText(QString(), { Platform::NotFound, 0 });
          EXPECT_FALSE(T::view()->hasMarkedText());
      } },
    { "ACommitReplacesRelativeToTheCaretWithinTheText",
      [](T &t) {
          caret(4);
          QInputMethodEvent back;
          back.setCommitString(u"Z"_s, -2, 2);
          QCoreApplication::sendEvent(T::view()->textInputView(), &back);
          EXPECT_EQ(t.text(), u"abZefgh\nklm"_s);
          // A replacement past the text replaces the selection instead.
          caret(1);
          QInputMethodEvent past;
          past.setCommitString(u"Y"_s, 100, 5);
          QCoreApplication::sendEvent(T::view()->textInputView(), &past);
          EXPECT_EQ(t.text(), u"aYbZefgh\nklm"_s);
      } },
    { "SubstringsForTheInputMethod",
      [](T &) {
          EXPECT_EQ(T::view()->attributedSubstringForProposedRange({ 0, 3 }), u"abc"_s);
          EXPECT_EQ(T::view()->attributedSubstringForProposedRange({ 12, 1 }), std::nullopt);
          EXPECT_EQ(T::view()->attributedSubstringForProposedRange({ -5, 1 }), std::nullopt);
          // Past the end: cut to the selection.
          T::view()->setSelectedRange(R(10, 2), 1, false);
          EXPECT_EQ(T::view()->attributedSubstringForProposedRange({ 9, 10 }), u"lm"_s);
      } },
};

INSTANTIATE_TEST_SUITE_P(Cases, VKTTextViewEdits, ::testing::ValuesIn(editCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A web view whose table renewals can be made to fail, as a table builder refusing the edited
// text would.
class RefusingTextWebView : public VKTTextWebView
{
public:
    void webViewDidGenerateTextLUTData(const QJsonObject &data) override
    {
        VKTTextWebView::webViewDidGenerateTextLUTData(refuse ? QJsonObject {} : data);
    }
    bool refuse = false;
};

TEST(VKTTextWebViewEditing, AnEditWhoseTableCannotBeRenewedIsTakenBack)
{
    RefusingTextWebView view;
    view.resize(400, 300);
    bool loaded = false;
    view.loadHTMLStringInMainFrame(
        editingDocument, QUrl(), [&] { loaded = true; },
        [](const Platform::Error &) { ADD_FAILURE(); });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return loaded; }, editingPageWait));
    const auto table = view.lookupTable();
    const QString markup = view.nativeDocument()->outerHTML();

    // A replacement across the two paragraphs: the table is built again from the page data.
    view.refuse = true;
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
    int completions = 0;
    int failures = 0;
    view.transformNaturalRange(
        VKTNaturalRangeMake(7, 3), u"XY"_s, [&](VKTEncodedDOMRange, qint64) { ++completions; },
        [&] { ++failures; });
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(view.lookupTable(), table);
    EXPECT_EQ(view.nativeDocument()->outerHTML(), markup);
    EXPECT_TRUE(logged(sink, u"Failed to apply the transformation {7, 3} 'XY'"_s));

    // The same edit goes through once the table can be renewed.
    view.refuse = false;
    view.transformNaturalRange(
        VKTNaturalRangeMake(7, 3), u"XY"_s, [&](VKTEncodedDOMRange, qint64) { ++completions; },
        [&] { ++failures; });
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(view.lookupTable()->string(), u"abcdefgXYlm"_s);
}

} // namespace

namespace {

// A plain string model of the text: each character remembers where it stood in the loaded text
// (-1 for typed ones), so the log can be checked against where each original character is now.
// The text with line breaks and code units outside ASCII spelled out.
std::string escaped(const QString &text)
{
    std::string out;
    for (const QChar c : text) {
        if (c == u'\n')
            out += "\\n";
        else if (c.unicode() < 0x80)
            out += char(c.unicode());
        else
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0')).toStdString();
    }
    return out;
}

struct TextModel
{
    QString text;
    QList<qint64> origin;

    void replace(qsizetype at, qsizetype length, const QString &typed)
    {
        text.replace(at, length, typed);
        origin.remove(at, length);
        for (qsizetype i = 0; i < typed.size(); ++i)
            origin.insert(at + i, -1);
    }
};

} // namespace

TEST_F(VKTTextViewEditingTest, RandomEditsKeepTheTextAndTheStoredPositions)
{
    TextModel model { text(), {} };
    for (qsizetype i = 0; i < model.text.size(); ++i)
        model.origin.append(i);
    const QString loaded = model.text;
    std::mt19937 random(20261229);
    int merges = 0;
    const auto pick = [&](qsizetype below) {
        return qsizetype(std::uniform_int_distribution<qsizetype>(0, below)(random));
    };
    for (int step = 0; step < 200; ++step) {
        const QString before = text();
        ASSERT_EQ(before, model.text) << "before step " << step;
        const qsizetype at = pick(model.text.size());
        const int kind = int(pick(5));
        qsizetype length = 0;
        QString typed;
        std::string what;
        if (kind == 0 || kind == 1) { // typing a letter, over a short selection
            length = kind == 1 ? std::min<qsizetype>(pick(3), model.text.size() - at) : 0;
            typed = QString(QChar(u'a' + char16_t(pick(25))));
            T::view()->setSelectedRange(R(quint64(at), quint64(length)), 1, false);
            press(Qt::Key_A, Qt::NoModifier, typed);
            what = "type";
        } else if (kind == 2) {
            caret(quint64(at));
            press(Qt::Key_Return);
            typed = u"\n"_s;
            what = "return";
        } else if (kind == 3) {
            caret(quint64(at));
            press(Qt::Key_Backspace);
            if (at > 0) {
                length = 1;
            }
            what = "backspace";
        } else {
            caret(quint64(at));
            press(Qt::Key_Delete);
            length = at < model.text.size() ? 1 : 0;
            what = "delete";
        }
        const qsizetype start = what == "backspace" && length ? at - 1 : at;
        const QString after = text();
        // A refused edit (in an empty paragraph, or one leaving no text) changes nothing.
        if (after == before && (length > 0 || !typed.isEmpty()))
            continue;
        if (before.mid(start, length).contains(u'\n'))
            ++merges;
        model.replace(start, length, typed);
        ASSERT_EQ(escaped(after), escaped(model.text))
            << what << " at " << at << " over " << length << " in " << escaped(before);
    }
    // Paragraphs were merged along the way.
    EXPECT_GT(merges, 0);
    // Every loaded character still there is where the log carries its position.
    for (qsizetype i = 0; i < model.text.size(); ++i) {
        if (model.origin[i] < 0)
            continue;
        EXPECT_EQ(
            s_view->transformationLog()->rangeByTransformingRange(R(quint64(model.origin[i]), 1)),
            R(quint64(i), 1))
            << "the loaded '" << QString(loaded[model.origin[i]]).toStdString() << "' at "
            << model.origin[i];
    }
    expectPageShowsTheMasterCopy();
}

// Random edits, styles and selections over paragraph boundaries mixed, on a text with inline
// elements, an underline, an empty paragraph, right-to-left text and characters outside the
// basic plane. After every step the page's tree is the master copy's and the text is the
// model's; at the end the log carries every loaded character still there to where it is.
// Everything a table holds, in its stored form.
QByteArray tableArchive(const std::shared_ptr<VKTHTMLLookupTable> &table)
{
    return Platform::KeyedArchiver::archivedDataWithRootObject(
        QVariant::fromValue(Platform::CodingPtr(table)), false);
}

TEST_F(VKTTextViewEditingTest, RandomEditsAndStylesKeepThePageAndTheText)
{
    const QString markup
        = u"<body><p id=\"1\"><span id=\"10\">ab</span><b id=\"11\">cd</b><u id=\"12\"><span "
          "id=\"14\">ef</span><i id=\"13\">gh</i></u></p><p id=\"2\"></p><h2 "
          "id=\"3\">\u05E9\u05DC\u05D5\u05DD</h2><p id=\"4\">x\U0001F600y\U0001F601</p><p "
          "id=\"8\">end</p></body>"_s;
    for (unsigned seed = 1; seed <= 8; ++seed) {
        bool loaded = false;
        s_view->setDelegate(nullptr);
        s_view->loadHTMLStringInMainFrame(
            markup, QUrl(), [&] { loaded = true; }, [](const Platform::Error &) { ADD_FAILURE(); });
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return loaded; }, editingPageWait));
        s_view->transformationLog()->clear();
        s_view->setContentEditable(true);
        TextModel model { text(), {} };
        for (qsizetype i = 0; i < model.text.size(); ++i)
            model.origin.append(i);
        const QString loadedText = model.text;
        std::mt19937 random(seed);
        const auto pick = [&](qsizetype below) {
            return qsizetype(std::uniform_int_distribution<qsizetype>(0, below)(random));
        };
        // A position never inside a surrogate pair.
        const auto position = [&](qsizetype at) {
            return at > 0 && at < model.text.size() && model.text.at(at).isLowSurrogate() ? at - 1
                                                                                          : at;
        };
        for (int step = 0; step < 60; ++step) {
            const QString before = text();
            const qsizetype logged = s_view->transformationLog()->transformations().size();
            ASSERT_EQ(escaped(before), escaped(model.text)) << "seed " << seed << " step " << step;
            const qsizetype at = position(pick(model.text.size()));
            const qsizetype end = position(std::min(model.text.size(), at + pick(6)));
            const qsizetype length = end - at;
            const int kind = int(pick(6));
            qsizetype start = at, removed = length;
            QString typed;
            std::string what;
            // The model counts code units, the selection natural positions (a pair is one).
            T::view()->setSelectedRange(
                s_view->lookupTable()->naturalRangeForCodeUnitRange(
                    Platform::Range { qint64(at), qint64(kind == 3 ? 0 : length) }),
                1, false);
            if (kind == 0) {
                typed = QString(QChar(u'a' + char16_t(pick(25))));
                press(Qt::Key_A, Qt::NoModifier, typed);
                what = "type";
            } else if (kind == 1) {
                press(Qt::Key_Return);
                typed = u"\n"_s;
                what = "return";
            } else if (kind == 2) {
                press(Qt::Key_Delete);
                if (length == 0)
                    removed = at < model.text.size() ? (model.text.at(at).isHighSurrogate() ? 2 : 1)
                                                     : 0;
                what = "delete";
            } else if (kind == 3) {
                press(Qt::Key_Backspace);
                removed = at == 0 ? 0 : model.text.at(at - 1).isLowSurrogate() ? 2 : 1;
                start = at - removed;
                what = "backspace";
            } else if (kind == 4) {
                T::view()->underline();
                removed = 0;
                what = "underline";
            } else {
                T::view()->changeAlignment(int(pick(2)));
                removed = 0;
                what = "alignment";
            }
            const QString after = text();
            const std::string where = what + " at " + std::to_string(at) + " over "
                + std::to_string(length) + " in " + escaped(before) + ", seed "
                + std::to_string(seed) + " step " + std::to_string(step);
            expectPageShowsTheMasterCopy();
            // The table kept up edit by edit (typing in a text is not built again) is the one
            // the master copy's page data gives.
            const auto table = std::dynamic_pointer_cast<VKTHTMLLookupTable>(s_view->lookupTable());
            const auto built = VKTHTMLLookupTable::tableWithLUTData(
                s_view->textWebView()->nativeDocument()->pageData());
            ASSERT_TRUE(table && built) << where;
            EXPECT_EQ(tableArchive(table), tableArchive(built)) << where;
            if (HasFailure())
                FAIL() << where;
            if (s_view->transformationLog()->transformations().size() == logged
                && (removed > 0 || !typed.isEmpty())) {
                EXPECT_EQ(escaped(after), escaped(before)) << "refused, yet changed: " << where;
                // Only an edit at an empty line may be refused: its positions are the ones the
                // table cannot always name.
                const qsizetype from = std::max<qsizetype>(0, start - 1);
                const bool atAnEmptyLine
                    = model.text.mid(from, start + removed + 1 - from).contains(u"\n\n"_s)
                    || (start == 0 && model.text.startsWith(u'\n'))
                    || (start + removed == model.text.size() && model.text.endsWith(u'\n'));
                EXPECT_TRUE(atAnEmptyLine) << "refused: " << where;
                continue;
            }
            model.replace(start, removed, typed);
            ASSERT_EQ(escaped(after), escaped(model.text)) << where;
        }
        const auto natural = [](const QString &text, qsizetype codeUnit) {
            return quint64(codeUnit
                           - std::count_if(text.begin(), text.begin() + codeUnit,
                                           [](QChar c) { return c.isLowSurrogate(); }));
        };
        for (qsizetype i = 0; i < model.text.size(); ++i) {
            if (model.origin[i] < 0 || model.text.at(i).isSurrogate())
                continue;
            EXPECT_EQ(s_view->transformationLog()->rangeByTransformingRange(
                          R(natural(loadedText, model.origin[i]), 1)),
                      R(natural(model.text, i), 1))
                << "the loaded '" << QString(loadedText[model.origin[i]]).toStdString() << "' at "
                << model.origin[i] << ", seed " << seed;
        }
    }
}

// White space the markup collapses: the log follows the text the table shows, whatever the page
// made of the typed spaces.
TEST_F(VKTTextViewEditingTest, SpacesTheMarkupCollapsesMoveNoStoredPosition)
{
    const auto expectStoredAt = [&](quint64 loaded, QChar character) {
        const qsizetype now = text().indexOf(character);
        ASSERT_GE(now, 0);
        EXPECT_EQ(s_view->transformationLog()->rangeByTransformingRange(R(loaded, 1)),
                  R(quint64(now), 1))
            << escaped(text());
    };
    caret(8); // the end of the first paragraph
    press(Qt::Key_Space, Qt::NoModifier, u" "_s);
    press(Qt::Key_Return);
    expectStoredAt(9, u'k');
    caret(8);
    press(Qt::Key_Space, Qt::NoModifier, u" "_s);
    press(Qt::Key_Space, Qt::NoModifier, u" "_s);
    press(Qt::Key_X, Qt::NoModifier, u"x"_s);
    expectStoredAt(9, u'k');
    expectStoredAt(11, u'm');
    caret(1);
    press(Qt::Key_Space, Qt::NoModifier, u" "_s);
    caret(4);
    press(Qt::Key_Space, Qt::NoModifier, u" "_s);
    // Deleting what stands between two spaces.
    s_view->setSelectedRange(R(2, 2), 1, false);
    press(Qt::Key_Delete);
    expectStoredAt(0, u'a');
    expectStoredAt(5, u'f');
    expectStoredAt(9, u'k');
    expectStoredAt(11, u'm');
    expectPageShowsTheMasterCopy();
}

TEST_F(VKTTextViewEditingTest, AReadOnlyViewRefusesEveryEdit)
{
    caret(4);
    s_view->setContentEditable(false);
    press(Qt::Key_Q, Qt::NoModifier, u"q"_s);
    press(Qt::Key_Return);
    press(Qt::Key_Tab);
    s_view->insertText(u"typed"_s, { Platform::NotFound, 0 });
    QInputMethodEvent commit;
    commit.setCommitString(u"c"_s, -1, 1);
    QCoreApplication::sendEvent(s_view->textInputView(), &commit);
    Q_EMIT s_view->textWebView()->contextMenuActionTriggered(u"insertTimestamp:"_s);
    s_view->setSelectedRange(R(2, 3), 1, false);
    press(Qt::Key_Backspace);
    press(Qt::Key_Delete);
    EXPECT_EQ(text(), u"abcdefgh\nklm"_s);
    EXPECT_TRUE(logLines().isEmpty());
    EXPECT_FALSE(recorder.messages.contains(u"change"_s));
    EXPECT_FALSE(recorder.messages.contains(u"begin"_s));
    expectPageShowsTheMasterCopy();
}

// The underline of a U in the stored markup goes from the part the user takes it from, and
// stays on the rest.
TEST_F(VKTTextViewEditingTest, AnUnderlineFromTheStoredMarkupCanBeRemoved)
{
    bool loaded = false;
    s_view->setDelegate(nullptr);
    s_view->loadHTMLStringInMainFrame(
        u"<body><p id=\"1\"><u id=\"2\"><span id=\"3\">abcd</span></u></p></body>"_s, QUrl(),
        [&] { loaded = true; }, [](const Platform::Error &) { ADD_FAILURE(); });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return loaded; }, editingPageWait));
    s_view->setContentEditable(true);
    ASSERT_TRUE(underlinedAt(0, 4));
    s_view->setSelectedRange(R(1, 2), 1, false);
    s_view->underline();
    EXPECT_FALSE(underlinedAt(1, 2));
    EXPECT_TRUE(underlinedAt(0, 1));
    EXPECT_TRUE(underlinedAt(3, 1));
    EXPECT_EQ(text(), u"abcd"_s);
    EXPECT_EQ(beeps.count, 0);
    expectPageShowsTheMasterCopy();
    // And back: the first character decides.
    s_view->setSelectedRange(R(1, 2), 1, false);
    s_view->underline();
    EXPECT_TRUE(underlinedAt(0, 4));
    expectPageShowsTheMasterCopy();
}

TEST_F(VKTTextViewEditingTest, CharactersOutsideTheBasicPlaneStayWhole)
{
    const QString loadedText = u"a\U0001F600b"_s;
    const auto load = [&] {
        bool loaded = false;
        s_view->setDelegate(nullptr);
        s_view->loadHTMLStringInMainFrame(
            u"<body><p id=\"1\">"_s + loadedText + u"</p></body>"_s, QUrl(), [&] { loaded = true; },
            [](const Platform::Error &) { ADD_FAILURE(); });
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return loaded; }, editingPageWait));
        s_view->transformationLog()->clear();
        s_view->setContentEditable(true);
        ASSERT_EQ(text(), loadedText);
    };
    // Backspace after the character and Delete before it take all of it.
    load();
    caret(s_view->naturalLength() - 1);
    press(Qt::Key_Backspace);
    EXPECT_EQ(escaped(text()), "ab");
    load();
    caret(1);
    press(Qt::Key_Delete);
    EXPECT_EQ(escaped(text()), "ab");
    // Typed from the keyboard, the character comes as its pair of code units.
    load();
    caret(1);
    press(Qt::Key_unknown, Qt::NoModifier, u"\U0001F642"_s);
    EXPECT_EQ(text(), u"a\U0001F642\U0001F600b"_s);
    // Input-method replacements reaching into the pair or outside the text never split it.
    load();
    caret(s_view->naturalLength());
    for (const auto &[start, count] :
         { std::pair { -2, 1 }, std::pair { -3, 1 }, std::pair { -50, 2 }, std::pair { -1, -5 } }) {
        QInputMethodEvent commit;
        commit.setCommitString(u"Z"_s, start, count);
        QCoreApplication::sendEvent(s_view->textInputView(), &commit);
        EXPECT_TRUE(text().isValidUtf16()) << start << "," << count << ": " << escaped(text());
    }
}
// Edits beside the boundaries of inline elements: the text node on one side takes the edit, or
// it is refused whole.
TEST_F(VKTTextViewEditingTest, EditsBesideAnInlineElement)
{
    const auto load = [&] {
        bool loaded = false;
        s_view->loadHTMLStringInMainFrame(
            u"<body><p id=\"1\"><i id=\"3\">ab</i><b id=\"4\">cd</b><i id=\"5\">ef</i></p></body>"_s,
            QUrl(), [&] { loaded = true; }, [](const Platform::Error &) { ADD_FAILURE(); });
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return loaded; }, editingPageWait));
        s_view->transformationLog()->clear();
        s_view->setContentEditable(true);
        ASSERT_EQ(text(), u"abcdef"_s);
    };
    struct Case
    {
        quint64 location, length;
        int key;
        QString typed;
        const char *result;
    };
    const Case cases[] = {
        { 2, 0, Qt::Key_Backspace, {}, "acdef" }, { 2, 0, Qt::Key_Delete, {}, "abdef" },
        { 4, 0, Qt::Key_Backspace, {}, "abcef" }, { 4, 0, Qt::Key_Delete, {}, "abcdf" },
        { 2, 0, Qt::Key_X, u"x"_s, "abxcdef" },   { 4, 0, Qt::Key_X, u"x"_s, "abcdxef" },
        { 2, 2, Qt::Key_Delete, {}, "abef" },     { 1, 2, Qt::Key_Delete, {}, "adef" },
    };
    for (const Case &edit : cases) {
        load();
        s_view->setSelectedRange(R(edit.location, edit.length), 1, false);
        press(edit.key, Qt::NoModifier, edit.typed);
        EXPECT_EQ(escaped(text()), edit.result) << edit.location << "," << edit.length;
        const QString now = text();
        // The log carries the last character to where it is now.
        EXPECT_EQ(s_view->transformationLog()->rangeByTransformingRange(R(5, 1)),
                  R(quint64(now.size() - 1), 1))
            << edit.location << "," << edit.length;
        expectPageShowsTheMasterCopy();
    }
}

// Keys as a typist sends them, faster than the page answers: each key reaches the input view
// while the page is still applying the patches of the keys before it. The master copy and the
// caret decide where each key goes; the page only shows the result. Every way of delivering
// the keys must give the text, caret and saved page that the keys give one by one.
namespace {

enum class Delivery { BackToBack, Posted, ShortPumps, InputMethod };

struct TypingRun
{
    const char *name;
    QString document; // empty: the body of a new text document
    VKTNaturalRange initial; // the selection the keys start from
    bool underlined; // the typing style is underlined first
    QString keys; // letters; \b is Backspace, \n is Return
};

// What the keys make of the text, one by one.
std::pair<QString, quint64> typedByModel(QString text, VKTNaturalRange selection,
                                         const QString &keys)
{
    qsizetype caret = qsizetype(selection.location);
    text.remove(caret, qsizetype(selection.length));
    bool selected = selection.length > 0;
    for (const QChar key : keys) {
        if (key == u'\b') {
            if (!selected && caret > 0)
                text.remove(--caret, 1);
        } else {
            text.insert(caret++, key);
        }
        selected = false;
    }
    return { text, quint64(caret) };
}

std::unique_ptr<QEvent> eventForKey(QChar key, Delivery delivery)
{
    if (key == u'\b')
        return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    if (key == u'\n')
        return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    if (delivery == Delivery::InputMethod) {
        auto commit = std::make_unique<QInputMethodEvent>();
        commit->setCommitString(QString(key));
        return commit;
    }
    const int code = key.isLetter() ? Qt::Key_A + (key.toUpper().unicode() - u'A') : Qt::Key_Space;
    return std::make_unique<QKeyEvent>(QEvent::KeyPress, code, Qt::NoModifier, QString(key));
}

} // namespace

TEST_F(VKTTextViewEditingTest, KeysFasterThanThePageGoWhereTheCaretIs)
{
    const QString newDocument
        = u"<html><head></head><body style=\"white-space:pre-wrap\" id=\"0\"></body></html>"_s;
    const TypingRun runs[] = {
        { "LettersIntoANewDocument", newDocument, R(0, 0), false, u"Hello research"_s },
        { "LettersAndBackspaces", newDocument, R(0, 0), false, u"Hello reas\b\bsearch"_s },
        { "ReturnMidWord", editingDocument, R(4, 0), false, u"xy\nzw"_s },
        { "ReturnsIntoANewDocument", newDocument, R(0, 0), false, u"ab\n\ncd\n"_s },
        { "OverASelection", editingDocument, R(2, 3), false, u"research"_s },
        { "BackspaceOverASelectionThenLetters", editingDocument, R(1, 4), false, u"\bqrs"_s },
        { "WithATypingStyle", editingDocument, R(8, 0), true, u"research"_s },
        { "WithATypingStyleIntoANewDocument", newDocument, R(0, 0), true, u"Hello re\bsearch"_s },
    };
    const struct
    {
        const char *name;
        Delivery delivery;
    } deliveries[] = {
        { "BackToBack", Delivery::BackToBack },
        { "Posted", Delivery::Posted },
        { "ShortPumps", Delivery::ShortPumps },
        { "InputMethod", Delivery::InputMethod },
    };
    for (const TypingRun &run : runs) {
        for (const auto &delivery : deliveries) {
            SCOPED_TRACE(std::string(run.name) + " " + delivery.name);
            bool loaded = false;
            s_view->loadHTMLStringInMainFrame(
                run.document, QUrl(), [&] { loaded = true; },
                [](const Platform::Error &) { ADD_FAILURE(); });
            ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return loaded; }, editingPageWait));
            s_view->transformationLog()->clear();
            s_view->setContentEditable(true);
            s_view->setSelectedRange(run.initial, 1, false);
            if (run.underlined)
                s_view->changeAttributes([](Platform::TextAttributes attributes) {
                    attributes.insert(Platform::UnderlineStyleAttributeName,
                                      Platform::UnderlineStyle::Single);
                    return attributes;
                });
            const auto [expectedText, expectedCaret] = typedByModel(text(), run.initial, run.keys);
            for (const QChar key : run.keys) {
                std::unique_ptr<QEvent> event = eventForKey(key, delivery.delivery);
                if (delivery.delivery == Delivery::Posted) {
                    QCoreApplication::postEvent(s_view->textInputView(), event.release());
                    continue;
                }
                QCoreApplication::sendEvent(s_view->textInputView(), event.get());
                if (delivery.delivery == Delivery::ShortPumps)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            }
            if (delivery.delivery == Delivery::Posted)
                QCoreApplication::sendPostedEvents(s_view->textInputView());
            EXPECT_EQ(escaped(text()), escaped(expectedText));
            EXPECT_EQ(s_view->selectedRange(), R(expectedCaret, 0));
            EXPECT_EQ(beeps.count, 0);
            if (run.underlined && !expectedText.isEmpty())
                EXPECT_TRUE(underlinedAt(expectedCaret - 1, 1));
            // The page catches up with every patch, in order.
            expectPageShowsTheMasterCopy();
            // The saved page holds the same text.
            const QString saved = s_view->HTMLString();
            loaded = false;
            s_view->loadHTMLStringInMainFrame(
                saved, QUrl(), [&] { loaded = true; },
                [](const Platform::Error &) { ADD_FAILURE(); });
            ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return loaded; }, editingPageWait));
            EXPECT_EQ(escaped(text()), escaped(expectedText));
        }
    }
}

namespace {

// An owner whose handling of a change runs the event loop, as a save of the document does
// while its work runs on another thread: the keys waiting in the queue arrive meanwhile, in
// the middle of the edit of the key before them.
struct PumpingRecorder : EditRecorder
{
    void
    didChangeWithTransformations(VKTTextView *view,
                                 const QList<std::shared_ptr<VKTTextTransformation>> &list) override
    {
        EditRecorder::didChangeWithTransformations(view, list);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    void textViewDidChange(VKTTextView *view) override
    {
        EditRecorder::textViewDidChange(view);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
};

} // namespace

TEST_F(VKTTextViewEditingTest, KeysArrivingDuringAnEditWaitForIt)
{
    const struct
    {
        const char *name;
        VKTNaturalRange initial;
        QString keys;
    } runs[] = {
        { "Letters", R(8, 0), u"research"_s },
        { "LettersAndBackspaces", R(8, 0), u"reas\b\bsearch"_s },
        { "ReturnMidWord", R(4, 0), u"xy\nzw"_s },
        { "OverASelection", R(2, 3), u"research"_s },
    };
    PumpingRecorder pumping;
    for (const auto &run : runs) {
        for (const Delivery delivery : { Delivery::Posted, Delivery::InputMethod }) {
            SCOPED_TRACE(std::string(run.name) + (delivery == Delivery::Posted ? " keys" : " im"));
            SetUp();
            s_view->setSelectedRange(run.initial, 1, false);
            s_view->setDelegate(&pumping);
            const auto [expectedText, expectedCaret] = typedByModel(text(), run.initial, run.keys);
            for (const QChar key : run.keys) {
                std::unique_ptr<QEvent> event = eventForKey(key, delivery);
                // Posted keys are delivered by the loop the owner runs, as a window system's are.
                QCoreApplication::postEvent(s_view->textInputView(), event.release());
            }
            ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return text() == expectedText; },
                                                       std::chrono::seconds(2)))
                << escaped(text());
            EXPECT_EQ(s_view->selectedRange(), R(expectedCaret, 0));
            EXPECT_EQ(beeps.count, 0);
            // The log carries the last character of the original text to where it is now.
            EXPECT_EQ(s_view->transformationLog()->rangeByTransformingRange(R(11, 1)),
                      R(quint64(expectedText.size() - 1), 1));
            expectPageShowsTheMasterCopy();
            s_view->setDelegate(nullptr);
        }
    }
}

// An owner holds input (a save running) and the view goes away before the hold ends, with keys
// waiting: the waiting keys go with the view, and the end of the hold touches nothing.
TEST_F(VKTTextViewEditingTest, AViewDeletedWhileKeysWaitTakesThemAlong)
{
    auto *view = new VKTTextView(Platform::Rect(0, 0, 300, 200));
    bool loaded = false;
    view->loadHTMLStringInMainFrame(
        editingDocument, QUrl(), [&] { loaded = true; },
        [](const Platform::Error &) { ADD_FAILURE(); });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return loaded; }, editingPageWait));
    view->setContentEditable(true);
    view->setSelectedRange(R(8, 0), 1, false);
    {
        std::optional<VKTTextView::InputHold> hold(std::in_place, view);
        for (const QChar key : u"xyz"_s) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_X + (key.unicode() - u'x'), Qt::NoModifier,
                            QString(key));
            QCoreApplication::sendEvent(view->textInputView(), &press);
        }
        EXPECT_EQ(view->textInputView()->heldInputCount(), 3);
        EXPECT_EQ(view->lookupTable()->string(), u"abcdefgh\nklm"_s) << "nothing typed yet";
        delete view;
        hold.reset();
    }
    // The shared view was not touched.
    EXPECT_EQ(text(), u"abcdefgh\nklm"_s);
}

// Text typed into a new document, on the lines Return makes and into the text emptied again
// takes one style: the page's default, or the one chosen before the first letter. The master
// copy reads one font for all of it, the page draws every text at the size of its unstyled text,
// and the saved markup styles nothing that was not chosen.
TEST_F(VKTTextViewEditingTest, TypedTextKeepsOneStyleOverNewLines)
{
    const QString newDocument
        = u"<html><head></head><body style=\"white-space:pre-wrap\" id=\"0\"></body></html>"_s;
    const struct
    {
        const char *name;
        QString keys;
        QString text; // after the keys
    } steps[] = {
        { "FirstText", u"Hello research"_s, u"Hello research"_s },
        { "Return", u"\n"_s, u"Hello research\n"_s },
        { "MoreText", u"second line"_s, u"Hello research\nsecond line"_s },
        { "ReturnTwice", u"\n\n"_s, u"Hello research\nsecond line\n\n"_s },
        { "TextAfterAnEmptyLine", u"third"_s, u"Hello research\nsecond line\n\nthird"_s },
        { "BackspaceToTheEmptyText", QString(33, u'\b'), QString() },
        { "TypingAgain", u"again"_s, u"again"_s },
    };
    // Each text's computed size and family on the page, and the size of the page's own text.
    const QString pageFontsScript = uR"((function () {
    var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT), node, sizes = {},
        families = {};
    while ((node = walker.nextNode())) {
        var style = getComputedStyle(node.parentElement);
        sizes[style.fontSize] = 1;
        families[style.fontFamily] = 1;
    }
    return JSON.stringify({ body: getComputedStyle(document.body).fontSize,
                            sizes: Object.keys(sizes), families: Object.keys(families) });
})())"_s;
    for (const bool underlined : { false, true }) {
        SCOPED_TRACE(underlined ? "ChosenUnderline" : "PageDefault");
        bool loaded = false;
        s_view->loadHTMLStringInMainFrame(
            newDocument, QUrl(), [&] { loaded = true; },
            [](const Platform::Error &) { ADD_FAILURE(); });
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return loaded; }, editingPageWait));
        s_view->setContentEditable(true);
        caret(0);
        if (underlined)
            s_view->underline();
        for (const auto &step : steps) {
            SCOPED_TRACE(step.name);
            for (const QChar key : step.keys) {
                const std::unique_ptr<QEvent> event = eventForKey(key, Delivery::BackToBack);
                QCoreApplication::sendEvent(s_view->textInputView(), event.get());
            }
            ASSERT_EQ(escaped(text()), escaped(step.text));
            EXPECT_EQ(beeps.count, 0);
            expectPageShowsTheMasterCopy();
            if (step.text.isEmpty())
                continue;
            const auto style
                = s_view->textWebView()->styleInfoForNaturalRange(R(0, quint64(step.text.size())));
            ASSERT_TRUE(style);
            const VKTTextStyleInfoFlags flags(style->allAttributes());
            EXPECT_EQ(flags.usedFontSizes(), QList<double> { 12 });
            EXPECT_EQ(flags.usedFontFamilies().size(), 1)
                << flags.usedFontFamilies().join(u", ").toStdString();
            EXPECT_EQ(flags.allUnderlined(), underlined);
            bool answered = false;
            QJsonObject fonts;
            s_view->textWebView()->runScript(pageFontsScript, [&](const QVariant &value) {
                answered = true;
                fonts = QJsonDocument::fromJson(value.toString().toUtf8()).object();
            });
            ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return answered; }, editingPageWait));
            // The page draws unstyled text at the web views' default size, as the master copy
            // reads it.
            EXPECT_EQ(fonts.value(u"body"_s).toString(), u"12px"_s);
            EXPECT_EQ(fonts.value(u"sizes"_s).toArray(), QJsonArray { fonts.value(u"body"_s) })
                << QJsonDocument(fonts).toJson().toStdString();
            EXPECT_EQ(fonts.value(u"families"_s).toArray().size(), 1)
                << QJsonDocument(fonts).toJson().toStdString();
            const QString saved = s_view->HTMLString();
            if (!underlined)
                EXPECT_FALSE(saved.contains(u"<span"_s)) << saved.toStdString();
        }
    }
}

// Pages stored with sized spans (pixels, or points as other programs write them) read at the
// size the page draws them, and a line typed after Return keeps that one size, on the page and
// in the master copy.
TEST_F(VKTTextViewEditingTest, StoredSizesReadAndTypeAsThePageDrawsThem)
{
    const QString pageSizeScript = uR"((function () {
    var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT), node, sizes = {};
    while ((node = walker.nextNode()))
        sizes[parseFloat(getComputedStyle(node.parentElement).fontSize).toFixed(2)] = 1;
    return JSON.stringify(Object.keys(sizes));
})())"_s;
    const struct
    {
        const char *name;
        QString size;
        double pixels;
    } cases[] = {
        { "Pixels", u"16px"_s, 16 },
        { "TheDefaultSize", u"12px"_s, 12 },
        { "Points", u"9pt"_s, 12 },
        { "FractionalPixels", u"14pt"_s, 14 * 4.0 / 3.0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString stored = u"<html><head></head><body style=\"white-space:pre-wrap\" id=\"0\">"
                               "<p id=\"1\"><span id=\"2\" style=\"font-size: %1\">Old text</span>"
                               "</p></body></html>"_s.arg(c.size);
        bool loaded = false;
        s_view->loadHTMLStringInMainFrame(
            stored, QUrl(), [&] { loaded = true; }, [](const Platform::Error &) { ADD_FAILURE(); });
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return loaded; }, editingPageWait));
        s_view->setContentEditable(true);
        caret(8);
        for (const QChar key : u"\nnew"_s) {
            const std::unique_ptr<QEvent> event = eventForKey(key, Delivery::BackToBack);
            QCoreApplication::sendEvent(s_view->textInputView(), event.get());
        }
        ASSERT_EQ(text(), u"Old text\nnew"_s);
        expectPageShowsTheMasterCopy();
        const auto style = s_view->textWebView()->styleInfoForNaturalRange(R(0, 12));
        ASSERT_TRUE(style);
        const QList<double> sizes = VKTTextStyleInfoFlags(style->allAttributes()).usedFontSizes();
        ASSERT_EQ(sizes.size(), 1) << s_view->HTMLString().toStdString();
        EXPECT_NEAR(sizes.at(0), c.pixels, 1e-9);
        bool answered = false;
        QString pageSizes;
        s_view->textWebView()->runScript(pageSizeScript, [&](const QVariant &value) {
            answered = true;
            pageSizes = value.toString();
        });
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return answered; }, editingPageWait));
        EXPECT_EQ(pageSizes, u"[\"%1\"]"_s.arg(c.pixels, 0, 'f', 2));
    }
}

namespace {

// The overlay view's widget point over the caret before \a location, half way down its line, as
// the page has measured it; in whole pixels, as a window system reports the pointer (a press
// and a release at points apart by a fraction would be a drag).
QPointF pointOfCaret(quint64 location)
{
    VKTOverlayView *overlay = T::view()->overlayView();
    const Platform::Rect caret = T::view()->textWebView()->rectForNaturalLocation(location, 1);
    EXPECT_NE(caret, Platform::Rect()) << "no caret at " << location;
    return overlay->boundsTransform()
        .map(overlay->convertPointFromLocation(Platform::Point(caret.origin.x, caret.midY()))
                 .toQPointF())
        .toPoint()
        .toPointF();
}

void mouse(QEvent::Type type, const QPointF &at)
{
    VKTOverlayView *overlay = T::view()->overlayView();
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held
        = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, at, overlay->mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(overlay, &event);
    if (type == QEvent::MouseButtonPress)
        lastPress.start();
}

// One key: a letter, or \b Backspace, or > the Right arrow.
void key(QChar k)
{
    if (k == u'\b')
        press(Qt::Key_Backspace);
    else if (k == u'>')
        press(Qt::Key_Right);
    else
        press(Qt::Key_A + (k.toUpper().unicode() - u'A'), Qt::NoModifier, QString(k));
}

} // namespace

// Keys pressed while the mouse is down wait for its release, which places the caret or ends the
// selection they work on, and go after it in the order they came. Otherwise they worked on the
// selection of the moment, and the release then set the selection of the gesture over the edited
// text: over a dragged passage a typed letter left the passage selected again, shifted, and the
// next key replaced it.
TEST_F(VKTTextViewEditingTest, KeysPressedWhileTheMouseIsDownWaitForItsRelease)
{
    const struct
    {
        const char *name;
        quint64 pressAt;
        std::optional<quint64> dragTo; // the release is there too
        QString whileDown;
        QString afterwards;
        QString expectedText;
        VKTNaturalRange expectedSelection;
    } cases[] = {
        { "LettersAtAClick", 2, std::nullopt, u"z"_s, u"y"_s, u"abzycdefgh\nklm"_s, R(4, 0) },
        { "RightAtAClick", 6, std::nullopt, u">"_s, u"y"_s, u"abcdefgyh\nklm"_s, R(8, 0) },
        { "LetterOverADrag", 2, 5, u"z"_s, u"y"_s, u"abzyfgh\nklm"_s, R(4, 0) },
        { "BackspaceOverADrag", 6, 8, u"\b"_s, u"y"_s, u"abcdefy\nklm"_s, R(7, 0) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ASSERT_TRUE(TavrelTest::processEventsUntil(
            [] { return view()->textWebView()->hasCurrentGeometry(); }, editingPageWait));
        mouse(QEvent::MouseButtonPress, pointOfCaret(c.pressAt));
        const QPointF releaseAt = pointOfCaret(c.dragTo.value_or(c.pressAt));
        if (c.dragTo)
            mouse(QEvent::MouseMove, releaseAt);
        for (const QChar k : c.whileDown)
            key(k);
        EXPECT_EQ(text(), u"abcdefgh\nklm"_s) << "nothing done before the release";
        mouse(QEvent::MouseButtonRelease, releaseAt);
        for (const QChar k : c.afterwards)
            key(k);
        EXPECT_TRUE(TavrelTest::processEventsUntil(
            [&] { return view()->textInputView()->heldInputCount() == 0; },
            std::chrono::seconds(2)));
        EXPECT_EQ(escaped(text()), escaped(c.expectedText));
        EXPECT_EQ(view()->selectedRange(), c.expectedSelection);
        EXPECT_EQ(beeps.count, 0);
        expectPageShowsTheMasterCopy();
    }
}

// The page measures its layout a moment after each edit. A press or a caret move that came
// before the measurement found no position: the press left the caret where it was (the next
// letters went there), the move sounded a beep and the caret stayed. Both wait for it now.
TEST_F(VKTTextViewEditingTest, APressOrAMoveRightAfterAnEditFindsItsPlace)
{
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [] { return view()->textWebView()->hasCurrentGeometry(); }, editingPageWait));
    // The start of the second line, which typing on the first line leaves where it is.
    const QPointF secondLine = pointOfCaret(9);
    key(u'x');
    ASSERT_EQ(text(), u"xabcdefgh\nklm"_s);
    ASSERT_FALSE(view()->textWebView()->hasCurrentGeometry()) << "the edit is being measured";
    mouse(QEvent::MouseButtonPress, secondLine);
    mouse(QEvent::MouseButtonRelease, secondLine);
    key(u'y');
    EXPECT_EQ(escaped(text()), escaped(u"xabcdefgh\nyklm"_s));
    EXPECT_EQ(view()->selectedRange(), R(11, 0));

    caret(1);
    key(u'z');
    ASSERT_FALSE(view()->textWebView()->hasCurrentGeometry());
    press(Qt::Key_Down);
    EXPECT_GT(view()->selectedRange().location, 10u) << "on the second line";
    EXPECT_EQ(view()->selectedRange().length, 0u);
    EXPECT_EQ(beeps.count, 0);
}

// A plain click on a quotation selects the quotation and ends the text selection; a caret move
// then starts from the quotation's passage, a delete key goes to the owner (which deletes the
// selected quotation), and a letter, having no caret to go to, changes nothing.
TEST_F(VKTTextViewEditingTest, KeysAfterAClickOnAQuotation)
{
    const struct
    {
        const char *name;
        quint64 clickAt;
        QChar k;
        QString expectedText;
        VKTNaturalRange expectedSelection;
        QStringList expectedMessages;
        int expectedBeeps;
    } cases[] = {
        { "Right", 1, u'>', u"abcdefgh\nklm"_s, R(7, 0), {}, 0 },
        { "Backspace",
          4,
          u'\b',
          u"abcdefgh\nklm"_s,
          VKTNaturalRangeMakeNone(),
          { u"deleteBackwardWithoutSelection"_s },
          0 },
        { "Letter", 1, u'z', u"abcdefgh\nklm"_s, VKTNaturalRangeMakeNone(), {}, 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ASSERT_TRUE(TavrelTest::processEventsUntil(
            [] { return view()->textWebView()->hasCurrentGeometry(); }, editingPageWait));
        auto quotation = std::make_shared<VKTTextOverlay>();
        quotation->setNaturalRange(R(1, 6)); // "bcdefg"
        view()->setOverlays({ quotation });
        view()->overlayView()->reloadOverlays();
        const QPointF at = pointOfCaret(c.clickAt) + QPointF(2, 0);
        mouse(QEvent::MouseButtonPress, at);
        mouse(QEvent::MouseButtonRelease, at);
        ASSERT_EQ(view()->selectedOverlays(), VKTOverlayList { quotation });
        ASSERT_EQ(view()->selectedRange(), VKTNaturalRangeMakeNone());
        recorder.messages.clear();
        key(c.k);
        EXPECT_TRUE(TavrelTest::processEventsUntil(
            [&] { return view()->textInputView()->heldInputCount() == 0; },
            std::chrono::seconds(2)));
        EXPECT_EQ(escaped(text()), escaped(c.expectedText));
        EXPECT_EQ(view()->selectedRange(), c.expectedSelection);
        EXPECT_EQ(recorder.messages, c.expectedMessages);
        EXPECT_EQ(beeps.count, c.expectedBeeps);
        view()->setOverlays({});
    }
}

namespace {

QVariant evaluated(const QString &script)
{
    bool answered = false;
    QVariant value;
    T::view()->textWebView()->runScript(script, [&](const QVariant &v) {
        answered = true;
        value = v;
    });
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return answered; }, editingPageWait));
    return value;
}

} // namespace

// The page measures each layout it is asked to, in turn. A burst of layout changes (a resize
// moves the layout several times) had it measure every one of them, and the latest layout's
// measurement came last, after all the stale ones: on a long text seconds later, and until then
// no press or move found a position. One measurement is asked for at a time now, and the answer
// to it asks for the latest layout.
TEST_F(VKTTextViewEditingTest, ABurstOfLayoutChangesIsMeasuredOnceMore)
{
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [] { return view()->textWebView()->hasCurrentGeometry(); }, editingPageWait));
    evaluated(
        u"window.measured = 0; var measure = VKT.Tavrel.measure;"
        " VKT.Tavrel.measure = function (layout) { ++window.measured; measure(layout); }; ''"_s);
    for (int i = 0; i < 20; ++i)
        view()->textWebView()->setTextSizeMultiplier(1.0);
    EXPECT_FALSE(view()->textWebView()->hasCurrentGeometry());
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [] { return view()->textWebView()->hasCurrentGeometry(); }, editingPageWait));
    // The first change's measurement, then the one of the layout the burst left.
    EXPECT_EQ(evaluated(u"window.measured"_s).toInt(), 2);
    EXPECT_NE(view()->textWebView()->rectForNaturalLocation(9, 1), Platform::Rect());
}

// A page that answers no measurement for long (its renderer busy or hung) holds one press or key
// for the bounded wait, not every one: each press and arrow key used to stop the program for
// seconds again. Once the page answers, presses and moves wait for it again.
TEST_F(VKTTextViewEditingTest, APageThatAnswersNothingIsWaitedForOnce)
{
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [] { return view()->textWebView()->hasCurrentGeometry(); }, editingPageWait));
    const QPointF secondLine = pointOfCaret(9);
    evaluated(u"window.measureLater = VKT.Tavrel.measure; window.deferred = [];"
              " VKT.Tavrel.measure = function (layout) { window.deferred.push(layout); }; ''"_s);
    view()->textWebView()->setTextSizeMultiplier(1.0);
    ASSERT_FALSE(view()->textWebView()->hasCurrentGeometry());
    const auto timed = [](const std::function<void()> &input) {
        QElapsedTimer timer;
        timer.start();
        input();
        return timer.elapsed();
    };
    const auto click = [&] {
        mouse(QEvent::MouseButtonPress, secondLine);
        mouse(QEvent::MouseButtonRelease, secondLine);
    };
    EXPECT_GE(timed(click), 2000) << "the first press waits for the page";
    EXPECT_LT(timed(click), 1000) << "a silent page is not waited for again";
    EXPECT_LT(timed([] { press(Qt::Key_Down); }), 1000);

    // The page answers what it was asked, late; a move right after the next edit waits again.
    evaluated(u"VKT.Tavrel.measure = window.measureLater;"
              " window.deferred.forEach(function (layout) { VKT.Tavrel.measure(layout); }); ''"_s);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [] { return view()->textWebView()->hasCurrentGeometry(); }, editingPageWait));
    caret(1);
    key(u'z');
    ASSERT_FALSE(view()->textWebView()->hasCurrentGeometry());
    press(Qt::Key_Down);
    EXPECT_GT(view()->selectedRange().location, 10u) << "on the second line";
}

namespace {

// Where the page itself puts a caret: a collapsed range in the page's own tree, just after (or
// at) the first occurrence of \a marker in a text node, as [x, top, height] in the web view's
// widget (the page's view-port coordinates at its zoom); empty when the page has no such text.
QList<double> pageCaretAt(const QString &marker, bool after)
{
    const QVariant answer = evaluated(
        u"(function (marker, after) {"
        " var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);"
        " for (var node = walker.nextNode(); node; node = walker.nextNode()) {"
        "  var i = node.data.indexOf(marker); if (i < 0) continue;"
        "  var range = document.createRange(), at = i + (after ? marker.length : 0);"
        "  range.setStart(node, at); range.setEnd(node, at);"
        "  var rects = range.getClientRects();"
        "  var box = rects.length ? rects[rects.length - 1] : range.getBoundingClientRect();"
        "  return JSON.stringify([box.left, box.top, box.height]);"
        " } return ''; })(%1, %2)"_s.arg(Platform::WebView::scriptValue(marker),
                                         after ? u"true"_s : u"false"_s));
    const double zoom = T::view()->textWebView()->zoomFactor();
    QList<double> values;
    for (const QJsonValue &value : QJsonDocument::fromJson(answer.toString().toUtf8()).array())
        values.append(value.toDouble() * zoom);
    return values;
}

// The caret the overlay view draws, in the web view's widget: its one drawing view.
std::optional<QRect> drawnCaret()
{
    VKTOverlayView *overlay = T::view()->overlayView();
    if (overlay->caretOverlays().size() != 1)
        return std::nullopt;
    const QList<Platform::View *> views
        = overlay->overlayViewsForOverlay(overlay->caretOverlays().constFirst().get());
    if (views.size() != 1)
        return std::nullopt;
    const QWidget *web = T::view()->textWebView();
    return QRect(views.constFirst()->mapToGlobal(QPoint(0, 0)) - web->mapToGlobal(QPoint(0, 0)),
                 views.constFirst()->size());
}

// \a html (an opened body and its paragraphs, numbered below \a nextId), then short lines enough
// for the page to scroll down, and the body's end.
QString withLinesToScroll(QString html, int nextId)
{
    for (int line = 0; line < 60; ++line)
        html += u"<p id=\"%1\">line %2</p>"_s.arg(nextId + line).arg(line);
    return html + u"</body>"_s;
}

} // namespace

// A paste inserts its characters as typed text and leaves the caret after them: the selected
// range, the caret the overlay view draws and the place where the next letter goes must agree
// with where the page itself puts that position, in a paragraph whose characters are not all one
// code unit long (composed, decomposed, outside the basic plane), beside a coded passage, in a
// text long enough for the page to show its scroll bar, and zoomed in.
TEST_F(VKTTextViewEditingTest, APasteLeavesTheCaretWhereTheNextLetterGoes)
{
    // Natural text "Café cafe´ 😀 naïve\nklm" (the second é decomposed): 17 characters, then 3,
    // then lines enough to scroll.
    const QString document
        = withLinesToScroll(u"<body style=\"white-space:pre-wrap\" id=\"0\"><p id=\"1\">"
                            "Caf\u00e9 cafe\u0301 \U0001F600 na\u00efve</p><p id=\"2\">klm</p>"_s,
                            3);
    constexpr quint64 end = quint64(Platform::NotFound); // the end of the text
    Platform::Pasteboard *pasteboard = Platform::Pasteboard::generalPasteboard();
    ASSERT_TRUE(pasteboard);
    const auto plain = [pasteboard](const QString &text) {
        return [pasteboard, text] {
            pasteboard->declareTypes({ Platform::PasteboardTypeString });
            pasteboard->setString(text);
        };
    };
    // Rich text in a style of its own, as another program copies it, with the plain text beside.
    const auto rich = [pasteboard](const QString &text) {
        return [pasteboard, text] {
            const Platform::AttributedString styled(
                text,
                { { Platform::FontAttributeName,
                    QVariant::fromValue(
                        Platform::Font(u"DejaVu Sans Mono"_s, 26, Platform::Font::BoldTrait)) } });
            pasteboard->declareTypes(
                { Platform::PasteboardTypeRTF, Platform::PasteboardTypeString });
            pasteboard->setString(text);
            pasteboard->setData(Platform::RTF::dataFromAttributedString(styled),
                                Platform::PasteboardTypeRTF);
        };
    };
    const struct
    {
        const char *name;
        std::function<void()> write;
        VKTNaturalRange selection;
        std::optional<VKTNaturalRange> quotation;
        QString pasted; // the page's text just before the caret after the paste
        quint64 length; // of the pasted text, in characters
        double zoom = 1.0;
    } cases[] = {
        { "PlainAtTheStart", plain(u"Pxy"_s), R(0, 0), std::nullopt, u"Pxy"_s, 3 },
        { "PlainInTheMiddle", plain(u"Pxy"_s), R(13, 0), std::nullopt, u"Pxy"_s, 3 },
        { "PlainAtTheEndOfAParagraph", plain(u"Pxy"_s), R(17, 0), std::nullopt, u"Pxy"_s, 3 },
        { "PlainAtTheStartOfAParagraph", plain(u"Pxy"_s), R(18, 0), std::nullopt, u"Pxy"_s, 3 },
        { "PlainAtTheEndOfTheText", plain(u"Pxy"_s), R(end, 0), std::nullopt, u"Pxy"_s, 3 },
        { "PlainOfLongCharacters", plain(u"P\U0001F642e\u0301y"_s), R(13, 0), std::nullopt,
          u"P\U0001F642e\u0301y"_s, 4 },
        { "PlainOfTwoLines", plain(u"Pxy\nVw"_s), R(13, 0), std::nullopt, u"Vw"_s, 6 },
        { "RichInTheMiddle", rich(u"Pxy"_s), R(13, 0), std::nullopt, u"Pxy"_s, 3 },
        { "RichOfLongCharacters", rich(u"P\U0001F642e\u0301y"_s), R(5, 0), std::nullopt,
          u"P\U0001F642e\u0301y"_s, 4 },
        { "AfterACodedPassage", plain(u"Pxy"_s), R(9, 0), R(5, 4), u"Pxy"_s, 3 },
        { "RichAfterACodedPassage", rich(u"Pxy"_s), R(4, 0), R(0, 4), u"Pxy"_s, 3 },
        { "OverASelection", plain(u"Pxy"_s), R(5, 5), std::nullopt, u"Pxy"_s, 3 },
        { "RichOverASelection", rich(u"Pxy"_s), R(11, 1), std::nullopt, u"Pxy"_s, 3 },
        { "PlainInTheMiddleZoomedIn", plain(u"Pxy"_s), R(13, 0), std::nullopt, u"Pxy"_s, 3, 1.5 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bool loaded = false;
        s_view->loadHTMLStringInMainFrame(
            document, QUrl(), [&] { loaded = true; },
            [](const Platform::Error &) { ADD_FAILURE(); });
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return loaded; }, editingPageWait));
        s_view->setContentEditable(true);
        s_view->textWebView()->setTextSizeMultiplier(c.zoom);
        std::shared_ptr<VKTTextOverlay> quotation;
        if (c.quotation) {
            quotation = std::make_shared<VKTTextOverlay>();
            quotation->setNaturalRange(*c.quotation);
            s_view->setOverlays({ quotation });
        }
        ASSERT_TRUE(TavrelTest::processEventsUntil(
            [] { return view()->textWebView()->hasCurrentGeometry(); }, editingPageWait));
        const VKTNaturalRange selection
            = c.selection.location == end ? R(s_view->naturalLength(), 0) : c.selection;
        const quint64 caretAfter = selection.location + c.length;
        s_view->setSelectedRange(selection, 1, false);
        c.write();
        ASSERT_TRUE(s_view->performAction(u"paste:"_s, nullptr));
        EXPECT_EQ(s_view->selectedRange(), R(caretAfter, 0));
        ASSERT_TRUE(TavrelTest::processEventsUntil(
            [] { return view()->textWebView()->hasCurrentGeometry(); }, editingPageWait));
        TavrelTest::processEventsUntil([] { return !view()->overlayView()->isUpdateScheduled(); },
                                       std::chrono::seconds(2));
        const std::optional<QRect> drawn = drawnCaret();
        ASSERT_TRUE(drawn) << "one caret, drawn once";
        const QList<double> page = pageCaretAt(c.pasted, true);
        ASSERT_EQ(page.size(), 3) << "the pasted text is in the page";
        EXPECT_NEAR(drawn->x(), page[0], 1.0) << "the drawn caret is where the page has it";
        EXPECT_NEAR(drawn->center().y(), page[1] + page[2] / 2, page[2] / 2);
        EXPECT_TRUE(s_view->overlayView()->rect().contains(drawn->center()))
            << "the caret is in view";

        // The next letter goes to the caret, and the page shows it where the caret was drawn.
        press(Qt::Key_Z, Qt::NoModifier, u"Z"_s);
        EXPECT_EQ(s_view->lookupTable()->substringWithNaturalRange(R(caretAfter, 1)), u"Z"_s);
        EXPECT_EQ(s_view->selectedRange(), R(caretAfter + 1, 0));
        const QList<double> letter = pageCaretAt(u"Z"_s, false);
        ASSERT_EQ(letter.size(), 3) << "the letter is in the page";
        EXPECT_NEAR(letter[0], drawn->x(), 1.0) << "the letter starts where the caret was drawn";
        EXPECT_NEAR(drawn->center().y(), letter[1] + letter[2] / 2, letter[2] / 2);
        EXPECT_EQ(beeps.count, 0);
        expectPageShowsTheMasterCopy();
        s_view->setOverlays({});
        s_view->textWebView()->setTextSizeMultiplier(1.0);
    }
}

// The overlay view lies over the whole page, scroll bars and all, and maps the page's positions
// onto it: the caret it draws and the place a press puts the caret must be where the page itself
// has that position, far right in a line (where a mapping stretched by a scroll bar's width is
// furthest off), in a page with one scroll bar or both, scrolled down and across, zoomed in, and
// in a page written right to left, scrolled down and across.
TEST_F(VKTTextViewEditingTest, TheDrawnCaretAndAPressMeetThePageWhereverItIsScrolled)
{
    // Ten short lines, a paragraph of lines as wide as the view or one line far wider, lines
    // enough to scroll down.
    const auto pageOf = [](bool wide, bool rtl) -> QString {
        QString html = rtl ? u"<html dir=\"rtl\"><body id=\"0\">"_s : u"<body id=\"0\">"_s;
        int id = 1;
        for (int line = 0; line < 10; ++line)
            html += u"<p id=\"%1\">short %2</p>"_s.arg(id++).arg(line);
        QString words;
        for (int word = 0; word < (wide ? 400 : 60); ++word)
            words += u"w%1 "_s.arg(word, 4, 10, QChar(u'0'));
        html += u"<p id=\"%1\" style=\"white-space:%2\">%3</p>"_s.arg(id++).arg(
            wide ? u"pre"_s : u"normal"_s, words);
        return withLinesToScroll(html, id);
    };
    const struct
    {
        const char *name;
        bool wide;
        Platform::Point scrollTo;
        double zoom = 1.0;
        bool rtl = false;
    } cases[] = {
        { "OneScrollBarAtTheTop", false, Platform::Point(0, 0) },
        { "OneScrollBarScrolledDown", false, Platform::Point(0, 120) },
        { "BothScrollBarsScrolledAcross", true, Platform::Point(3000, 120) },
        { "BothScrollBarsScrolledAcrossZoomedIn", true, Platform::Point(2000, 200), 1.5 },
        { "RightToLeftScrolledDown", false, Platform::Point(0, 120), 1.0, true },
        // A page written right to left scrolls across to the left of its origin.
        { "RightToLeftScrolledAcross", true, Platform::Point(-3000, 120), 1.0, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bool loaded = false;
        s_view->loadHTMLStringInMainFrame(
            pageOf(c.wide, c.rtl), QUrl(), [&] { loaded = true; },
            [](const Platform::Error &) { ADD_FAILURE(); });
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return loaded; }, editingPageWait));
        s_view->setContentEditable(true);
        s_view->textWebView()->setTextSizeMultiplier(c.zoom);
        ASSERT_TRUE(TavrelTest::processEventsUntil(
            [] { return view()->textWebView()->hasCurrentGeometry(); }, editingPageWait));
        s_view->scrollToPoint(c.scrollTo);
        ASSERT_TRUE(TavrelTest::processEventsUntil(
            [&] {
                return evaluated(u"window.scrollX + ',' + window.scrollY"_s).toString()
                    == u"%1,%2"_s.arg(c.scrollTo.x).arg(c.scrollTo.y);
            },
            editingPageWait));
        const bool bothBars = evaluated(u"String(document.documentElement.clientHeight"
                                        " < window.innerHeight)"_s)
                                  .toString()
            == u"true"_s;
        EXPECT_EQ(bothBars, c.wide) << "a scroll bar along the bottom";

        // A boundary inside the word 40 px left of the view port's right edge, on a line of the
        // wide paragraph, as the page finds it: its natural location and its place in the widget.
        const QJsonArray found
            = QJsonDocument::fromJson(
                  evaluated(u"(function (x) {"
                            " var p = document.getElementById('11');"
                            " var line = p.getBoundingClientRect();"
                            " var r = document.caretRangeFromPoint(x, line.top"
                            "  + line.height / 2);"
                            " if (!r || r.startContainer.parentNode !== p) return '';"
                            // inside a word: a wrap's boundaries are ambiguous
                            " var t = r.startContainer.data, o = r.startOffset;"
                            " while (o > 0 && /\\s/.test(t[o] || ' ')) --o;"
                            " r.setStart(r.startContainer, o - 2); r.collapse(true);"
                            " var box = r.getClientRects()[0] ||"
                            "  r.getBoundingClientRect();"
                            " var before = 0;"
                            " for (var e = p.previousElementSibling; e;"
                            "  e = e.previousElementSibling)"
                            "  before += e.textContent.length + 1;"
                            " return JSON.stringify([before + r.startOffset,"
                            "  box.left, box.top, box.height]);"
                            "})(document.documentElement.clientWidth - 40)"_s)
                      .toString()
                      .toUtf8())
                  .array();
        ASSERT_EQ(found.size(), 4) << "the wide paragraph's line is in view";
        const quint64 location = quint64(found[0].toDouble());
        const double pageX = found[1].toDouble() * c.zoom;
        const double pageMidY = (found[2].toDouble() + found[3].toDouble() / 2) * c.zoom;

        s_view->setSelectedRange(R(location, 0), 1, false);
        TavrelTest::processEventsUntil([] { return !view()->overlayView()->isUpdateScheduled(); },
                                       std::chrono::seconds(2));
        const std::optional<QRect> drawn = drawnCaret();
        ASSERT_TRUE(drawn) << "one caret, drawn once";
        EXPECT_NEAR(drawn->x(), pageX, 1.0) << "the drawn caret is where the page has it";
        EXPECT_NEAR(drawn->center().y(), pageMidY, found[3].toDouble() * c.zoom / 2);

        // A press and release there, in whole pixels as the pointer goes, put the caret there.
        s_view->setSelectedRange(R(0, 0), 1, false);
        const QPointF at(std::round(pageX), std::round(pageMidY));
        mouse(QEvent::MouseButtonPress, at);
        mouse(QEvent::MouseButtonRelease, at);
        EXPECT_EQ(s_view->selectedRange(), R(location, 0)) << "the press found the page's place";
        EXPECT_EQ(beeps.count, 0);
        s_view->textWebView()->setTextSizeMultiplier(1.0);
    }
}

namespace {

// Counts the input method's questions whether the view takes composed text.
struct EnabledQueries : QObject
{
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::InputMethodQuery
            && (static_cast<QInputMethodQueryEvent *>(event)->queries() & Qt::ImEnabled))
            ++count;
        return false;
    }
    int count = 0;
};

} // namespace

// An input method places its candidate window at the cursor rectangle it was last told of. After
// everything that moves the caret on screen — typing, deleting, a caret move, a selection made
// by the program, a scroll, a zoom, a relayout to a new width — the rectangle the input method
// hears last must be where the caret is now; before, it heard nothing and its window stayed where
// the focus had come in. And a view made read-only or editable while it holds the focus tells
// the input method, which otherwise asks only when the focus moves.
TEST(VKTTextViewInputMethod, TheInputMethodFollowsTheCaret)
{
    const QString document
        = withLinesToScroll(u"<body id=\"0\"><p id=\"1\">abcdefgh</p><p id=\"2\">klm</p>"
                            "<p id=\"3\">a longer line of words that wraps in a narrow view</p>"_s,
                            4);
    auto view = std::make_unique<VKTTextView>(Platform::Rect(0, 0, 600, 300));
    view->show();
    view->activateWindow();
    bool loaded = false;
    view->loadHTMLStringInMainFrame(
        document, QUrl(), [&] { loaded = true; },
        [](const Platform::Error &error) {
            ADD_FAILURE() << error.localizedDescription().toStdString();
        });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return loaded; }, editingPageWait));
    view->setContentEditable(true);
    VKTTextInputView *input = view->textInputView();
    input->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return input->hasFocus() && view->textWebView()->hasCurrentGeometry(); },
        editingPageWait));
    view->setSelectedRange(VKTNaturalRangeMake(2, 0), 1, false);

    QInputMethod *inputMethod = QGuiApplication::inputMethod();
    QRectF told = inputMethod->cursorRectangle();
    QObject::connect(inputMethod, &QInputMethod::cursorRectangleChanged, view.get(),
                     [&] { told = inputMethod->cursorRectangle(); });
    const auto sendKey = [&](int key, const QString &text = {}) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(input, &event);
    };
    const struct
    {
        const char *name;
        std::function<void()> act;
    } cases[] = {
        { "TypedLetter", [&] { sendKey(Qt::Key_X, u"x"_s); } },
        { "Backspace", [&] { sendKey(Qt::Key_Backspace); } },
        { "DownArrow", [&] { sendKey(Qt::Key_Down); } },
        { "SelectionByTheProgram",
          [&] { view->setSelectedRange(VKTNaturalRangeMake(40, 0), 1, false); } },
        { "Scroll", [&] { view->scrollToPoint(Platform::Point(0, 12)); } },
        { "Zoom", [&] { view->textWebView()->setTextSizeMultiplier(1.5); } },
        { "NarrowerView", [&] { view->resize(200, 300); } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF before = inputMethod->cursorRectangle();
        ASSERT_TRUE(before.isValid()) << "the caret has a place before";
        c.act();
        // The page measures its new layout: the caret's new place comes with it.
        const bool settled = TavrelTest::processEventsUntil(
            [&] {
                const QRectF now = inputMethod->cursorRectangle();
                return view->textWebView()->hasCurrentGeometry() && now.isValid() && now != before
                    && told == now;
            },
            std::chrono::seconds(10));
        EXPECT_TRUE(settled);
        EXPECT_EQ(told, inputMethod->cursorRectangle()) << "the input method heard the last move";
        EXPECT_NE(told, before);
    }

    EnabledQueries queries;
    input->installEventFilter(&queries);
    view->setContentEditable(false);
    EXPECT_GT(queries.count, 0) << "made read-only";
    EXPECT_FALSE(inputMethod->queryFocusObject(Qt::ImEnabled, QVariant()).toBool());
    int asked = queries.count;
    view->setContentEditable(true);
    EXPECT_GT(queries.count, asked) << "made editable";
    EXPECT_TRUE(inputMethod->queryFocusObject(Qt::ImEnabled, QVariant()).toBool());
    asked = queries.count;
    view->setContentEditable(true);
    EXPECT_EQ(queries.count, asked) << "unchanged";
    input->removeEventFilter(&queries);
}

namespace {

// The overlay view's widget point a fraction across the box of the character at \a location,
// half way down its line, in whole pixels.
QPointF pointInCharacter(quint64 location, double across)
{
    VKTOverlayView *overlay = T::view()->overlayView();
    const auto boxes = T::view()->textWebView()->selectionRectsForNaturalRange(R(location, 1), 1);
    EXPECT_TRUE(boxes && boxes->size() == 1) << "no box of " << location;
    if (!boxes || boxes->isEmpty())
        return {};
    const Platform::Rect box = boxes->constFirst();
    return overlay->boundsTransform()
        .map(overlay
                 ->convertPointFromLocation(
                     Platform::Point(box.origin.x + box.width() * across, box.midY()))
                 .toQPointF())
        .toPoint()
        .toPointF();
}

} // namespace

// A double click selects the word under the pointer, wherever on its letters it lands. The word
// was looked up from the caret position nearest to the click: on the right half of a word's last
// letter that is the position after it — the space, the punctuation or the paragraph's end —
// and the click selected nothing or the wrong unit.
TEST_F(VKTTextViewEditingTest, ADoubleClickSelectsTheWordUnderThePointer)
{
    // Natural text: "alpha beta, gamma" (0-17), "cafe´ ab😀 end" (18-30, the accent decomposed,
    // the pictograph one character), "far away" (31-39), "zzz" (40-43).
    const QString document = u"<body><p id=\"1\">alpha beta, gamma</p>"
                             "<p id=\"2\">cafe\u0301 ab\U0001F600 end</p>"
                             "<p id=\"3\">far away</p><p id=\"4\">zzz</p></body>"_s;
    const struct
    {
        const char *name;
        quint64 character;
        double across;
        QString expected;
    } cases[] = {
        { "FirstLetterLeftHalf", 0, 0.25, u"alpha"_s },
        { "FirstLetterRightHalf", 0, 0.75, u"alpha"_s },
        { "MiddleLetterLeftHalf", 2, 0.25, u"alpha"_s },
        { "MiddleLetterRightHalf", 2, 0.75, u"alpha"_s },
        { "LastLetterLeftHalf", 4, 0.25, u"alpha"_s },
        { "LastLetterRightHalf", 4, 0.75, u"alpha"_s },
        { "LastLetterBeforePunctuation", 9, 0.75, u"beta"_s },
        { "LastLetterOfAParagraph", 16, 0.75, u"gamma"_s },
        { "DecomposedAccentRightHalf", 21, 0.75, u"cafe\u0301"_s },
        { "DecomposedAccentLeftHalf", 21, 0.25, u"cafe\u0301"_s },
        { "LastLetterBeforeAPictograph", 24, 0.75, u"ab"_s },
        { "LastLetterOfTheText", 38, 0.75, u"away"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bool loaded = false;
        s_view->loadHTMLStringInMainFrame(
            document, QUrl(), [&] { loaded = true; },
            [](const Platform::Error &) { ADD_FAILURE(); });
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return loaded; }, editingPageWait));
        ASSERT_TRUE(TavrelTest::processEventsUntil(
            [] { return view()->textWebView()->hasCurrentGeometry(); }, editingPageWait));
        // A click far away first: the double click below is a series of its own.
        const QPointF away = pointInCharacter(41, 0.5);
        mouse(QEvent::MouseButtonPress, away);
        mouse(QEvent::MouseButtonRelease, away);
        const QPointF at = pointInCharacter(c.character, c.across);
        for (int click = 0; click < 2; ++click) {
            mouse(QEvent::MouseButtonPress, at);
            mouse(QEvent::MouseButtonRelease, at);
        }
        const VKTNaturalRange selected = s_view->selectedRange();
        ASSERT_FALSE(VKTNaturalRangeEqualsNone(selected));
        EXPECT_EQ(escaped(s_view->lookupTable()->substringWithNaturalRange(selected)),
                  escaped(c.expected));
    }
}

// Return after caret moves by arrow keys inside a styled element ends the paragraph there, as
// at a caret placed by the program: in a bold element, in a sized span (as typing into a new
// text writes one), after letters typed into the span, after a move down from the line above,
// and twice in a row.
TEST_F(VKTTextViewEditingTest, ReturnAfterArrowKeysInsideAStyledSpan)
{
    const QString bold = u"<body><p id=\"1\"><span id=\"3\">ab</span><b id=\"2\">cdef</b>"
                         "<span id=\"4\">gh</span></p></body>"_s;
    const QString sized
        = u"<body><p id=\"1\"><span id=\"2\" style=\"font-size: 18.666666666666668px\">"
          "abcdef</span></p></body>"_s;
    const QString below = u"<body><p id=\"1\">abc</p><p id=\"2\"><span id=\"3\" "
                          "style=\"font-weight: bold\">defgh</span></p></body>"_s;
    const struct
    {
        const char *name;
        QString document;
        quint64 start;
        QString keys; // > Right, < Left, v Down, \n Return, letters typed
        QString expectedText;
        quint64 expectedCaret;
    } cases[] = {
        { "RightIntoABoldElement", bold, 0, u">>>\n"_s, u"abc\ndefgh"_s, 4 },
        { "LeftInASizedSpan", sized, 6, u"<<\n"_s, u"abcd\nef"_s, 5 },
        { "AfterLettersTypedIntoTheSpan", sized, 3, u"xy<\n"_s, u"abcx\nydef"_s, 5 },
        { "DownIntoASpan", below, 1, u"v>\n"_s, u"abc\nde\nfgh"_s, 7 },
        { "ReturnTwice", sized, 6, u"<<<\n\n"_s, u"abc\n\ndef"_s, 5 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bool loaded = false;
        s_view->loadHTMLStringInMainFrame(
            c.document, QUrl(), [&] { loaded = true; },
            [](const Platform::Error &) { ADD_FAILURE(); });
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return loaded; }, editingPageWait));
        s_view->setContentEditable(true);
        ASSERT_TRUE(TavrelTest::processEventsUntil(
            [] { return view()->textWebView()->hasCurrentGeometry(); }, editingPageWait));
        caret(c.start);
        for (const QChar k : c.keys) {
            if (k == u'>')
                press(Qt::Key_Right);
            else if (k == u'<')
                press(Qt::Key_Left);
            else if (k == u'v')
                press(Qt::Key_Down);
            else if (k == u'\n')
                press(Qt::Key_Return);
            else
                key(k);
        }
        EXPECT_TRUE(TavrelTest::processEventsUntil(
            [&] { return view()->textInputView()->heldInputCount() == 0; },
            std::chrono::seconds(2)));
        EXPECT_EQ(escaped(text()), escaped(c.expectedText));
        EXPECT_EQ(s_view->selectedRange(), R(c.expectedCaret, 0));
        EXPECT_EQ(beeps.count, 0);
        expectPageShowsTheMasterCopy();
    }
}

// Typing into the text hides the pointer, which would stand over the text, until the mouse moves
// over the text again: a key the text view takes, or text an input method composes (its keys
// never arrive as key presses). A modifier key alone, or an input method's event that carries
// no text, leaves the pointer shown.
TEST_F(VKTTextViewEditingTest, TypingHidesThePointerUntilTheMouseMoves)
{
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [] { return view()->textWebView()->hasCurrentGeometry(); }, editingPageWait));
    const QPointF over = pointOfCaret(3);
    mouse(QEvent::MouseMove, over);
    ASSERT_FALSE(Platform::Cursor::isHiddenUntilMouseMoves());
    const auto compose = [](const QString &preedit, const QString &commit) {
        QInputMethodEvent event(preedit, {});
        if (!commit.isEmpty())
            event.setCommitString(commit);
        QCoreApplication::sendEvent(view()->textInputView(), &event);
    };
    const struct
    {
        const char *name;
        std::function<void()> type;
        bool hides;
    } cases[] = {
        { "Letter", [] { press(Qt::Key_X, Qt::NoModifier, u"x"_s); }, true },
        { "Arrow", [] { press(Qt::Key_Left); }, true },
        { "ModifierAlone", [] { press(Qt::Key_Shift, Qt::ShiftModifier); }, false },
        { "ComposedPreedit", [&] { compose(u"ka"_s, {}); }, true },
        { "ComposedCommit", [&] { compose({}, u"\u304b"_s); }, true },
        { "InputMethodEventWithoutText", [&] { compose({}, {}); }, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.type();
        EXPECT_EQ(Platform::Cursor::isHiddenUntilMouseMoves(), c.hides);
        mouse(QEvent::MouseMove, over);
        EXPECT_FALSE(Platform::Cursor::isHiddenUntilMouseMoves());
    }
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [] { return view()->textInputView()->heldInputCount() == 0; }, std::chrono::seconds(2)));
    EXPECT_EQ(text(), u"\u304bxabcdefgh\nklm"_s);
}

// A closed window's page ends with it (its renderer goes at once). A window shown again after a
// close (an inspector, a restored window) must show the text as it is now, not a blank page nor
// the markup of the last load: the typed text, in an editable page, with the selection drawn
// where it was and the view port where it was.
TEST(VKTTextViewShownAgain, AClosedWindowShownAgainShowsTheTextAsItIsNow)
{
    auto view = std::make_unique<VKTTextView>(Platform::Rect(0, 0, 600, 300));
    view->show();
    bool loaded = false;
    view->loadHTMLStringInMainFrame(
        withLinesToScroll(u"<body id=\"0\"><p id=\"1\">abcdefgh</p><p id=\"2\">klm</p>"_s, 3),
        QUrl(), [&] { loaded = true; },
        [](const Platform::Error &error) {
            ADD_FAILURE() << error.localizedDescription().toStdString();
        });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return loaded; }, editingPageWait));
    view->setContentEditable(true);
    VKTTextWebView *web = view->textWebView();
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return web->hasCurrentGeometry(); }, editingPageWait));
    view->setSelectedRange(VKTNaturalRangeMake(3, 0), 1, false);
    view->insertText(u"XYZ"_s, { Platform::NotFound, 0 });
    ASSERT_TRUE(view->lookupTable()->string().startsWith(u"abcXYZdefgh\nklm\n"_s));
    const VKTNaturalRange selection = VKTNaturalRangeMake(4, 2);
    view->setSelectedRange(selection, 1, false);
    view->scrollToPoint(Platform::Point(0, 60));
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return web->hasCurrentGeometry() && !view->selectionRects().isEmpty(); },
        editingPageWait));
    const QString text = view->lookupTable()->string();
    const Platform::Point place = view->viewPortBounds().origin;
    ASSERT_EQ(place.y, 60);
    const QList<Platform::Rect> selectionRects = view->selectionRects();

    view->close();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return web->renderProcessId() == 0; },
                                               editingPageWait))
        << "the closed window's page ended";
    view->show();
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] {
            return !web->loadingOfficialContent() && web->hasCurrentGeometry()
                && view->viewPortBounds().origin == place;
        },
        editingPageWait));
    TavrelTest::expectPageShowsTheMasterCopy(web, editingPageWait);
    EXPECT_EQ(view->lookupTable()->string(), text);
    EXPECT_EQ(view->selectedRange(), selection);
    EXPECT_EQ(view->selectionRects(), selectionRects);
    bool answered = false;
    QString page;
    web->runScript(u"document.body.isContentEditable + '|' + document.body.innerText"_s,
                   [&](const QVariant &value) {
                       answered = true;
                       page = value.toString();
                   });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return answered; }, editingPageWait));
    EXPECT_TRUE(page.startsWith(u"true|abcXYZdefgh\n"_s)) << page.left(60).toStdString();
}

// Keys typed while a window shown again reloads its page are refused as during any load: the
// text, the master copy and the page stay the same, and the next edit reaches both.
TEST(VKTTextViewShownAgain, TypingWhileThePageReloadsLeavesThePageInStepWithTheMasterCopy)
{
    auto view = std::make_unique<VKTTextView>(Platform::Rect(0, 0, 600, 300));
    view->show();
    bool loaded = false;
    view->loadHTMLStringInMainFrame(u"<body id=\"0\"><p id=\"1\">abcdefgh</p><p id=\"2\">klm</p>"_s,
                                    QUrl(), [&] { loaded = true; }, {});
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return loaded; }, editingPageWait));
    view->setContentEditable(true);
    VKTTextWebView *web = view->textWebView();
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return web->hasCurrentGeometry(); }, editingPageWait));
    view->setSelectedRange(VKTNaturalRangeMake(3, 0), 1, false);
    view->close();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return web->renderProcessId() == 0; },
                                               editingPageWait));
    view->show();
    ASSERT_TRUE(web->loadingOfficialContent());
    view->insertText(u"Q"_s, { Platform::NotFound, 0 });
    EXPECT_TRUE(view->lookupTable()->string().startsWith(u"abcdefgh\n"_s));
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] {
            // Typed all along the reload.
            view->insertText(u"R"_s, { Platform::NotFound, 0 });
            return !web->loadingOfficialContent();
        },
        editingPageWait));
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return web->hasCurrentGeometry(); }, editingPageWait));
    view->insertText(u"S"_s, { Platform::NotFound, 0 });
    EXPECT_TRUE(view->lookupTable()->string().contains(u"S"_s));
    TavrelTest::expectPageShowsTheMasterCopy(web, editingPageWait);
}

// Keys typed into the text while a window shown again reloads its page wait for the page and are
// typed then, in order: none is lost, and page and master copy stay in step. Also when the
// window closes again before that page has loaded: they wait for the page of the next show.
class VKTTextViewShownAgainKeys : public ::testing::TestWithParam<bool>
{
};

TEST_P(VKTTextViewShownAgainKeys, KeysTypedWhileThePageReloadsAreTypedOnceItHasLoaded)
{
    const bool closesAgain = GetParam();
    auto view = std::make_unique<VKTTextView>(Platform::Rect(0, 0, 600, 300));
    view->show();
    bool loaded = false;
    view->loadHTMLStringInMainFrame(u"<body id=\"0\"><p id=\"1\">abcdefgh</p><p id=\"2\">klm</p>"_s,
                                    QUrl(), [&] { loaded = true; }, {});
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return loaded; }, editingPageWait));
    view->setContentEditable(true);
    VKTTextWebView *web = view->textWebView();
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return web->hasCurrentGeometry(); }, editingPageWait));
    view->setSelectedRange(VKTNaturalRangeMake(3, 0), 1, false);
    view->close();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return web->renderProcessId() == 0; },
                                               editingPageWait));
    view->show();
    ASSERT_TRUE(web->loadingOfficialContent());
    const auto type = [&](Qt::Key key, const QString &text) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(view->textInputView(), &press);
    };
    type(Qt::Key_X, u"X"_s);
    type(Qt::Key_Y, u"Y"_s);
    EXPECT_EQ(view->textInputView()->heldInputCount(), 2) << "the keys wait for the page";
    if (closesAgain) {
        view->close();
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return web->renderProcessId() == 0; },
                                                   editingPageWait));
        EXPECT_TRUE(view->lookupTable()->string().startsWith(u"abcdefgh\n"_s)
                    || view->lookupTable()->string().startsWith(u"abcXYdefgh\n"_s))
            << view->lookupTable()->string().left(20).toStdString();
        view->show();
    }
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] {
            return !web->loadingOfficialContent() && view->textInputView()->heldInputCount() == 0;
        },
        editingPageWait));
    EXPECT_TRUE(view->lookupTable()->string().startsWith(u"abcXYdefgh\n"_s))
        << view->lookupTable()->string().left(20).toStdString();
    TavrelTest::expectPageShowsTheMasterCopy(web, editingPageWait);
}

INSTANTIATE_TEST_SUITE_P(Cases, VKTTextViewShownAgainKeys, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "ClosedAgainBeforeTheLoadEnds"
                                                           : "LoadEnds");
                         });

// A text still loading when its window closed completes once, with the page served anew when
// the window is shown again.
TEST(VKTTextViewShownAgain, ALoadUnderWayAtTheCloseCompletesOnceWhenShownAgain)
{
    auto view = std::make_unique<VKTTextView>(Platform::Rect(0, 0, 600, 300));
    view->show();
    bool first = false;
    view->loadHTMLStringInMainFrame(u"<body id=\"0\"><p id=\"1\">first</p></body>"_s, QUrl(),
                                    [&] { first = true; }, {});
    VKTTextWebView *web = view->textWebView();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return first && web->renderProcessId() != 0; },
                                               editingPageWait));
    int completed = 0;
    int failed = 0;
    view->loadHTMLStringInMainFrame(
        withLinesToScroll(u"<body id=\"0\"><p id=\"1\">abcdefgh</p>"_s, 2), QUrl(),
        [&] { ++completed; }, [&](const Platform::Error &) { ++failed; });
    view->close();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return web->renderProcessId() == 0; },
                                               editingPageWait));
    ASSERT_EQ(completed + failed, 0) << "the load was still under way at the close";
    view->show();
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return completed + failed > 0 && web->hasCurrentGeometry(); }, editingPageWait));
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(failed, 0);
    TavrelTest::expectPageShowsTheMasterCopy(web, editingPageWait);
}
