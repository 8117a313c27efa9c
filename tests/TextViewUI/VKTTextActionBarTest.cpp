// The formatting bar and the font manager. Two kinds of cases: a bar on its own, given style
// runs built here (what the controls show for empty, mixed and uniform runs, and how the
// controls convert fonts and attributes), and a bar whose target is a text view over a small
// styled page (the bar shows the selection's style; a click restyles exactly the selection, as
// one style change, and the page's tree stays the master copy's). The same text view over the
// same page also copies to and pastes from the general pasteboard.

#include "TextViewUI/VKTTextActionBar.h"

#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/FontPanels.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/PasteboardTypes.h"
#include "Platform/AppKit/PopUpButton.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Text/ParagraphStyle.h"
#include "Platform/Text/RTF.h"
#include "Positions/VKTDeleteTextTransformation.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTInsertTextTransformation.h"
#include "Positions/VKTTextTransformationLog.h"
#include "TextView/VKTNativeDocument.h"
#include "TextViewUI/VKTFontManager.h"
#include "TextViewUI/VKTTextView.h"
#include "TextViewUI/VKTTextViewDelegate.h"
#include "TextViewUI/VKTTextWebView.h"

#include "PageListing.h"
#include "TestSupport/TavrelTest.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// This is an upper bound, not a delay: it limits the wait for the page to load and for the script
// that lists its tree. The cut and paste cases name no limit of their own and use the helper's
// default.
constexpr std::chrono::seconds barPageWait(30);

// Natural text "plain bold red\nsecond": "bold" (6–10) in a B, "red" (11–14) red, the second
// paragraph (15–21) centred.
const auto barDocument
    = u"<body><p id=\"1\"><span id=\"2\">plain </span><b id=\"3\">bold</b>"
      u"<span id=\"4\"> </span><span id=\"5\" style=\"color: #ff0000\">red</span></p>"
      u"<p id=\"6\" style=\"text-align: center\">second</p></body>"_s;

// Builds the attributes of one style run as the bar receives them. Font, underline style and
// paragraph style are in every run, so a plain run carries underline 0 and natural alignment
// explicitly rather than lacking the keys.
Platform::TextAttributes run(const Platform::Font &font, const QColor &color = {},
                             int underline = 0,
                             Platform::TextAlignment alignment = Platform::TextAlignment::Natural)
{
    Platform::ParagraphStyle paragraph;
    paragraph.setAlignment(alignment);
    Platform::TextAttributes attributes {
        { Platform::FontAttributeName, QVariant::fromValue(font) },
        { Platform::UnderlineStyleAttributeName, underline },
        { Platform::ParagraphStyleAttributeName, QVariant::fromValue(paragraph) }
    };
    // The default colour is an invalid QColor. It must not be stored, as a run that names no
    // colour is different from a run with a colour that cannot be shown.
    if (color.isValid())
        attributes.insert(Platform::ForegroundColorAttributeName, color);
    return attributes;
}

// The cases expect the face names of these families as the font database gives them: "Book" for
// the regular sans, "Bold", and "Oblique" for the italic one. The serif font differs in size too
// (14 against 12), so a mix with it has neither one family nor one size.
const Platform::Font sansRegular(u"DejaVu Sans"_s, 12);
const Platform::Font sansBold(u"DejaVu Sans"_s, 12, Platform::Font::BoldTrait);
const Platform::Font sansItalic(u"DejaVu Sans"_s, 12, Platform::Font::ItalicTrait);
const Platform::Font serifRegular(u"DejaVu Serif"_s, 14);

// Samples a single pixel, so the swatch image has to be at least 8 pixels wide and 6 high. The
// result compares directly with QColor::rgb().
QRgb swatchCentre(const VKTTextActionBar &bar)
{
    return bar.foregroundColorSwatch().pixel(7, 5);
}

// Keeps one word for each delegate message in the order of arrival. The cases compare the whole
// list, so a message that is missing, repeated or out of order fails them, and an unexpected
// "transformations" entry does too.
struct StyleRecorder : VKTTextViewDelegate
{
    void textViewDidBeginEditing(VKTTextView *) override { messages.append(u"begin"_s); }
    void textViewDidApplyTypingAttributes(VKTTextView *) override { messages.append(u"applied"_s); }
    void textViewDidChange(VKTTextView *) override { messages.append(u"change"_s); }
    void
    didChangeWithTransformations(VKTTextView *,
                                 const QList<std::shared_ptr<VKTTextTransformation>> &) override
    {
        messages.append(u"transformations"_s);
    }
    // Emptied by the fixture's select(), so that it holds only what happened after the last
    // selection.
    QStringList messages;
};

} // namespace

// --- A bar on its own ------------------------------------------------------------------------

struct ShownRuns
{
    // Becomes the suffix of the test's name, for which GoogleTest accepts only letters, digits and
    // underscores, and it must be unique in the suite.
    const char *name;
    // An empty list stands for no style at all, which gives "None" titles and is not the same as a
    // mix, which gives "Multiple".
    QList<Platform::TextAttributes> runs;
    QString familyTitle;
    QString faceTitle;
    // A single space, not an empty string, is what the box shows when there is no size or more
    // than one.
    QString sizeText;
    bool bold;
    bool italic;
    bool underlined;
    int alignmentSegment; // -1: none selected
};

class TextActionBarShows : public ::testing::TestWithParam<ShownRuns>
{
};

// Hands the bar its runs, refreshes it and reads each control back. The runs are given directly,
// so no text view or page is needed to check how they are summed up.
TEST_P(TextActionBarShows, TheRunsStyle)
{
    const ShownRuns &c = GetParam();
    VKTTextActionBar bar(Platform::Rect(0, 0, 500, VKTTextActionBarHeight));
    bar.setAllAttributes(c.runs);
    bar.updateView();
    EXPECT_EQ(bar.fontFamilyPopUpButton()->text(), c.familyTitle);
    EXPECT_EQ(bar.fontFacePopUpButton()->text(), c.faceTitle);
    EXPECT_EQ(bar.fontSizeComboBox()->currentText(), c.sizeText);
    EXPECT_EQ(bar.fontStyleControl()->isSelectedForSegment(0), c.bold);
    EXPECT_EQ(bar.fontStyleControl()->isSelectedForSegment(1), c.italic);
    EXPECT_EQ(bar.fontStyleControl()->isSelectedForSegment(2), c.underlined);
    EXPECT_EQ(bar.alignmentControl()->selectedSegment(), c.alignmentSegment);
    // Without a target every control is disabled, though it shows the style.
    EXPECT_FALSE(bar.fontFamilyPopUpButton()->isEnabled());
    EXPECT_FALSE(bar.fontStyleControl()->isEnabled());
    EXPECT_FALSE(bar.foregroundColorButton()->isEnabled());
}

// A style segment is on only if all the runs have the trait: regular with bold leaves bold off,
// yet both are 12 points, so the size still reads "12". Natural alignment selects segment 0 and
// right selects 2. Justified has no segment and gives -1, as does a mix of centre and left.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextActionBarShows,
    ::testing::Values(
        ShownRuns { "Empty", {}, u"None"_s, u"None"_s, u" "_s, false, false, false, -1 },
        ShownRuns { "TwoFamilies",
                    { run(sansRegular), run(serifRegular) },
                    u"Multiple"_s,
                    u"Multiple"_s,
                    u" "_s,
                    false,
                    false,
                    false,
                    0 },
        ShownRuns { "OneFamilyTwoFaces",
                    { run(sansRegular), run(sansBold) },
                    u"DejaVu Sans"_s,
                    u"Multiple"_s,
                    u"12"_s,
                    false,
                    false,
                    false,
                    0 },
        ShownRuns { "BoldUnderlinedDouble",
                    // Any underline style counts as underlined (9 is a double line).
                    { run(sansBold, {}, 9, Platform::TextAlignment::Right) },
                    u"DejaVu Sans"_s,
                    u"Bold"_s,
                    u"12"_s,
                    true,
                    false,
                    true,
                    2 },
        ShownRuns { "Justified",
                    { run(sansItalic, {}, 0, Platform::TextAlignment::Justified) },
                    u"DejaVu Sans"_s,
                    u"Oblique"_s,
                    u"12"_s,
                    false,
                    true,
                    false,
                    -1 },
        ShownRuns { "MixedAlignment",
                    { run(sansRegular, {}, 0, Platform::TextAlignment::Center),
                      run(sansRegular, {}, 0, Platform::TextAlignment::Left) },
                    u"DejaVu Sans"_s,
                    u"Book"_s,
                    u"12"_s,
                    false,
                    false,
                    false,
                    -1 }),
    [](const auto &info) { return std::string(info.param.name); });

// The face menu belongs to a single family. Two runs of one family list all its faces with both
// used ones checked; as soon as a second family joins, the list and the menu must be emptied, or
// faces of the earlier family would stay on offer.
TEST(TextActionBar, OneFamilyListsItsFacesAndMarksThoseInUse)
{
    VKTTextActionBar bar(Platform::Rect(0, 0, 500, VKTTextActionBarHeight));
    bar.setAllAttributes({ run(sansRegular), run(sansBold) });
    bar.updateView();
    EXPECT_EQ(bar.fontFaces(), QFontDatabase::styles(u"DejaVu Sans"_s));
    QStringList on;
    for (Platform::MenuItem *item : bar.fontFacePopUpButton()->itemArray())
        if (item->state() == Platform::ControlState::On)
            on.append(item->title());
    // Sorting makes the check independent of the order in which the font database lists the faces.
    // The expected names are in sorted order as well, "Bold" before "Book".
    on.sort();
    EXPECT_EQ(on, (QStringList { u"Bold"_s, u"Book"_s }));

    bar.setAllAttributes({ run(sansRegular), run(serifRegular) });
    bar.updateView();
    EXPECT_TRUE(bar.fontFaces().isEmpty()) << "several families list no face";
    EXPECT_EQ(bar.fontFacePopUpButton()->numberOfItems(), 0);
}

// The list of recent families has the newest first and takes a family once. Sans is shown twice
// and then serif, so the menu grows by one item in all after the first count.
TEST(TextActionBar, RecentFamiliesGrowOnlyWithNewFamilies)
{
    VKTTextActionBar bar(Platform::Rect(0, 0, 500, VKTTextActionBarHeight));
    bar.setAllAttributes({ run(sansRegular) });
    bar.updateView();
    // Counted after the first refresh, when the sans family already has its recent item. Counting
    // earlier would make the next comparison off by one.
    const int items = bar.fontFamilyPopUpButton()->numberOfItems();
    bar.updateView();
    EXPECT_EQ(bar.fontFamilyPopUpButton()->numberOfItems(), items) << "already first";
    bar.setAllAttributes({ run(serifRegular) });
    bar.updateView();
    EXPECT_EQ(bar.fontFamilyPopUpButton()->numberOfItems(), items + 1);
    EXPECT_EQ(bar.recentlyUsedFontFamilies(),
              (QStringList { u"DejaVu Serif"_s, u"DejaVu Sans"_s }));
    // The family in use is first and checked, the other recent one is not.
    Platform::Menu *menu = bar.fontFamilyPopUpButton()->itemMenu();
    // Recent items are tagged by position from the start tag: +0 is the family in use, here the
    // serif one, and +1 the sans one before it.
    EXPECT_EQ(menu->itemWithTag(VKTRecentlyUsedFontFamilyStartTag)->state(),
              Platform::ControlState::On);
    EXPECT_EQ(menu->itemWithTag(VKTRecentlyUsedFontFamilyStartTag + 1)->state(),
              Platform::ControlState::Off);
    EXPECT_EQ(bar.fontFamilyPopUpButton()->text(), u"DejaVu Serif"_s);
}

TEST(TextActionBar, TheFamilyMenuLeavesOutColourFonts)
{
    VKTTextActionBar bar(Platform::Rect(0, 0, 500, VKTTextActionBarHeight));
    // The excluded set is compared with what the menu lists, and the menu with the manager's
    // filtered collection, so the bar and the font manager have to agree on the same families in
    // the same order.
    const QSet<QString> &excluded = VKTFontManager::excludedFontFamilies();
    QStringList listed;
    for (Platform::MenuItem *item : bar.fontFamilyPopUpButton()->itemArray()) {
        // Family items carry tags from this value upward. The check leaves out the menu's other
        // items, whose tags lie below it.
        if (item->tag() >= VKTFontFamilyStartTag) {
            listed.append(item->title());
            // The tag counts every available family, the excluded ones too.
            EXPECT_EQ(bar.fontFamilies().value(item->tag() - VKTFontFamilyStartTag), item->title());
        }
    }
    for (const QString &family : excluded)
        EXPECT_FALSE(listed.contains(family)) << family.toStdString();
    EXPECT_EQ(listed, VKTFontManager::filteredFontCollection());
    EXPECT_TRUE(listed.contains(u"DejaVu Sans"_s));
    EXPECT_EQ(bar.fontFamilyPopUpButton()->itemMenu()->itemWithTag(VKTShowFontsTag)->title(),
              u"Show Fonts\u2026"_s);
    EXPECT_EQ(VKTFontManager::filteredFontCollectionName(), u"Tavrel"_s);
    EXPECT_EQ(VKTFontManager::validModesForFontPanel(), 3);
}

TEST(TextActionBar, BoldMakesEveryRunUpright)
{
    // Only some runs are italic, so the italic segment is off: bold sets both traits.
    VKTTextActionBar bar(Platform::Rect(0, 0, 500, VKTTextActionBarHeight));
    bar.setTarget(&bar); // a responder that takes no font command
    bar.setEnabled(true);
    bar.setAllAttributes({ run(sansItalic), run(sansRegular) });
    bar.updateView();
    ASSERT_FALSE(bar.fontStyleControl()->isSelectedForSegment(1));
    // The target takes no font command, so the click changes no text. It only leaves the style
    // control as the last one used, and the conversion is then asked of the bar directly.
    bar.fontStyleControl()->clickSegment(0);
    EXPECT_EQ(bar.lastUsedControl(), bar.fontStyleControl());
    // The italic font loses its slant and gains weight, and the regular one just gains weight, so
    // a mixed selection ends up in one face.
    EXPECT_EQ(bar.convertFont(sansItalic), sansBold);
    EXPECT_EQ(bar.convertFont(sansRegular), sansBold);
}

// "Show Fonts…" is a command inside a menu of choices. Choosing it opens the panel, but the button
// must return to item 0 and keep the family's name instead of showing the command's title.
TEST(TextActionBar, ShowFontsOpensThePanelAndKeepsTheFamilyTitle)
{
    VKTTextActionBar bar(Platform::Rect(0, 0, 500, VKTTextActionBarHeight));
    bar.setAllAttributes({ run(sansRegular) });
    bar.updateView();
    Platform::PopUpButton *families = bar.fontFamilyPopUpButton();
    families->chooseItem(families->itemMenu()->itemWithTag(VKTShowFontsTag));
    EXPECT_TRUE(Platform::FontPanel::shared().isVisible());
    EXPECT_EQ(families->indexOfSelectedItem(), 0);
    EXPECT_EQ(families->text(), u"DejaVu Sans"_s);
    // The panel is shared by the whole process. Hiding it keeps a later case from finding it open.
    Platform::FontPanel::shared().dialog()->hide();
}

TEST(TextActionBar, ABarWithoutATextViewLeavesTheColourPanel)
{
    Platform::ColorPanel &panel = Platform::ColorPanel::shared();
    // The colour panel is shared, and another case may have left a target on it. Starting from
    // none is what gives the check for a null target below its meaning.
    panel.setTarget(nullptr);
    VKTTextActionBar owner(Platform::Rect(0, 0, 500, VKTTextActionBarHeight));
    owner.setTarget(&owner); // some responder that is not a text view
    owner.setEnabled(true);
    owner.setAllAttributes({ run(sansRegular, Qt::blue) });
    owner.updateView();
    EXPECT_EQ(panel.target(), nullptr);
    EXPECT_TRUE(owner.foregroundColorButton()->isEnabled());
    // The colour of the runs still reaches the swatch: only the panel is left alone, not the bar's
    // own display.
    EXPECT_EQ(swatchCentre(owner), QColor(Qt::blue).rgb());
}

// The manager converts a font by looking at who asked last. With no sender it returns the font as
// it is and logs a warning, with a menu item it goes by the action and tag, and with the font
// panel it takes the panel's font.
TEST(FontManager, ConvertsAsItsLastSenderAsks)
{
    VKTFontManager &manager = VKTFontManager::shared();
    {
        manager.setLastSender(nullptr);
        // The sink lives only in this inner block, so it captures the warning about the missing
        // sender and nothing from the conversions after it.
        Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
        EXPECT_EQ(manager.convertFont(sansRegular), sansRegular);
        // Must stop the case when it fails, because first() on an empty list is not allowed.
        ASSERT_FALSE(sink.lines().isEmpty());
        EXPECT_EQ(sink.lines().first().message,
                  u"Last sender not set, falling back to [super convertFont:]"_s);
    }
    // One menu item and its effect: the item's action and tag are given, and the font before and
    // after the conversion.
    struct TraitCase
    {
        QString selector;
        qint64 tag;
        Platform::Font from;
        Platform::Font to;
    };
    const QList<TraitCase> cases {
        { u"addFontTrait:"_s, VKTFontManager::BoldMask, sansRegular, sansBold },
        { u"addFontTrait:"_s, VKTFontManager::UnboldMask, sansBold, sansRegular },
        { u"addFontTrait:"_s, VKTFontManager::ItalicMask, sansRegular, sansItalic },
        { u"addFontTrait:"_s, VKTFontManager::UnitalicMask, sansItalic, sansRegular },
        // Other items of the Font menu leave the text's fonts alone.
        { u"modifyFont:"_s, 3, sansRegular, sansRegular },
    };
    for (const TraitCase &c : cases) {
        Platform::MenuItem item(u"Item"_s, c.selector);
        item.setTag(c.tag);
        // Makes the item the last sender, from which the next convertFont() takes its trait. The
        // item with another action goes the same way, and its tag must then not be read as a
        // trait.
        manager.addFontTrait(&item);
        EXPECT_EQ(manager.convertFont(c.from), c.to) << c.selector.toStdString() << c.tag;
    }
    // The font panel's change converts to the panel's font, whoever changed it before.
    VKTTextActionBar bar(Platform::Rect(0, 0, 500, VKTTextActionBarHeight));
    // Puts the bar in place as last sender first, so that the choice in the panel has someone to
    // replace. Without it the check would not show that the panel takes over.
    manager.modifyFont(&bar);
    EXPECT_EQ(manager.lastSender(), &bar);
    manager.fontPanel().userDidChooseFont(serifRegular);
    EXPECT_EQ(manager.lastSender(), &Platform::FontPanel::shared());
    // The panel's font replaces the old one entirely: bold sans at 12 becomes regular serif at 14,
    // with neither the weight nor the size carried over.
    EXPECT_EQ(manager.convertFont(sansBold), serifRegular);
    // The manager is shared by the process, so the case hands it back with no last sender.
    manager.setLastSender(nullptr);
}

// --- A bar over a text view ----------------------------------------------------------------

class TextActionBarOverText : public ::testing::Test
{
public:
    // One view and one bar serve all the cases of this fixture. Each case loads the page anew in
    // SetUp(), so edits of one do not reach the next.
    static void SetUpTestSuite()
    {
        s_view = new VKTTextView(Platform::Rect(0, 0, 600, 400));
        s_bar = new VKTTextActionBar(Platform::Rect(0, 0, 600, VKTTextActionBarHeight));
    }
    static void TearDownTestSuite()
    {
        // The bar goes first, as its target is the view.
        delete s_bar;
        s_bar = nullptr;
        delete s_view;
        s_view = nullptr;
    }

protected:
    // Brings the shared view back to a known state in a fixed order: delegate and bar come off,
    // the page loads while the view is read-only, the log is emptied, and only then are editing
    // and the bar turned on. The recorder is connected near the end, so that it does not see the
    // loading.
    void SetUp() override
    {
        ASSERT_TRUE(s_view);
        s_view->setDelegate(nullptr);
        s_view->setTextActionBar(nullptr);
        s_view->setContentEditable(false);
        // Set by the completion handler, which runs while events are processed. The load is not
        // finished when the call returns, so nothing below may run before the wait has ended.
        bool loaded = false;
        s_view->loadHTMLStringInMainFrame(
            barDocument, QUrl(), [&] { loaded = true; },
            [](const Platform::Error &error) {
                ADD_FAILURE() << error.localizedDescription().toStdString();
            });
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return loaded; }, barPageWait));
        // Several cases require exactly one entry in the log, or none, so it has to start empty.
        s_view->transformationLog()->clear();
        s_view->setContentEditable(true);
        s_view->setTextActionBar(s_bar);
        s_bar->setEnabled(true);
        s_view->setSelectedRange(VKTNaturalRangeMake(0, 0), 1, false);
        s_view->setDelegate(&recorder);
        select(0, 0);
    }
    // The recorder is a member of the test object and dies with it, while the view lives on for
    // the next case. The view must not keep pointing at it.
    void TearDown() override { s_view->setDelegate(nullptr); }

    // Positions count characters of the natural text, with the line break between the paragraphs
    // as one. The bar is refreshed here so that a click acts on the style of the new selection,
    // and the messages are cleared last, so that selecting leaves no trace in them.
    void select(quint64 location, quint64 length)
    {
        s_view->setSelectedRange(VKTNaturalRangeMake(location, length), 1, false);
        s_bar->updateView();
        recorder.messages.clear();
    }
    // Reads the style from the text view's content and not from the bar, so it is an independent
    // check of what a click did. A range without style information counts as an empty list of
    // runs.
    static VKTTextStyleInfoFlags flagsOf(quint64 location, quint64 length)
    {
        const std::optional<VKTTextStyleInfo> style
            = s_view->textWebView()->styleInfoForNaturalRange(
                VKTNaturalRangeMake(location, length));
        return VKTTextStyleInfoFlags(style ? style->allAttributes()
                                           : QList<Platform::TextAttributes> {});
    }
    void expectPageShowsTheMasterCopy() const
    {
        TavrelTest::expectPageShowsTheMasterCopy(s_view->textWebView(), barPageWait);
    }
    // One style change: the editing cycle begins, the style is applied, the text changed;
    // no transformation, and the text is as it was.
    void expectOneStyleChange()
    {
        EXPECT_EQ(recorder.messages, (QStringList { u"begin"_s, u"applied"_s, u"change"_s }));
        EXPECT_TRUE(s_view->transformationLog()->transformations().isEmpty());
        EXPECT_EQ(s_view->lookupTable()->string(), u"plain bold red\nsecond"_s);
        expectPageShowsTheMasterCopy();
    }

    StyleRecorder recorder;
    static VKTTextView *s_view;
    static VKTTextActionBar *s_bar;
};

VKTTextView *TextActionBarOverText::s_view = nullptr;
VKTTextActionBar *TextActionBarOverText::s_bar = nullptr;

TEST_F(TextActionBarOverText, ShowsTheSelectionsStyle)
{
    EXPECT_EQ(s_bar->target(), s_view);
    struct Case
    {
        const char *name;
        quint64 location, length;
        bool bold;
        int alignmentSegment;
        std::optional<QColor> colour; // none: several colours
    };
    // Offsets refer to "plain bold red\nsecond". The range 11 with length 8 ends at 19: it covers
    // "red", the line break and "seco", hence two colours and two alignments. The range 0 to 10 is
    // only partly bold, so the bold segment stays off.
    const QList<Case> cases {
        { "CaretInPlainText", 2, 0, false, 0, QColor(Qt::black) },
        { "Bold", 6, 4, true, 0, QColor(Qt::black) },
        { "PlainAndBold", 0, 10, false, 0, QColor(Qt::black) },
        { "Red", 11, 3, false, 0, QColor(Qt::red) },
        { "RedIntoTheCentredParagraph", 11, 8, false, -1, std::nullopt },
        // A caret at the start of a paragraph takes that paragraph's style.
        { "CaretAtTheCentredParagraph", 15, 0, false, 1, QColor(Qt::black) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        select(c.location, c.length);
        EXPECT_EQ(s_bar->fontStyleControl()->isSelectedForSegment(0), c.bold);
        EXPECT_EQ(s_bar->alignmentControl()->selectedSegment(), c.alignmentSegment);
        EXPECT_EQ(s_bar->currentForegroundColorIsMultiple(), !c.colour);
        if (c.colour)
            EXPECT_EQ(s_bar->currentForegroundColor().rgb(), c.colour->rgb());
        EXPECT_TRUE(s_bar->fontStyleControl()->isEnabled());
        EXPECT_FALSE(s_bar->fontFamilyPopUpButton()->text().isEmpty());
    }
}

TEST_F(TextActionBarOverText, BoldRestylesExactlyTheSelection)
{
    // Five characters are "plain" without the space that follows. That space at offset 5 lies in
    // the same span, so the check of it below shows that the span was divided exactly at the
    // selection's end.
    select(0, 5);
    s_bar->fontStyleControl()->clickSegment(0);
    expectOneStyleChange();
    EXPECT_TRUE(flagsOf(0, 5).allBold());
    EXPECT_FALSE(flagsOf(5, 1).allBold());
    EXPECT_FALSE(flagsOf(11, 3).allBold());
    // The bar follows: the selection is bold now.
    s_bar->updateView();
    EXPECT_TRUE(s_bar->fontStyleControl()->isSelectedForSegment(0));
}

TEST_F(TextActionBarOverText, UnderlineAlignmentAndColourGoToTheSelection)
{
    select(6, 4);
    s_bar->fontStyleControl()->clickSegment(2);
    expectOneStyleChange();
    EXPECT_TRUE(flagsOf(6, 4).allUnderlined());
    // These two ranges are the neighbours on either side, "plain " before the underlined word and
    // " red" after it.
    EXPECT_FALSE(flagsOf(0, 6).allUnderlined());
    EXPECT_FALSE(flagsOf(10, 4).allUnderlined());

    // Alignment belongs to paragraphs: selecting only "la" must turn the whole first paragraph, 0
    // to 14, to the right, and leave the second one centred.
    select(1, 2);
    s_bar->alignmentControl()->clickSegment(2); // right
    // No "begin" here, as the underline click above has already begun the editing cycle. That is
    // also why expectOneStyleChange() would not fit.
    EXPECT_EQ(recorder.messages, (QStringList { u"applied"_s, u"change"_s }));
    EXPECT_EQ(flagsOf(0, 14).alignment(), qint64(Platform::TextAlignment::Right));
    EXPECT_EQ(flagsOf(15, 6).alignment(), qint64(Platform::TextAlignment::Center));

    select(0, 5);
    s_bar->selectForegroundColor();
    // Opening the colour choice makes the bar the panel's target and sets the panel to the
    // selection's colour. A colour chosen there then goes through the bar to the selected text.
    EXPECT_EQ(Platform::ColorPanel::shared().target(), s_bar);
    EXPECT_EQ(Platform::ColorPanel::shared().color().rgb(), QColor(Qt::black).rgb());
    Platform::ColorPanel::shared().userDidChooseColor(QColor(0, 0, 255));
    EXPECT_EQ(flagsOf(0, 5).foregroundColor().rgb(), QColor(0, 0, 255).rgb());
    EXPECT_EQ(flagsOf(6, 4).foregroundColor().rgb(), QColor(Qt::black).rgb());
    EXPECT_EQ(flagsOf(11, 3).foregroundColor().rgb(), QColor(Qt::red).rgb());
    Platform::ColorPanel::shared().dialog()->hide();
    expectPageShowsTheMasterCopy();
}

TEST_F(TextActionBarOverText, SizeTypedThenTabAndAFamilyChosen)
{
    select(0, 5);
    QComboBox *size = s_bar->fontSizeComboBox();
    size->setEditText(u"17"_s);
    // Setting the edit text alone applies nothing; the Tab key is what commits the typed size. It
    // is sent to the line edit inside the box, since that is the widget that receives the typing.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(size->lineEdit(), &tab);
    expectOneStyleChange();
    const VKTTextStyleInfoFlags sized = flagsOf(0, 5);
    EXPECT_EQ(sized.usedFontSizes(), QList<double> { 17.0 });
    EXPECT_NE(flagsOf(6, 4).usedFontSizes(), QList<double> { 17.0 });

    select(6, 4);
    Platform::PopUpButton *families = s_bar->fontFamilyPopUpButton();
    const qint64 index = s_bar->fontFamilies().indexOf(u"DejaVu Sans Mono"_s);
    // indexOf() gives -1 for a family that is not installed, and the tag computed from it below
    // would not be that of a family.
    ASSERT_GE(index, 0);
    families->chooseItem(families->itemMenu()->itemWithTag(VKTFontFamilyStartTag + index));
    const VKTTextStyleInfoFlags mono = flagsOf(6, 4);
    EXPECT_EQ(mono.usedFontFamilies(), QStringList { u"DejaVu Sans Mono"_s });
    EXPECT_TRUE(mono.allBold()) << "the family keeps the run's bold";
    EXPECT_NE(flagsOf(0, 5).usedFontFamilies(), QStringList { u"DejaVu Sans Mono"_s });
    expectPageShowsTheMasterCopy();
}

TEST_F(TextActionBarOverText, ReadOnlyTextTakesNoStyle)
{
    // Comes before the selection, so the bar is refreshed with the view already read-only. The
    // click must then reach neither the text nor the delegate.
    s_view->setContentEditable(false);
    select(0, 5);
    s_bar->fontStyleControl()->clickSegment(0);
    EXPECT_TRUE(recorder.messages.isEmpty());
    EXPECT_FALSE(flagsOf(0, 5).allBold());
}

// --- Copy and paste -------------------------------------------------------------------------

TEST_F(TextActionBarOverText, CopyWritesTheSelectionAsRichAndPlainText)
{
    Platform::Pasteboard *pasteboard = Platform::Pasteboard::generalPasteboard();
    ASSERT_TRUE(pasteboard);
    // Puts known text on the pasteboard and notes its change count afterwards. A copy without a
    // selection must leave both as they are, even though the action itself counts as handled.
    pasteboard->declareTypes({ Platform::PasteboardTypeString });
    pasteboard->setString(u"before"_s);
    const qint64 count = pasteboard->changeCount();
    // No selection, nothing written.
    select(3, 0);
    EXPECT_TRUE(s_view->performAction(u"copy:"_s, nullptr));
    EXPECT_EQ(pasteboard->changeCount(), count);
    EXPECT_EQ(pasteboard->stringForType(), u"before"_s);

    select(0, 10);
    s_view->performAction(u"copy:"_s, nullptr);
    EXPECT_EQ(pasteboard->stringForType(), u"plain bold"_s);
    const QByteArray rtf = pasteboard->dataForType(Platform::PasteboardTypeRTF);
    EXPECT_TRUE(rtf.contains("\\b\\i0")) << "the bold run is bold";
    // Reading the RTF back gives the same characters as the plain text, so both forms hold the
    // same ten characters, "plain bold".
    EXPECT_EQ(Platform::RTF::plainTextFromData(rtf), u"plain bold"_s);
    EXPECT_TRUE(recorder.messages.isEmpty()) << "copying changes nothing";
}

TEST_F(TextActionBarOverText, CutIsOneDeletionAfterTheWrite)
{
    Platform::Pasteboard *pasteboard = Platform::Pasteboard::generalPasteboard();
    select(0, 6);
    s_view->performAction(u"cut:"_s, nullptr);
    // Checked before any events are processed: the text is on the pasteboard when the action
    // returns, while the deletion is waited for below.
    EXPECT_EQ(pasteboard->stringForType(), u"plain "_s);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return s_view->lookupTable()->string() == u"bold red\nsecond"_s; }));
    const auto &log = s_view->transformationLog()->transformations();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<VKTDeleteTextTransformation>(log.first()));
    expectPageShowsTheMasterCopy();
}

TEST_F(TextActionBarOverText, PasteInsertsOnlyTheCharacters)
{
    Platform::Pasteboard *pasteboard = Platform::Pasteboard::generalPasteboard();
    // Rich text in a style of its own, with an attachment's placeholder.
    Platform::AttributedString rich(
        u"X\uFFFC Y"_s,
        { { Platform::FontAttributeName,
            QVariant::fromValue(
                Platform::Font(u"DejaVu Sans Mono"_s, 30, Platform::Font::BoldTrait)) } });
    pasteboard->declareTypes({ Platform::PasteboardTypeRTF, Platform::PasteboardTypeString });
    // Differs from the rich text on purpose, so that the result tells which of the two was read.
    pasteboard->setString(u"plain fallback"_s);
    pasteboard->setData(Platform::RTF::dataFromAttributedString(rich), Platform::PasteboardTypeRTF);
    select(0, 0);
    s_view->performAction(u"paste:"_s, nullptr);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return s_view->lookupTable()->string().startsWith(u"X Y"_s); }));
    // "X", the placeholder, a space and "Y" become "X Y": the placeholder is dropped and the space
    // stays. That is three characters, which is the range whose style is checked below.
    EXPECT_EQ(s_view->lookupTable()->string(), u"X Yplain bold red\nsecond"_s);
    const auto &log = s_view->transformationLog()->transformations();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<VKTInsertTextTransformation>(log.first()));
    const VKTTextStyleInfoFlags pasted = flagsOf(0, 3);
    EXPECT_FALSE(pasted.allBold()) << "the pasted text takes the place's style";
    EXPECT_NE(pasted.usedFontSizes(), QList<double> { 30.0 });

    // Only placeholders: nothing to insert.
    s_view->transformationLog()->clear();
    pasteboard->declareTypes({ Platform::PasteboardTypeString });
    pasteboard->setString(u"\uFFFC\uFFFC"_s);
    s_view->performAction(u"paste:"_s, nullptr);
    EXPECT_TRUE(s_view->transformationLog()->transformations().isEmpty());
    expectPageShowsTheMasterCopy();
}

// Rich text that reads as no characters (not RTF at all, or damaged down to nothing) gives way
// to the plain text beside it, which the other program put there for readers like this one.
TEST_F(TextActionBarOverText, UnreadableRichTextPastesThePlainTextBesideIt)
{
    Platform::Pasteboard *pasteboard = Platform::Pasteboard::generalPasteboard();
    // Grows with each pass, since the page is not reloaded in between: after the second one the
    // text begins with "kept kept plain".
    QString expected = u"plain bold red\nsecond"_s;
    for (const QByteArray &rich : { QByteArray("not rich text"), QByteArray("{\\rtf1{\\*\\x") }) {
        SCOPED_TRACE(rich.toStdString());
        pasteboard->declareTypes({ Platform::PasteboardTypeRTF, Platform::PasteboardTypeString });
        pasteboard->setData(rich, Platform::PasteboardTypeRTF);
        pasteboard->setString(u"kept "_s);
        // Goes back to the start of the text each time, so that the pasted word lands where the
        // expected string has it.
        select(0, 0);
        s_view->performAction(u"paste:"_s, nullptr);
        expected.prepend(u"kept "_s);
        ASSERT_TRUE(TavrelTest::processEventsUntil(
            [&] { return s_view->lookupTable()->string() == expected; }));
    }
    expectPageShowsTheMasterCopy();
}

// The Font menu's bold item over bold text: the text view shows it checked with the unbold mask
// as its tag, and choosing it takes the bold away through the font manager.
TEST_F(TextActionBarOverText, TheFontMenusBoldItemTogglesBold)
{
    select(6, 4);
    Platform::MenuItem item(u"Bold"_s, u"addFontTrait:"_s);
    item.setTag(VKTFontManager::BoldMask);
    // Wraps a pointer to the item, so that validation can change the item itself. Its state and
    // tag are read from the item afterwards.
    Platform::ActionItem validated(&item);
    EXPECT_TRUE(s_view->validateUserInterfaceItem(validated));
    EXPECT_EQ(item.state(), Platform::ControlState::On);
    EXPECT_EQ(item.tag(), VKTFontManager::UnboldMask);
    // Passes the validated item as sender. The font manager keeps it and converts by its tag,
    // which validation has switched to the unbold mask, so this choice removes the weight instead
    // of adding it.
    EXPECT_TRUE(s_view->performAction(u"addFontTrait:"_s, &item));
    EXPECT_EQ(VKTFontManager::shared().lastSender(), &item);
    expectOneStyleChange();
    EXPECT_FALSE(flagsOf(6, 4).allBold());
    // The item is local to this case, while the shared manager outlives it and would keep its
    // address.
    VKTFontManager::shared().setLastSender(nullptr);
}
