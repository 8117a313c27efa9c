// Attributed text fields and text cells. Font covering is a table over where the string has
// fonts (first half, everywhere, nowhere, empty). The growing field's baseline is checked where
// it moves (one line, a wrapped second line pushes the first line up by one line) and that
// every edit and width change announces it. The link field's cases are the Part's: no links,
// a link wrapped over two lines (two rectangles, a click in either opens it), a click beside
// it. Cell rectangles are checked for centring (rounded down, not adjusted twice while the
// field editor is placed), the image slice and hit testing; an image cell draws its image
// upright in an unflipped view.

#include "Externals/WZFoundation/Views/WZGrowingTextField.h"
#include "Externals/WZFoundation/Views/WZImageAndTextFieldCell.h"
#include "Externals/WZFoundation/Views/WZLinkTextField.h"
#include "Externals/WZFoundation/Views/WZVerticalCenteredTextField.h"
#include "Externals/WZFoundation/Views/WZVerticalCenteredTextFieldCell.h"
#include "Platform/AppKit/Workspace.h"
#include "Platform/Archiving/Coding.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/KeyValueObserver.h"
#include "Platform/Text/Font.h"
#include "TestSupport/TavrelTest.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTextCursor>
#include <QUrl>

using namespace Qt::StringLiterals;
using Platform::AttributedString;
using Platform::FontAttributeName;
using Platform::Range;

namespace {

// The two fonts differ in family and size, so comparing fonts is enough to tell text that kept its
// own font from text that was filled in.
const Platform::Font Serif(u"Serif"_s, 20);
const Platform::Font Fallback(u"Sans"_s, 9);

// Ranges are pairs of location and length: { 3, 2 } means the characters at 3 and 4. A case is
// unchanged when there is no gap to fill, because the fonts reach everywhere or the text is empty.
struct CoverCase
{
    const char *name;
    QString text;
    QList<Range> fontRanges;
    QList<Range> expectedFallback;
    bool unchanged;
};

class CoverTest : public ::testing::TestWithParam<CoverCase>
{
};

TEST_P(CoverTest, FillsOnlyTheGaps)
{
    const CoverCase &c = GetParam();
    AttributedString string(c.text);
    for (const Range &range : c.fontRanges)
        string.addAttribute(FontAttributeName, QVariant::fromValue(Serif), range);
    const AttributedString covered = WZGrowingTextField::coverAttributeString(
        string, FontAttributeName, QVariant::fromValue(Fallback));
    // Checks the string as a whole, so a string without gaps must come back equal in its text and
    // in all its attributes.
    EXPECT_EQ(covered == string, c.unchanged);
    QList<Range> fallback;
    // The enumeration also visits stretches that lack the attribute and passes an invalid value
    // for them, so a gap left open would be seen here.
    covered.enumerateAttribute(FontAttributeName, covered.range(), 0,
                               [&](const QVariant &value, Range range, bool &) {
                                   EXPECT_TRUE(value.isValid()) << "no gap is left";
                                   if (value.value<Platform::Font>() == Fallback)
                                       fallback.append(range);
                               });
    EXPECT_EQ(fallback, c.expectedFallback);
    EXPECT_EQ(covered.string(), c.text);
}

// In "Middle" the font covers "bc" of "abcde", so the fallback must appear twice, on "a" (0, 1)
// and on "de" (3, 2). This shows that filling goes on after the first gap.
INSTANTIATE_TEST_SUITE_P(
    Cases, CoverTest,
    ::testing::Values(CoverCase { "FirstHalf", u"abcd"_s, { { 0, 2 } }, { { 2, 2 } }, false },
                      CoverCase {
                          "Middle", u"abcde"_s, { { 1, 2 } }, { { 0, 1 }, { 3, 2 } }, false },
                      CoverCase { "Everywhere", u"abcd"_s, { { 0, 4 } }, {}, true },
                      CoverCase { "Nowhere", u"ab"_s, {}, { { 0, 2 } }, false },
                      CoverCase { "Empty", QString(), {}, {}, true }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CoverAttributeString, MissingArgumentsFailTheAssertion)
{
    const AttributedString string(u"a"_s);
    // Each call leaves out one argument only: here the attribute name is empty and the value is
    // present, below it is the other way round.
    EXPECT_THROW((void)WZGrowingTextField::coverAttributeString(string, QString(), 1),
                 Platform::InternalInconsistency);
    EXPECT_THROW((void)WZGrowingTextField::coverAttributeString(string, FontAttributeName, {}),
                 Platform::InternalInconsistency);
}

// Counts notifications for the baseline key path and ignores any others, so a test can compare the
// count before and after an action.
class BaselineObserver : public Platform::KeyValueObserver
{
public:
    void observeValueForKeyPath(const QString &keyPath, Platform::Object *,
                                const Platform::KeyValueChangeRecord &, void *) override
    {
        if (keyPath == u"baselineOffsetFromBottom"_s)
            ++changes;
    }
    int changes = 0;
};

class AttributedFieldTest : public ::testing::Test
{
protected:
    // The width is part of the setup, as it decides where long text wraps.
    AttributedFieldTest() { field.resize(200, 40); }
    WZGrowingTextField field;
};

TEST_F(AttributedFieldTest, CurrentStringTakesTheFieldsFontWhereItHasNone)
{
    AttributedString value(u"abcd"_s);
    value.addAttribute(FontAttributeName, QVariant::fromValue(Serif), Range(0, 2));
    field.setAttributedStringValue(value);
    // The missing font must not be written into the stored value; it is filled in only in the
    // string that currentAttributedString() returns.
    EXPECT_EQ(field.attributedStringValue(), value) << "a value set is read back unchanged";
    const AttributedString current = field.currentAttributedString();
    // Index 0 lies in the half that has Serif, index 3 in the half that has no font.
    EXPECT_EQ(current.attribute(FontAttributeName, 0).value<Platform::Font>(), Serif);
    EXPECT_EQ(current.attribute(FontAttributeName, 3).value<Platform::Font>(),
              Platform::Font::fromQFont(field.font()));
}

TEST_F(AttributedFieldTest, EditsReachTheValueWithTheirAttributes)
{
    AttributedString value(u"ab"_s);
    value.addAttribute(Platform::LinkAttributeName, QUrl(u"https://example.org"_s), Range(0, 2));
    field.setAttributedStringValue(value);
    // This cursor is separate from the field's own one, so moving it has no effect on typing until
    // it is handed over with setTextCursor().
    QTextCursor cursor(field.document());
    cursor.setPosition(1);
    field.setTextCursor(cursor);
    // Inserted text takes the format of the character before the cursor, so "x" typed inside the
    // link becomes part of it. Index 1 below is that character.
    field.insertPlainText(u"x"_s);
    const AttributedString edited = field.attributedStringValue();
    EXPECT_EQ(edited.string(), u"axb"_s);
    EXPECT_EQ(edited.attribute(Platform::LinkAttributeName, 1),
              QVariant(QUrl(u"https://example.org"_s)));
}

TEST_F(AttributedFieldTest, BaselineFollowsTheFirstLineAndIsAnnounced)
{
    const QMargins insets = field.drawingEdgeInsets();
    const QFontMetricsF metrics(field.font());
    const double empty = field.baselineOffsetFromBottom();
    // With a single line, what lies below the baseline is the rest of the line height under the
    // ascent plus the bottom inset.
    EXPECT_DOUBLE_EQ(empty, metrics.height() - metrics.ascent() + insets.bottom());
    EXPECT_EQ(field.intrinsicContentSize().height(),
              (field.setPlainText(u"word"_s), field.intrinsicContentSize().height()))
        << "one line of text is as high as an empty field";
    EXPECT_NEAR(field.baselineOffsetFromBottom(), empty, 0.5);

    BaselineObserver observer;
    // Registered only after the earlier setPlainText() call, so the count starts with the edit
    // below.
    field.addObserver(&observer, u"baselineOffsetFromBottom"_s, 0, nullptr);
    // 300 characters, far more than fit on one line of a field 200 points wide.
    field.setPlainText(QString(u"word "_s).repeated(60));
    EXPECT_GE(observer.changes, 1) << "an edit announces the baseline";
    // Recovers the number of lines from the height without its insets. The result may be slightly
    // off a whole number, hence the rounding further down.
    const double lines = (field.intrinsicContentSize().height() - insets.top() - insets.bottom())
        / field.defaultLineHeight();
    // With a single line the next check would hold without any wrapping and prove nothing.
    ASSERT_GT(lines, 1.5);
    // The first line's baseline is all lines but the first above the bottom.
    EXPECT_NEAR(field.baselineOffsetFromBottom(),
                empty + (std::round(lines) - 1) * field.defaultLineHeight(), 1.0);
    const int before = observer.changes;
    field.show(); // a hidden widget hears of its new size only when shown
    field.resize(120, 40);
    EXPECT_GT(observer.changes, before) << "a width change announces it too";
    // The observer is a local variable and the field belongs to the fixture, which outlives it.
    // Left registered, the field would keep a dangling pointer.
    field.removeObserver(&observer, u"baselineOffsetFromBottom"_s);
}

TEST_F(AttributedFieldTest, SelectionChangesReachTheDelegate)
{
    struct Delegate : WZGrowingTextFieldDelegate
    {
        void textViewDidChangeSelection(WZGrowingTextField *changed) override
        {
            fields.append(changed);
        }
        QList<WZGrowingTextField *> fields;
    } delegate;
    field.setDelegate(&delegate);
    field.setPlainText(u"abc"_s);
    QTextCursor cursor(field.document());
    // Anchor at 0 and position at 2 select "ab". Both moves happen on the detached cursor, so the
    // field sees a single change when it is set.
    cursor.setPosition(0);
    cursor.setPosition(2, QTextCursor::KeepAnchor);
    field.setTextCursor(cursor);
    // Exactly one entry: setPlainText() above, called with the delegate already in place, must not
    // report a selection change.
    EXPECT_EQ(delegate.fields, QList<WZGrowingTextField *> { &field });
}

// Takes the place of the real launcher, so a click on a link is recorded instead of opening a
// browser. openUrl() reports success, while starting a process is refused.
class RecordingLauncher : public Platform::WorkspaceLauncher
{
public:
    bool openUrl(const QUrl &url) override
    {
        opened.append(url);
        return true;
    }
    bool startDetached(const QString &, const QStringList &) override { return false; }
    QList<QUrl> opened;
};

class LinkFieldTest : public ::testing::Test
{
protected:
    LinkFieldTest()
    {
        // The launcher is shared by the whole process and is stored as a pointer to a member of
        // this fixture. The destructor has to reset it before the member is destroyed.
        Platform::Workspace::setLauncher(&launcher);
        field.resize(160, 40);
    }
    ~LinkFieldTest() override { Platform::Workspace::setLauncher(nullptr); }

    // Sends a press and a release at a point given in the field's coordinates, rounded to whole
    // pixels.
    void click(const QPointF &point)
    {
        // The text edit takes mouse events through its viewport.
        const QPointF local = field.viewport()->mapFrom(&field, point.toPoint());
        // The button mask describes the state after the event: the left button is down for the
        // press, and no button is down for the release.
        QMouseEvent press(QEvent::MouseButtonPress, local, field.viewport()->mapToGlobal(local),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, local, field.viewport()->mapToGlobal(local),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(field.viewport(), &press);
        QApplication::sendEvent(field.viewport(), &release);
    }
    // Unpacks the boxed rectangle of one link entry. An entry without that key gives a default
    // rectangle instead of failing.
    static QRectF rectOf(const QVariantMap &info)
    {
        return info.value(WZLinkInfoRectKey).value<Platform::BoxedRect>().rect.toQRectF();
    }

    RecordingLauncher launcher;
    WZLinkTextField field;
};

TEST_F(LinkFieldTest, WithoutLinksThereIsNothingToOpen)
{
    field.setPlainText(u"plain words"_s);
    EXPECT_TRUE(field.linkInfos().isEmpty());
    EXPECT_TRUE(field.linkCursorRects().isEmpty());
    EXPECT_TRUE(field.isReadOnly());
    EXPECT_EQ(field.textInteractionFlags(), Qt::NoTextInteraction) << "not selectable either";
    // The point lies over the words near the top left, so the click does reach the field and finds
    // no link there.
    click(QPointF(10, 10));
    EXPECT_TRUE(launcher.opened.isEmpty());
}

TEST_F(LinkFieldTest, AWrappedLinkHasOneRectanglePerLineAndOpensFromEither)
{
    const QString text = u"see "_s + QString(u"linked words "_s).repeated(4) + u"end"_s;
    const QUrl url(u"https://example.org/a"_s);
    // "see " takes 4 characters and the link text is 13 characters repeated 4 times, 52 in all, so
    // "end" stays outside the link.
    const Range linkRange(4, 52);
    AttributedString value(text);
    value.addAttribute(Platform::LinkAttributeName, url, linkRange);
    field.setAttributedStringValue(value);

    const QList<QVariantMap> infos = field.linkInfos();
    // Guards the access to infos[1] below as well as the premise that the field is narrow enough
    // to wrap the link.
    ASSERT_GE(infos.size(), 2) << "the link wraps";
    for (const QVariantMap &info : infos) {
        // Each rectangle carries the range of the whole link, not just the part on its own line.
        EXPECT_EQ(info.value(WZLinkInfoCharacterRangeKey).value<Platform::BoxedRange>().range,
                  linkRange);
        EXPECT_EQ(info.value(WZLinkInfoURLKey), QVariant(url));
    }
    EXPECT_LT(rectOf(infos[0]).bottom(), rectOf(infos[1]).bottom()) << "one rectangle per line";
    EXPECT_EQ(field.linkCursorRects().size(), infos.size());
    const QMargins insets = field.drawingEdgeInsets();
    EXPECT_GE(rectOf(infos[0]).left(), insets.left()) << "moved by the insets";
    EXPECT_GE(rectOf(infos[0]).top(), insets.top());

    // The second line is clicked first, so a field that reacts only to the first rectangle would
    // already fail to open the link here.
    click(rectOf(infos[1]).center());
    click(rectOf(infos[0]).center());
    EXPECT_EQ(launcher.opened, (QList<QUrl> { url, url }));
    // Two points in from the left inset at the height of the first line, which is over "see". The
    // vertical position alone must not count as a hit.
    click(QPointF(insets.left() + 2, rectOf(infos[0]).center().y()));
    EXPECT_EQ(launcher.opened.size(), 2) << "\"see\" before the link opens nothing";
}

TEST(TextFieldCells, CentredCellRoundsDownAndIsAdjustedOnceForEditing)
{
    WZVerticalCenteredTextField field;
    // An odd height, so that centring can give a half point: text 20 high would leave 21 / 2 =
    // 10.5, and the expected origin is 10.
    field.setFrame(Platform::Rect(0, 0, 120, 41));
    field.setStringValue(u"name"_s);
    WZVerticalCenteredTextFieldCell &cell = field.cell();
    const double text = cell.cellSizeForBounds(field.bounds()).height;
    const Platform::Rect drawing = cell.drawingRectForBounds(field.bounds());
    EXPECT_DOUBLE_EQ(drawing.height(), text);
    EXPECT_DOUBLE_EQ(drawing.minY(), std::floor((41 - text) * 0.5));

    QLineEdit editor;
    cell.editWithFrame(field.bounds(), &field, &editor);
    // The flag must be down again after the editor has been placed, or later calls for the drawing
    // rectangle would take the cell to be still editing.
    EXPECT_FALSE(cell.editingOrSelecting());
    // The cell works in view coordinates and the editor's geometry in widget coordinates, so the
    // rectangle goes through the bounds transform and is then widened to whole pixels.
    EXPECT_EQ(editor.geometry(),
              field.boundsTransform().mapRect(drawing.toQRectF()).toAlignedRect())
        << "the field editor covers the centred text, not a rectangle centred twice";
    EXPECT_EQ(editor.text(), u"name"_s);
    // The editor lives on the stack, so it is detached before the field could delete it as a
    // child.
    editor.setParent(nullptr);
}

TEST(TextFieldCells, ImageCellLaysOutAndHitTestsAroundItsImage)
{
    WZImageAndTextFieldCell cell;
    const Platform::Rect frame(10, 0, 200, 20);
    // The frame starts at x = 10, which makes the result 10 + 4 = 14.
    EXPECT_EQ(cell.titleRectForBounds(frame).minX(), 14) << "no image: moved by 4 points";
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    cell.setImage(image);
    const Platform::Rect title = cell.titleRectForBounds(frame);
    // The image is 16 wide and the 4 points are still added: 10 + 16 + 4 = 30. The same 20 points
    // are taken from the width, 200 - 20 = 180, so the right edge stays where it was.
    EXPECT_EQ(title.minX(), 30);
    EXPECT_EQ(title.width(), 180);
    // x = 20 is between the frame's left edge at 10 and the title's start at 30, so it falls in
    // the image slice. x = 100 below is well inside the title.
    EXPECT_EQ(cell.hitTestForEvent(Platform::Point(20, 10), frame, nullptr), 0u)
        << "a click on the image does not start editing";
    EXPECT_EQ(cell.hitTestForEvent(Platform::Point(100, 10), frame, nullptr), 3u);
}

TEST(TextFieldCells, ImageCellDrawsItsImageUprightInAnUnflippedView)
{
    Platform::View view(Platform::Rect(0, 0, 40, 40));
    // A flipped view would draw the image upright without any correction, so the case would prove
    // nothing.
    ASSERT_FALSE(view.isFlipped());
    WZImageAndTextFieldCell cell;
    QImage image(10, 10, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    for (int x = 0; x < 10; ++x)
        image.setPixelColor(x, 0, Qt::red); // the image's top row
    cell.setImage(image);
    QImage canvas(40, 40, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    // Makes y grow upwards, as it does when such a view paints. An image drawn with no allowance
    // for that would come out upside down, with the red row at the bottom.
    painter.setTransform(view.boundsTransform());
    cell.drawInteriorWithFrame(painter, view.bounds(), &view);
    // Finishes painting before the pixels of the canvas are read.
    painter.end();
    // Centred vertically: rows 15..24 of the widget, the red row on top.
    EXPECT_EQ(canvas.pixelColor(5, 15), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(5, 24), QColor(Qt::blue));
    // Row 20 is within the height of the image, so white here can only mean that the column lies
    // to its left.
    EXPECT_EQ(canvas.pixelColor(1, 20), QColor(Qt::white)) << "2 points before the image";
}

} // namespace
