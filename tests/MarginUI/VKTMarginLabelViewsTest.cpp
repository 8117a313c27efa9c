// The margin's label views on a small project: link titles with and without room (the pieces
// that stay when the name cannot), the number prefix rules, the drawn title that follows a
// rename, the label and strip colours by state with their fallbacks and the near-white rule,
// the code strip that only code labels draw, and the order the content view keeps its bars in.

#include "../Presentation/PresentationFixture.h"

#include "Common/VKTInterfaceColor.h"
#include "MarginUI/VKTAnnotationView.h"
#include "MarginUI/VKTMarginContentView.h"
#include "MarginUI/VKTSubAnnotationView.h"
#include "MarginUI/VKTTrackView.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTDirectedLink.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoQuotationLink.h"
#include "ModelKit/Model/VKTQuotationQuotationLink.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "Platform/Text/Font.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainterPath>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using Platform::Rect;

namespace {

// Moves each channel towards white by the given share and keeps the alpha. Red at 0.7 becomes (1,
// 0.7, 0.7), and white stays white at any level.
QColor highlighted(const QColor &color, double level)
{
    const QColor c = color.toRgb();
    return QColor::fromRgbF(float(c.redF() + (1 - c.redF()) * level),
                            float(c.greenF() + (1 - c.greenF()) * level),
                            float(c.blueF() + (1 - c.blueF()) * level), c.alphaF());
}

// Converts to RGB first, so colours from different colour spaces can be compared. The tolerance of
// 0.01 is wider than one step of an 8-bit channel, about 0.004, so pixels read from an image can
// match too. Alpha is not compared.
bool near(const QColor &a, const QColor &b)
{
    const QColor x = a.toRgb(), y = b.toRgb();
    return std::abs(x.redF() - y.redF()) < 0.01 && std::abs(x.greenF() - y.greenF()) < 0.01
        && std::abs(x.blueF() - y.blueF()) < 0.01;
}

class MarginLabels : public PresentationTest::PresentationFixture
{
protected:
    void SetUp() override
    {
        // The base class has to be set up first, since the objects below are created in its
        // project.
        PresentationFixture::SetUp();
        interview = document(12, u"Interview"_s);
        // The document number 12 and the quotation numbers 3 and 4 make up the prefixes in the
        // expected titles: other appears as 12:4.
        shown = quotation(interview, 3);
        shown->setName(u"shown"_s);
        other = quotation(interview, 4);
        other->setName(u"other"_s);
    }

    VKTRelation *relation(const QString &name)
    {
        auto *relation = VKTRelation::insertInManagedObjectContext(project());
        relation->setName(name);
        return relation;
    }

    // The quotation-quotation link from shown to other, seen from shown (forward) or from
    // other (backward).
    std::shared_ptr<VKTDirectedLink> quotationLink(VKTRelation *relation, bool forward)
    {
        auto *link = VKTQuotationQuotationLink::insertInManagedObjectContext(project());
        link->setSource(forward ? shown : other);
        link->setTarget(forward ? other : shown);
        if (relation)
            link->setRelation(relation);
        // The link is asked for from shown in both directions; just the stored source and target
        // change places. The title therefore names other either way, with the relation before it
        // or after it.
        return link->directedLinkForSource(shown);
    }

    std::shared_ptr<VKTDirectedLink> codeLink(VKTTag *tag)
    {
        // The code is the source and shown the target, so the directed link is requested from its
        // target end.
        auto *link = VKTTagQuotationLink::insertInManagedObjectContext(project());
        link->setSource(tag);
        link->setTarget(shown);
        return link->directedLinkForSource(shown);
    }

    std::shared_ptr<VKTDirectedLink> memoLink(VKTMemo *memo)
    {
        auto *link = VKTMemoQuotationLink::insertInManagedObjectContext(project());
        link->setSource(memo);
        link->setTarget(shown);
        return link->directedLinkForSource(shown);
    }

    VKTDocument *interview = nullptr;
    VKTQuotation *shown = nullptr;
    VKTQuotation *other = nullptr;
};

// A label without a title gives a visible marker, so a failed comparison prints something readable
// instead of dereferencing null.
QString titleText(const VKTSubAnnotationView &label)
{
    return label.title() ? label.title()->string() : u"<none>"_s;
}

TEST_F(MarginLabels, LinkTitlesKeepTheirPiecesWhenTheNameHasNoRoom)
{
    const auto forward = quotationLink(relation(u"explains"_s), true);
    const auto backward = quotationLink(relation(u"supports"_s), false);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double unlimited = std::numeric_limits<double>::max();
    struct Case
    {
        std::shared_ptr<VKTDirectedLink> link;
        double width;
        const char *title;
    };
    // The name is the only piece that gives way. Forward, the relation, the prefix and the space
    // after it remain. Backward, the spaces on both sides of the name remain, hence two in a row
    // before the relation. Zero, negative and NaN widths all count as no room, and a width of 20
    // that even the fixed pieces exceed does not cut into them.
    const Case cases[] = {
        { forward, unlimited, "explains 12:4 other" },
        { backward, unlimited, "12:4 other supports" },
        { forward, 0, "explains 12:4 " },
        { forward, -5, "explains 12:4 " },
        { forward, nan, "explains 12:4 " },
        { backward, 0, "12:4  supports" },
        // Relation and prefix alone are wider than this.
        { forward, 20, "explains 12:4 " },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        // The third argument turns truncation on; the check after the loop passes false with a
        // width of 0 and gets the whole name.
        EXPECT_EQ(VKTSubAnnotationView::attributedTitleOfDirectedLink(*c.link, c.width, true, false)
                      .string(),
                  QString::fromUtf8(c.title));
    }
    // Without truncation the width does not matter.
    EXPECT_EQ(
        VKTSubAnnotationView::attributedTitleOfDirectedLink(*forward, 0, false, false).string(),
        u"explains 12:4 other"_s);
    // The measured width is the untruncated title's.
    EXPECT_GT(
        VKTSubAnnotationView::widthWithEntityAssociation(forward.get(), false),
        VKTSubAnnotationView::widthWithEntityAssociation(codeLink(code(u"c"_s)).get(), false));
}

TEST_F(MarginLabels, NumberPrefixesAndUnnamedRelations)
{
    auto *unnumbered = quotation(interview, 0);
    // Clears the number that the helper was given, so the quotation has none, which is different
    // from having the number 0.
    unnumbered->setNumber({});
    unnumbered->setName(u"loose"_s);
    auto *stray = quotation(document(1), 7);
    // Here the document loses its number while the quotation keeps its 7.
    stray->layer()->document()->setNumber({});
    stray->setName(u"stray"_s);
    // Builds a link without a relation, with shown at one end and the target at the other, and
    // returns its title at unlimited width, so that truncation plays no part in the results.
    const auto titleTo = [&](VKTQuotation *target, bool forward) {
        auto *link = VKTQuotationQuotationLink::insertInManagedObjectContext(project());
        link->setSource(forward ? shown : target);
        link->setTarget(forward ? target : shown);
        const auto directed = link->directedLinkForSource(shown);
        return VKTSubAnnotationView::attributedTitleOfDirectedLink(
                   *directed, std::numeric_limits<double>::max(), true, false)
            .string();
    };
    // No relation: the space piece still stands between relation and name.
    EXPECT_EQ(titleTo(unnumbered, true), u" 12 loose"_s);
    // Without a document number the whole prefix goes, the quotation's 7 included. In the case
    // before, a missing quotation number leaves just the document's 12, without a colon.
    EXPECT_EQ(titleTo(stray, true), u" stray"_s);
    // Seen backward, the space that would precede the relation stays at the end of the title.
    EXPECT_EQ(titleTo(other, false), u"12:4 other "_s);
    // A code link has neither prefix nor relation.
    EXPECT_EQ(VKTSubAnnotationView::attributedTitleOfDirectedLink(
                  *codeLink(code(u"Trust"_s)), std::numeric_limits<double>::max(), true, false)
                  .string(),
              u"Trust"_s);
}

TEST_F(MarginLabels, ANarrowLabelKeepsItsTitle)
{
    // Shown, so that frame changes reach it at once, as in the margin.
    VKTSubAnnotationView label(Rect(0, 0, 300, 15));
    label.show();
    label.setEntityAssociation(codeLink(code(u"Trust in institutions"_s)));
    // Stops here when there is no title, so the comparisons below never run on the marker text
    // that titleText gives for null.
    ASSERT_TRUE(label.title());
    EXPECT_EQ(titleText(label), u"Trust in institutions"_s);
    const QString wide = titleText(label);

    // At a width of 10 the name has no room at all. The label then keeps the title it had, and
    // does not switch to one without a name.
    label.setFrameSize(Platform::Size(10, 15));
    EXPECT_EQ(titleText(label), wide);
    // A change of state at this width must not replace the kept title either.
    label.setSelected(true);
    EXPECT_EQ(titleText(label), wide);

    // With room again the title follows the width: the name is shortened.
    label.setFrameSize(Platform::Size(60, 15));
    EXPECT_NE(titleText(label), wide);
    // At a width of 60 part of the name fits, so the title is made anew, with the ellipsis at its
    // end.
    EXPECT_TRUE(titleText(label).endsWith(u"…"_s));
}

TEST_F(MarginLabels, TheDrawnTitleFollowsARename)
{
    // The label lays its title out once and draws that layout until the title changes.
    auto *tag = code(u"Trust"_s);
    VKTSubAnnotationView label(Rect(0, 0, 300, 15));
    label.setEntity(tag);
    const QImage first = label.grab().toImage();

    tag->setName(u"Trust in institutions and in one another"_s);
    label.update();
    // Checks the text before the picture. If this holds and the pictures are still equal, the
    // label is drawing an old layout under a new title.
    ASSERT_EQ(titleText(label), u"Trust in institutions and in one another"_s);
    const QImage renamed = label.grab().toImage();
    EXPECT_NE(renamed, first);

    tag->setName(u"Trust"_s);
    label.update();
    // With the old name back the picture must match the first one pixel for pixel, so nothing of
    // the longer title may remain in the layout.
    EXPECT_EQ(label.grab().toImage(), first);
}

TEST(MarginLabelWidths, EqualTextInAnotherFontIsMeasuredAgain)
{
    // Titles are measured once each: the same text with other attributes is another title.
    const auto titleIn = [](double size) {
        QFont font = QGuiApplication::font();
        font.setPointSizeF(size);
        return Platform::AttributedString(
            u"Interview start"_s,
            { { Platform::FontAttributeName,
                QVariant::fromValue(Platform::Font::fromQFont(font)) } });
    };
    const double small = VKTSubAnnotationView::widthOfTitle(titleIn(9));
    const double large = VKTSubAnnotationView::widthOfTitle(titleIn(18));
    EXPECT_GT(small, 0);
    // Twice the size should give roughly twice the width; the factor of 1.5 leaves slack for fonts
    // that do not scale evenly.
    EXPECT_GT(large, small * 1.5);
    // Asks for the first size again after the second was measured. If stored widths were found by
    // text alone, the 9 and 18 point titles would share one entry and could not both keep their
    // values.
    EXPECT_EQ(VKTSubAnnotationView::widthOfTitle(titleIn(9)), small);
    EXPECT_EQ(VKTSubAnnotationView::widthOfTitle(titleIn(18)), large);
}

TEST(MarginLabelColours, ByStateWithTheNearWhiteRule)
{
    const QColor white = QColor::fromRgbF(1, 1, 1);
    // The same white to the eye, but specified as HSV. The near-white rule does not take it, so it
    // follows the path of ordinary colours.
    const QColor otherSpaceWhite = QColor::fromHsvF(0, 0, 1);
    const QColor blue = QColor::fromRgbF(0.2f, 0.4f, 0.6f);
    struct Case
    {
        const char *name;
        QColor base;
        bool selected;
        bool highlighted;
        QColor fill;
    };
    // Near-white and missing colours get fixed greys: 0.5 selected and 0.88 highlighted. Other
    // colours are scaled by 0.85 when selected, so blue's 0.2, 0.4, 0.6 become 0.17, 0.34, 0.51.
    // Highlighted they move 0.2 of the way to white, and plain ones 0.7, which turns 0.2 into
    // 0.76. When both states are set, selection decides.
    const Case cases[] = {
        { "white selected", white, true, false, QColor::fromRgbF(0.5, 0.5, 0.5) },
        { "white highlighted", white, false, true, QColor::fromRgbF(0.88f, 0.88f, 0.88f) },
        { "white selected and highlighted", white, true, true, QColor::fromRgbF(0.5, 0.5, 0.5) },
        { "white plain", white, false, false, white },
        { "no colour selected", QColor(), true, false, QColor::fromRgbF(0.5, 0.5, 0.5) },
        // The same white in another colour space is shaded like any colour.
        { "hsv white selected", otherSpaceWhite, true, false,
          QColor::fromRgbF(0.85f, 0.85f, 0.85f) },
        { "hsv white highlighted", otherSpaceWhite, false, true, white },
        { "blue selected", blue, true, false, QColor::fromRgbF(0.17f, 0.34f, 0.51f) },
        { "blue highlighted", blue, false, true, highlighted(blue, 0.2) },
        { "blue plain", blue, false, false, highlighted(blue, 0.7) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto colors
            = VKTSubAnnotationView::colorsForBaseColor(c.base, c.selected, c.highlighted);
        EXPECT_TRUE(near(colors.fill, c.fill)) << colors.fill.name().toStdString();
        // A selected label has no visible edge, as its stroke is the fill itself. Otherwise the
        // stroke is the fill at 0.8 per channel, so a plain white label gets a stroke of 0.8 grey.
        if (c.selected)
            EXPECT_EQ(colors.stroke, colors.fill);
        else
            EXPECT_TRUE(
                near(colors.stroke,
                     QColor::fromRgbF(colors.fill.redF() * 0.8f, colors.fill.greenF() * 0.8f,
                                      colors.fill.blueF() * 0.8f)));
        EXPECT_EQ(colors.text,
                  c.selected || c.highlighted ? VKTInterfaceColor::white()
                                              : VKTInterfaceColor::text());
    }
    // Green and blue at 0.95 pass when red is 0.96, but red at 0.95 fails even with green and blue
    // at full. White in HSV fails altogether.
    EXPECT_TRUE(VKTSubAnnotationView::isNearWhite(QColor::fromRgbF(0.96f, 0.95f, 0.95f)));
    EXPECT_FALSE(VKTSubAnnotationView::isNearWhite(QColor::fromRgbF(0.95f, 1, 1)));
    EXPECT_FALSE(VKTSubAnnotationView::isNearWhite(otherSpaceWhite));
}

TEST_F(MarginLabels, TheBaseColourComesFromTheCodeOrTheRelation)
{
    auto *white = code(u"White"_s);
    // A colour made from this string has to count as near-white; the greys of 0.5 and 0.88 below
    // show that it does, since an ordinary white would give 0.85 and 1.
    white->setColor(VKTColor::colorFromString(u"#FFFFFF"_s, project()));
    VKTSubAnnotationView whiteLabel(Rect(0, 0, 60, 15));
    whiteLabel.setEntityAssociation(codeLink(white));
    whiteLabel.setSelected(true);
    EXPECT_TRUE(near(whiteLabel.fillColor(), QColor::fromRgbF(0.5, 0.5, 0.5)));
    // Selection has to be cleared first, because it wins over the highlight and would keep the
    // fill at 0.5.
    whiteLabel.setSelected(false);
    whiteLabel.setHighlighted(true);
    EXPECT_TRUE(near(whiteLabel.fillColor(), QColor::fromRgbF(0.88f, 0.88f, 0.88f)));

    auto *red = relation(u"contradicts"_s);
    red->setColor(VKTColor::colorFromString(u"#FF0000"_s, project()));
    VKTSubAnnotationView relationLabel(Rect(0, 0, 60, 15));
    relationLabel.setEntityAssociation(quotationLink(red, true));
    // A link between quotations takes the colour of its relation. The label is plain, so red is
    // moved 0.7 towards white.
    EXPECT_TRUE(near(relationLabel.fillColor(), highlighted(Qt::red, 0.7)));

    // A code without colour, and a memo, are white.
    VKTSubAnnotationView plain(Rect(0, 0, 60, 15));
    plain.setEntityAssociation(codeLink(code(u"Plain"_s)));
    // A missing colour falls back to white, and a plain white label is filled with white
    // unchanged.
    EXPECT_TRUE(near(plain.fillColor(), Qt::white));
}

TEST_F(MarginLabels, OnlyCodeLabelsDrawTheirStrip)
{
    // Near the top left, inside the 3-point strip: the rounded outline covers it, the memo's
    // slanted one does not.
    const auto stripShown = [](VKTSubAnnotationView &label) {
        // Reads a single pixel of the rendered label; the place is chosen so that the two kinds of
        // outline differ there.
        const QColor pixel = label.grab().toImage().pixelColor(2, 2);
        // The alpha test rejects a pixel that is uncovered or just grazed by an edge, and the
        // colour test tells the strip from the paler fill.
        return pixel.alpha() > 200 && near(pixel, label.strokeColor());
    };
    auto *memo = VKTMemo::insertInManagedObjectContext(project());
    memo->setName(u"Note"_s);
    VKTSubAnnotationView codeLabel(Rect(0, 0, 60, 15));
    codeLabel.setEntityAssociation(codeLink(code(u"A"_s)));
    VKTSubAnnotationView memoLabel(Rect(0, 0, 60, 15));
    memoLabel.setEntityAssociation(memoLink(memo));
    EXPECT_TRUE(stripShown(codeLabel));
    EXPECT_FALSE(stripShown(memoLabel));
    // The result type also identifies the kind of link, so a label can be told apart without
    // looking at its drawing.
    EXPECT_EQ(codeLabel.resultType().linkType, VKTLinkTypeTagQuotation);

    // A code shown through entity has no outline but its strip.
    VKTSubAnnotationView entityLabel(Rect(0, 0, 60, 15));
    entityLabel.setEntity(code(u"B"_s));
    // The same code has an outline when it comes through a link. Shown as an entity it has an
    // empty path, while its title and entity type are still set.
    EXPECT_TRUE(entityLabel.outline(entityLabel.bounds()).isEmpty());
    EXPECT_EQ(entityLabel.resultType().entityType, VKTEntityTypeTag);
    EXPECT_EQ(titleText(entityLabel), u"B"_s);
}

TEST(MarginBars, TrackAndBarColoursFollowStateWithFallbacks)
{
    VKTTrackView track(Rect(0, 0, 16, 60));
    const QColor fallback
        = VKTInterfaceColor::calibratedRed_0_055_green_0_380_blue_0_725_alpha_1_0();
    // Without a colour of its own the track uses the fallback, at 0.75 towards white when plain,
    // 0.5 when highlighted and undiluted when selected.
    EXPECT_TRUE(near(track.backgroundColor(), highlighted(fallback, 0.75)));
    track.setHighlighted(true);
    EXPECT_TRUE(near(track.backgroundColor(), highlighted(fallback, 0.5)));
    // The highlight is still on at this point, so the full colour below shows that selection takes
    // precedence.
    track.setSelected(true);
    EXPECT_TRUE(near(track.backgroundColor(), fallback));
    // The track is still selected, which is why the new colour appears undiluted.
    track.setColor(Qt::red);
    EXPECT_TRUE(near(track.backgroundColor(), Qt::red));
    track.setName(u"3:12 Interview start"_s);
    EXPECT_EQ(track.toolTip(), u"3:12 Interview start"_s);

    VKTAnnotationView bar(Rect(0, 0, 20, 60));
    const QColor pale = VKTInterfaceColor::calibratedRed_0_953_green_0_969_blue_0_986_alpha_1_0();
    EXPECT_EQ(bar.backgroundColor(), pale);
    bar.setColor(Qt::black);
    // The bar keeps just 0.05 of its colour, so even black becomes a light grey of 0.95.
    EXPECT_TRUE(near(bar.backgroundColor(), QColor::fromRgbF(0.95f, 0.95f, 0.95f)));
    // An invalid colour removes the one set before and brings back the pale default.
    bar.setColor(QColor());
    EXPECT_EQ(bar.backgroundColor(), pale);
}

// The strip of a one-line passage is too short for its name: it shows the name's beginning,
// not a lone ellipsis (which, turned, reads as a colon); a longer strip still shortens the name
// at its end.
TEST(MarginBars, AShortStripShowsTheBeginningOfItsName)
{
    // A new track for every picture, so that no layout carries over and the name and length alone
    // decide the result.
    const auto picture = [](const QString &name, double length) {
        VKTTrackView track(Rect(0, 0, 16, length));
        track.setName(name);
        return track.grab().toImage();
    };
    const QString name = u"1:65 Line 065: the students talked."_s;
    EXPECT_NE(picture(name, 14), picture(u"\u2026"_s, 14)) << "more than the ellipsis shows";
    // The strip shows nothing past its end, so the full name and its first part must look the same
    // at a length of 14. An ellipsis in either would make them differ.
    EXPECT_EQ(picture(name, 14), picture(u"1:65 Line 065"_s, 14)) << "the beginning, clipped";
    // The names differ only after "talked". Equal pictures at a length of 60 mean that both were
    // shortened before that point.
    EXPECT_EQ(picture(name, 60), picture(u"1:65 Line 065: the students talked, and more"_s, 60))
        << "a strip with room shortens the name at its end";
}

TEST(MarginBars, BarsOrderByTrackAndBeforeOtherViews)
{
    VKTMarginContentView content;
    EXPECT_TRUE(content.acceptsFirstResponder());
    VKTAnnotationView low, high, same;
    low.setZOrder(0);
    high.setZOrder(21);
    same.setZOrder(21);
    // These stand for views in the content that are not bars and so have no track order.
    WZView plain, otherPlain;
    struct Case
    {
        const QWidget *left;
        const QWidget *right;
        int order;
    };
    // Bars compare by z order, and equal values give 0. A bar comes before a plain view even at
    // 21, and two plain views count as equal, so a stable sort would leave them in their existing
    // order.
    const Case cases[] = {
        { &low, &high, -1 },  { &high, &low, 1 },   { &high, &same, 0 },
        { &low, &plain, -1 }, { &plain, &high, 1 }, { &plain, &otherPlain, 0 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(VKTAnnotationView::compare(c.left, c.right), c.order);
}

} // namespace
