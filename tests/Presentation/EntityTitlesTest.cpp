/*
 * Checks how entities are presented: icon names and images, type names, titles with their
 * attributes, counts, tooltips, drag images and tab stops. Checks that need no entity are plain or
 * parameterised tests, while the EntityTitles cases run on the presentation fixture, which
 * installs the model hooks and supplies a project store and a query context. Entities made by the
 * fixture's helpers go straight into the static view functions, and the returned strings, images
 * and attributes are compared. Counts come from the query context's last finished pass, so a test
 * of a count has to ask for it, settle, and ask again.
 */
#include "PresentationFixture.h"

#include "Common/VKTInterfaceColor.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "Platform/Text/Font.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "Presentation/VKTEntityIcons.h"

#include <QImage>

using namespace Qt::StringLiterals;

namespace {

using PresentationTest::PresentationFixture;

// --- Icon names and the shared icons ---

struct IconNameCase
{
    // Becomes the test's name through the generator lambda, so it must be unique within the suite
    // and hold only letters, digits and underscores.
    const char *label;
    const char *kind;
    bool smart;
    bool commented;
    bool dimmed;
    // The full name with the prefix included. The parts follow the order prefix, kind, smart,
    // commented, dimmed, and a flag that is off leaves no gap: MemoGroup with smart and dimmed
    // gives VKTNewIcon_MemoGroup_Smart_Dimmed.
    const char *expected;
};

class IconNameTest : public ::testing::TestWithParam<IconNameCase>
{
};

TEST_P(IconNameTest, ComposesTheSuffixesInTheirOrder)
{
    const IconNameCase &c = GetParam();
    EXPECT_EQ(VKTEntityIcons::iconName(QString::fromLatin1(c.kind), c.smart, c.commented, c.dimmed),
              QString::fromLatin1(c.expected));
}

// The Document row uses a kind that contains an underscore itself: Document_PDF passes through
// unchanged and the suffix goes after the whole of it.
INSTANTIATE_TEST_SUITE_P(
    Names, IconNameTest,
    ::testing::Values(IconNameCase { "Plain", "Code", false, false, false, "VKTNewIcon_Code" },
                      IconNameCase { "All", "Code", true, true, true,
                                     "VKTNewIcon_Code_Smart_Commented_Dimmed" },
                      IconNameCase { "SmartDimmed", "MemoGroup", true, false, true,
                                     "VKTNewIcon_MemoGroup_Smart_Dimmed" },
                      IconNameCase { "CommentedDimmed", "CodeGroup", false, true, true,
                                     "VKTNewIcon_CodeGroup_Commented_Dimmed" },
                      IconNameCase { "Document", "Document_PDF", false, true, false,
                                     "VKTNewIcon_Document_PDF_Commented" }),
    [](const auto &info) { return std::string(info.param.label); });

// The parameter is a complete icon name. The generator cuts its first 11 characters, the length of
// "VKTNewIcon_", so VKTNewIcon_Memo runs as the test Memo; a name shorter than that would make
// substr throw.
class BundleIconTest : public ::testing::TestWithParam<const char *>
{
};

TEST_P(BundleIconTest, LoadsOnceAtSixteenPoints)
{
    const QString name = QString::fromLatin1(GetParam());
    const QImage icon = VKTEntityIcons::namedIcon(name);
    // Fatal, because the size and cache key of a null image would only add misleading failures.
    // The streamed name tells which resource did not load.
    ASSERT_FALSE(icon.isNull()) << GetParam();
    // The size is in points, that is pixels divided by the device pixel ratio, so a 32 by 32 pixel
    // image at ratio 2 passes as well.
    EXPECT_EQ(icon.deviceIndependentSize(), QSizeF(16, 16));
    // Shared: the same image every time.
    EXPECT_EQ(VKTEntityIcons::namedIcon(name).cacheKey(), icon.cacheKey());
}

// Every name the entity kinds hand out is a resource of the bundle.
INSTANTIATE_TEST_SUITE_P(
    Names, BundleIconTest,
    ::testing::Values("VKTNewIcon_Code", "VKTNewIcon_Code_Smart_Commented_Dimmed",
                      "VKTNewIcon_DocumentGroup_Smart_Commented_Dimmed",
                      "VKTNewIcon_NetworkViewGroup_Dimmed", "VKTNewIcon_NetworkView_Commented",
                      "VKTNewIcon_Memo", "VKTNewIcon_Project", "VKTNewIcon_RelationType",
                      "VKTNewIcon_User_Commented", "VKTNewIcon_Link_QuotationQuotation_Commented",
                      "VKTNewIcon_Document_Geo_Commented", "VKTNewIcon_Quotation_Generic",
                      "VKTNewIcon_Quotation_Video_Commented"),
    [](const auto &info) { return std::string(info.param).substr(11); });

TEST(BundleIcons, MissingNameAndGenericCommentedQuotationHaveNoIcon)
{
    EXPECT_TRUE(VKTEntityIcons::namedIcon(u"VKTNewIcon_NoSuchKind"_s).isNull());
    // The generic quotation icon has no commented variant.
    EXPECT_TRUE(VKTEntityIcons::namedIcon(u"VKTNewIcon_Quotation_Generic_Commented"_s).isNull());
}

// --- Type names ---

TEST(EntityTypeNames, NamesEachTypeAndNothingBeyond)
{
    // The position in the list is the numeric value of the type, so the order matters. A new type
    // needs an entry here, a higher loop bound, and a higher first unnamed value in the last
    // check.
    const QStringList expected { u"Unknown"_s, u"Project"_s, u"Medium"_s,     u"Document"_s,
                                 u"User"_s,    u"Layer"_s,   u"Quotation"_s,  u"Memo"_s,
                                 u"Code"_s,    u"Link"_s,    u"Relation"_s,   u"Group"_s,
                                 u"Network"_s, u"Query"_s,   u"Transcript"_s, u"Timestamp"_s };
    for (quint64 type = 0; type < 16; ++type)
        EXPECT_EQ(VKTEntityView::humanReadableStringForEntityType(type), expected.at(type)) << type;
    // The first value past the list gives a null string, not "Unknown", which belongs to type 0
    // alone.
    EXPECT_TRUE(VKTEntityView::humanReadableStringForEntityType(16).isNull());
}

// --- Titles, colours, numbers and counts of stored entities ---

using EntityTitles = PresentationFixture;

TEST_F(EntityTitles, PlainTitlesOfLinksQuotationsAndNull)
{
    auto *link = VKTTagTagLink::insertInManagedObjectContext(project());
    link->setSource(code(u"Anger"_s));
    link->setTarget(code(u"Joy"_s));
    EXPECT_EQ(VKTEntityView::titleForEntity(link), u"Anger → Joy"_s);

    // The call needs this-> because the local variable has the same name as the fixture's helper
    // and hides it from its own initialiser on.
    VKTQuotation *quotation = this->quotation(document(7, u"Interview"_s), 2);
    quotation->setName(u"stored"_s);
    EXPECT_EQ(VKTEntityView::titleForEntity(quotation), quotation->displayName());
    EXPECT_TRUE(VKTEntityView::titleForEntity(nullptr).isNull());
}

TEST_F(EntityTitles, CodeWithoutColourHasWhiteChipInTitleClearColourAndEmptyChip)
{
    VKTTag *tag = code(u"Anger"_s);
    // Clear is a valid colour with no opacity. It differs from the invalid colour that a document
    // gives at the end of this test, so callers can tell a code without a colour from an entity
    // that has no colour at all.
    EXPECT_EQ(VKTEntityView::NSColorOfEntity(tag), VKTInterfaceColor::clear());
    const QImage chip = VKTEntityView::colorImageForEntity(tag);
    EXPECT_EQ(chip.deviceIndependentSize(), QSizeF(9, 9));
    // Width and height are in pixels, so half of each hits the centre at any device pixel ratio.
    EXPECT_EQ(chip.pixelColor(chip.width() / 2, chip.height() / 2).alpha(), 0);

    // The first flag puts the image in front and the third asks for the number.
    const Platform::AttributedString title
        = VKTEntityView::attributedTitleForEntity(tag, true, false, true, false);
    // Chip, space, name: the number flag gives a code no number part.
    EXPECT_EQ(title.string(), QString(Platform::AttachmentCharacter) + u" Anger"_s);
    // The chip is an attachment on the first character, so its image is read from the attribute at
    // index 0.
    const QImage titleChip
        = VKTEntityView::imageOfAttachment(title.attribute(Platform::AttachmentAttributeName, 0));
    const QColor centre = titleChip.pixelColor(titleChip.width() / 2, titleChip.height() / 2);
    // In a title the missing colour is drawn as white, while the standalone chip above stays
    // transparent at the same spot.
    EXPECT_EQ(centre, QColor(Qt::white));
    EXPECT_FALSE(VKTEntityView::NSColorOfEntity(document(1)).isValid());
}

TEST_F(EntityTitles, DocumentTitleHasIconGreyNumberNameAndGreyCount)
{
    // Registers an icon for the document type as a whole, so the title has a known image to
    // attach. The getter ignores the entity it is given.
    VKTPresentationKeys::registerKey(VKTEntityTypeDocument, u"iconImage"_s, [](const VKTEntity &) {
        return QVariant::fromValue(VKTEntityIcons::namedIcon(u"VKTNewIcon_Document_Text"_s));
    });
    VKTDocument *document = this->document(3, u"Interview"_s);
    // Each call of the helper also makes a layer of its own, so the twelve quotations reach the
    // document through twelve layers and the count has to gather across them.
    for (quint64 number = 1; number <= 12; ++number)
        quotation(document, number);
    // The count is the last computed result: ask once, then let the pass finish.
    VKTEntityView::suffixForEntity(document);
    // Fatal, since without a finished pass the count and the title below would be compared with an
    // outdated result.
    ASSERT_TRUE(settle());
    EXPECT_EQ(VKTEntityView::suffixForEntity(document).toULongLong(), 12u);

    const Platform::AttributedString title
        = VKTEntityView::attributedTitleForEntity(document, true, true, true, true);
    // The indices used below follow from this string of 18 characters: 0 is the icon, 2 the
    // number, 4 to 12 the name, and 14 to 17 the count in brackets.
    EXPECT_EQ(title.string(), QString(Platform::AttachmentCharacter) + u" 3 Interview (12)"_s);
    // The negative offset lowers the icon below the baseline of the text.
    EXPECT_EQ(title.attribute(Platform::BaselineOffsetAttributeName, 0).toDouble(), -4.0);
    const QColor grey = VKTInterfaceColor::calibratedWhite_0_45_alpha_1_0();
    EXPECT_EQ(title.attribute(Platform::ForegroundColorAttributeName, 2).value<QColor>(), grey);
    // Index 5 is the n of Interview. The name carries no colour attribute at all, rather than an
    // explicit default colour.
    EXPECT_FALSE(title.attribute(Platform::ForegroundColorAttributeName, 5).isValid());
    EXPECT_EQ(
        title.attribute(Platform::ForegroundColorAttributeName, title.length() - 1).value<QColor>(),
        grey);
    EXPECT_EQ(title.attribute(Platform::FontAttributeName, 5).value<Platform::Font>().pointSize(),
              11.0);
    EXPECT_EQ(VKTEntityView::suffixTooltipForEntity(document), u"Interview\nQuotations: 12"_s);
    EXPECT_EQ(VKTEntityView::numberOfEntity(document).toULongLong(), 3u);
}

TEST_F(EntityTitles, QuotationNumberJoinsTheDocumentsNumber)
{
    VKTQuotation *quotation = this->quotation(document(7), 4);
    // A quotation's number is text, document number first, whereas a document answers with a plain
    // number; callers must not convert every result to an integer.
    EXPECT_EQ(VKTEntityView::numberOfEntity(quotation).toString(), u"7:4"_s);
    const Platform::AttributedString title
        = VKTEntityView::attributedTitleForEntity(quotation, false, false, true, false);
    EXPECT_TRUE(title.string().startsWith(u"7:4 "_s));
    // The tooltip starts with the stored name, here empty.
    EXPECT_EQ(VKTEntityView::suffixTooltipForEntity(quotation), u"\nCodings: 0"_s);
}

TEST_F(EntityTitles, DerivedKeysAnswerThroughTheModelAndNeverShadowStoredOnes)
{
    // The last argument lists the keys the derived value depends on. Because name is listed, the
    // model reports it as affecting displayName, which the check on the key paths below relies on.
    VKTPresentationKeys::registerKey(
        VKTEntityTypeTag, u"displayName"_s,
        [](const VKTEntity &entity) { return QVariant(u"code "_s + entity.name()); },
        { u"name"_s });
    VKTPresentationKeys::registerKey(VKTEntityTypeTag, u"name"_s,
                                     [](const VKTEntity &) { return QVariant(u"shadow"_s); });
    VKTTag *tag = code(u"Anger"_s);
    EXPECT_EQ(tag->valueForKey(u"displayName"_s).toString(), u"code Anger"_s);
    EXPECT_TRUE(tag->keyPathsForValuesAffectingValueForKey(u"displayName"_s).contains(u"name"_s));
    // The getter registered for name would answer "shadow", so this result proves that the stored
    // attribute is looked up first.
    EXPECT_EQ(tag->valueForKey(u"name"_s).toString(), u"Anger"_s);
    // A property the model class declares itself wins as well.
    VKTPresentationKeys::registerKey(VKTEntityTypeQuotation, u"displayName"_s,
                                     [](const VKTEntity &) { return QVariant(u"shadow"_s); });
    VKTQuotation *quotation = this->quotation(document(2), 1);
    EXPECT_EQ(quotation->valueForKey(u"displayName"_s).toString(), quotation->displayName());
    // Codes have a dimmed icon of their own; an entity without one shows its normal icon.
    VKTTag *joy = code(u"Joy"_s);
    EXPECT_FALSE(VKTEntityView::disabledIconImageOfEntity(joy).isNull());
    // Image comparison goes by content, so the dimmed icon must really differ in its pixels and
    // not just be another copy.
    EXPECT_NE(VKTEntityView::disabledIconImageOfEntity(joy), VKTEntityView::iconImageOfEntity(joy));
    VKTDocument *plain = document(3);
    EXPECT_FALSE(VKTEntityView::iconImageOfEntity(plain).isNull());
    EXPECT_EQ(VKTEntityView::disabledIconImageOfEntity(plain),
              VKTEntityView::iconImageOfEntity(plain));
}

TEST_F(EntityTitles, OnlyStoredAdHocNetworksAreAdHoc)
{
    // The flag is left unset at first, which must count as not ad hoc.
    auto *network = VKTNetwork::insertInManagedObjectContext(project());
    EXPECT_FALSE(VKTEntityView::entityIsAdHocNetwork(network));
    network->setAdHocValue(true);
    EXPECT_TRUE(VKTEntityView::entityIsAdHocNetwork(network));
    EXPECT_FALSE(VKTEntityView::entityIsAdHocNetwork(code(u"Anger"_s)));
    EXPECT_FALSE(VKTEntityView::entityIsAdHocNetwork(nullptr));
}

// --- Drag image ---

struct BadgeCase
{
    const char *label;
    qsizetype count;
    const char *text;
    // Points added to the pill's width for the given text. In these rows one character adds 0,
    // three add 10 and four add 20.
    double extraWidth;
};

class DragBadgeTest : public ::testing::TestWithParam<BadgeCase>
{
};

TEST_P(DragBadgeTest, TextAndPillWidth)
{
    const BadgeCase &c = GetParam();
    // The cap starts above 999: a count of 999 is still written out, 1000 becomes "999+", and the
    // text stays at four characters however large the count.
    const QString text = VKTEntityView::dragBadgeText(c.count);
    EXPECT_EQ(text, QString::fromLatin1(c.text));
    EXPECT_EQ(VKTEntityView::dragBadgeExtraWidth(text), c.extraWidth);
}

INSTANTIATE_TEST_SUITE_P(Counts, DragBadgeTest,
                         ::testing::Values(BadgeCase { "Seven", 7, "7", 0.0 },
                                           BadgeCase { "Hundreds", 150, "150", 10.0 },
                                           BadgeCase { "Thousands", 999, "999", 10.0 },
                                           BadgeCase { "Capped", 1000, "999+", 20.0 },
                                           BadgeCase { "Many", 123456, "999+", 20.0 }),
                         [](const auto &info) { return std::string(info.param.label); });

TEST_F(EntityTitles, DragImageShowsCardsAndBadgeFromTwoEntities)
{
    // An empty list still gives an image of the full size, not a null one.
    const QImage empty = VKTEntityView::dragImageForEntities({});
    EXPECT_EQ(empty.deviceIndependentSize(), QSizeF(270, 55));
    QList<VKTEntity *> entities;
    // Seven entities keep the badge at one digit, which needs no extra width, so the disc stays
    // where the pixel check below expects it.
    for (int i = 0; i < 7; ++i)
        entities.append(code(u"code %1"_s.arg(i)));
    const QImage image = VKTEntityView::dragImageForEntities(entities);
    // Pixel positions are in device pixels, so points are multiplied by the ratio. The y value is
    // flipped because image rows count from the top: 9 points from the bottom is 55 - 9 = 46 from
    // the top.
    const qreal ratio = image.devicePixelRatio();
    // Beside the count, within the badge's disc around (234, 9) from the lower left: red.
    const QColor badge = image.pixelColor(int(240 * ratio), int((55 - 9) * ratio));
    EXPECT_GT(badge.red(), 200);
    EXPECT_LT(badge.green(), 60);
    const QImage single = VKTEntityView::dragImageForEntities({ entities.first() });
    // A single entity gets no badge, so the same spot is fully transparent.
    EXPECT_EQ(single.pixelColor(int(240 * ratio), int((55 - 9) * ratio)).alpha(), 0);
}

// The values fit an inset of 40 points that is clamped at zero: 200 gives 160, while 30 would give
// -10 and becomes 0.
TEST(TabStops, RightTabStopNeverBeforeTheStart)
{
    EXPECT_EQ(VKTEntityView::rightTabStopLocation(0.0), 0.0);
    EXPECT_EQ(VKTEntityView::rightTabStopLocation(30.0), 0.0);
    EXPECT_EQ(VKTEntityView::rightTabStopLocation(200.0), 160.0);
}

} // namespace
