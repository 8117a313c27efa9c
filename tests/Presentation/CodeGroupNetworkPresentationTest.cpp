// Codes, groups and networks: icon names for every state (a table over smart, commented, dimmed
// and item type), the groups of a code as text in case-insensitive numeric order, the
// highlighted code title (its plain text, which part a highlight colours, the tab stop), and the
// colour by UUID, including a UUID no colour has.

#include "../Query/QueryContextFixture.h"

#include "Common/VKTInterfaceColor.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "Presentation/VKTEntity+VKTView_p.h"
#include "Presentation/VKTEntityGroup+VKTView.h"
#include "Presentation/VKTNetwork+VKTView.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Presentation/VKTTag+VKTView.h"
#include "Query/VKTQueryModelHooks.h"

#include "Platform/Text/ParagraphStyle.h"
#include "Platform/Text/TextAttachment.h"

using namespace Qt::StringLiterals;

namespace {

// Runs the presentation functions for codes, groups and networks against objects inserted into the
// fixture's project and compares the icon names, texts and attributes they return. The fixture
// installs the model hooks, and its helpers insert groups, comments and links; each test adds the
// state it needs and then reads the result. State that comes from relationships or derived values
// needs a step before the read: a save after groups or links are made, processed changes after a
// deletion, and a settle between the first and second read of a code's count.
class CodePresentation : public QueryTest::QueryContextFixture
{
protected:
    void SetUp() override
    {
        // Both sets of hooks go in before the base fixture sets itself up, so whatever that
        // creates already runs with them.
        VKTQueryModelHooks::install();
        VKTPresentationModelHooks::install();
        QueryContextFixture::SetUp();
    }

    VKTEntityGroup *group(const QString &name, quint64 itemType)
    {
        auto *group = VKTEntityGroup::insertInManagedObjectContext(project());
        group->setName(name);
        // The item type is the raw number of the entity kind the group holds. The icon table
        // passes literals such as 3 or 12, other tests the VKTEntityType constants.
        group->setItemEntityTypeValue(itemType);
        return group;
    }

    void comment(VKTTag *tag)
    {
        auto *comment = VKTComment::insertInManagedObjectContext(project());
        comment->setTag(tag);
    }

    void link(VKTLinkType type, const VKTEntity *source, const VKTEntity *target)
    {
        // The link type picks the entity to insert, so one helper serves for any type with source
        // and target ends. Both ends are looked up again by object ID in project(), which ties the
        // link to that context's own objects.
        Platform::ManagedObject *link = project()->insertNewObject(VKTEntityNameFromLinkType(type));
        link->setToOne(u"source"_s, project()->objectWithID(source->objectID()));
        link->setToOne(u"target"_s, project()->objectWithID(target->objectID()));
    }
};

// One row of the icon table: the state to give a group, and the name expected from iconName()
// without and with dimming.
struct GroupIconCase
{
    const char *name;
    quint64 itemType;
    bool smart;
    bool commented;
    const char *icon;
    const char *dimmed;
};

class GroupIcons : public CodePresentation, public ::testing::WithParamInterface<GroupIconCase>
{
};

TEST_P(GroupIcons, NameFollowsItemTypeAndState)
{
    const GroupIconCase &c = GetParam();
    // A fresh group per row. The two flags below are applied independently, so a row can combine
    // them.
    VKTEntityGroup *g = group(u"G"_s, c.itemType);
    if (c.smart) {
        // Smart: defined by the members of a plain group of the same kind.
        g->setQueryTerm(
            VKTQueryTerm::identityTermForEntityGroup(group(u"Plain"_s, c.itemType), project()));
    }
    if (c.commented) {
        // The comment() helper takes a code, so a group's comment is made here and attached
        // through its own relationship.
        auto *comment = VKTComment::insertInManagedObjectContext(project());
        comment->setEntityGroup(g);
    }
    // Suffixes follow a fixed order after the stem: smart, commented, dimmed. Type 3 with both
    // flags gives VKTNewIcon_DocumentGroup_Smart_Commented, and _Dimmed comes last.
    EXPECT_EQ(VKTEntityGroupView::iconName(*g, false), QString::fromUtf8(c.icon));
    EXPECT_EQ(VKTEntityGroupView::iconName(*g, true), QString::fromUtf8(c.dimmed));
    // The first byte is zero just for an empty expected name, so the image must be missing exactly
    // when the name is.
    EXPECT_EQ(VKTEntityGroupView::iconImage(*g).isNull(), *c.icon == 0);
}

// The first field of each row becomes part of the test's name, so it must be unique and made of
// letters and digits. The number after it selects the stem, such as 12 for the network group icon.
INSTANTIATE_TEST_SUITE_P(
    Cases, GroupIcons,
    ::testing::Values(GroupIconCase { "Documents", 3, false, false, "VKTNewIcon_DocumentGroup",
                                      "VKTNewIcon_DocumentGroup_Dimmed" },
                      GroupIconCase { "SmartCommentedDocuments", 3, true, true,
                                      "VKTNewIcon_DocumentGroup_Smart_Commented",
                                      "VKTNewIcon_DocumentGroup_Smart_Commented_Dimmed" },
                      GroupIconCase { "SmartMemos", 7, true, false, "VKTNewIcon_MemoGroup_Smart",
                                      "VKTNewIcon_MemoGroup_Smart_Dimmed" },
                      GroupIconCase { "CommentedCodes", 8, false, true,
                                      "VKTNewIcon_CodeGroup_Commented",
                                      "VKTNewIcon_CodeGroup_Commented_Dimmed" },
                      GroupIconCase { "Networks", 12, false, false, "VKTNewIcon_NetworkViewGroup",
                                      "VKTNewIcon_NetworkViewGroup_Dimmed" },
                      GroupIconCase { "OtherItemType", 6, false, true, "", "" }),
    [](const ::testing::TestParamInfo<GroupIconCase> &info) { return info.param.name; });

TEST_F(CodePresentation, SmartCodeIconDropsCommentedWhenItsCommentGoes)
{
    VKTTag *smart = code(u"S"_s);
    smart->setQueryTerm(VKTQueryTerm::identityTermForTag(code(u"K"_s), project()));
    auto *note = VKTComment::insertInManagedObjectContext(project());
    note->setTag(smart);
    EXPECT_EQ(VKTTagView::iconName(*smart, false), u"VKTNewIcon_Code_Smart_Commented"_s);
    EXPECT_EQ(VKTTagView::iconName(*smart, true), u"VKTNewIcon_Code_Smart_Commented_Dimmed"_s);
    // The note is deleted without being detached from the code first. The pending changes are
    // processed before the next read, so that the icon is chosen from the relationship as it
    // stands after the deletion.
    project()->deleteObject(note);
    project()->processPendingChanges();
    EXPECT_EQ(VKTTagView::iconName(*smart, false), u"VKTNewIcon_Code_Smart"_s);
    EXPECT_EQ(VKTTagView::iconName(*code(u"P"_s), false), u"VKTNewIcon_Code"_s);
}

TEST_F(CodePresentation, GroupsAsTextInNumericCaseInsensitiveOrder)
{
    VKTTag *anger = code(u"Anger"_s);
    // Reading once before a group exists also shows that this first answer is not kept: the read
    // after the save has to find the new groups.
    EXPECT_EQ(VKTTagView::validGroupsAsString(*anger), u""_s);
    // The names are inserted out of order, so the expected "A, a2, b" can't come from insertion
    // order.
    for (const QString &name : { u"b"_s, u"A"_s, u"a2"_s })
        group(name, VKTEntityTypeTag)->setIncludedTags({ anger });
    save();
    EXPECT_EQ(VKTTagView::validGroupsAsString(*anger), u"A, a2, b"_s);
    EXPECT_EQ(VKTTagView::validGroupCount(*anger), 3u);
}

TEST_F(CodePresentation, AttributedNameHoldsChipNameTabAndCount)
{
    VKTTag *anger = code(u"Anger"_s);
    // Four links from the code give the 4 that ends the title.
    for (int i = 0; i < 4; ++i)
        link(VKTLinkTypeTagQuotation, anger, quotation());
    save();
    // The first read makes the derived term; the next pass computes it.
    EXPECT_EQ(VKTTagView::validGroundedness(*anger), 4u);
    ASSERT_TRUE(settle());
    ASSERT_EQ(VKTTagView::groundedness(*anger), 4u);
    const Platform::AttributedString title = VKTTagView::attributedName(*anger);
    // Positions in this text: the attachment character at 0, the name at 2 to 6, the tab at 8 and
    // the count at 9. The highlight test relies on the same layout.
    EXPECT_EQ(title.string(), u"\uFFFC Anger \t4"_s);
    const auto style = title.attribute(Platform::ParagraphStyleAttributeName, 0)
                           .value<Platform::ParagraphStyle>();
    EXPECT_EQ(style.lineBreakMode(), Platform::LineBreakMode::ByTruncatingMiddle);
    // Asserted, not just expected, because first() on an empty list is invalid.
    ASSERT_EQ(style.tabStops().size(), 1);
    EXPECT_EQ(style.tabStops().first().location, 0.0); // width 0: never before the start
}

TEST_F(CodePresentation, HighlightColoursTheFirstOccurrenceOnly)
{
    VKTTag *anger = code(u"Anger"_s);
    for (int i = 0; i < 4; ++i)
        link(VKTLinkTypeTagQuotation, anger, quotation());
    save();
    // The first read makes the derived term; the next pass computes it.
    EXPECT_EQ(VKTTagView::validGroundedness(*anger), 4u);
    ASSERT_TRUE(settle());
    ASSERT_EQ(VKTTagView::groundedness(*anger), 4u);
    const QColor blue = VKTInterfaceColor::calibratedRed_0_153_green_0_447_blue_0_753_alpha_1_0();
    const Platform::AttributedString name
        = VKTTagView::attributedTitleWithHighlightedString(*anger, u"ang"_s, false, 200);
    // "ang" matches "Anger" without regard to case and covers positions 2 to 4. Position 5, the
    // "e", must have no colour attribute at all, not merely a default colour.
    EXPECT_EQ(name.attribute(Platform::ForegroundColorAttributeName, 2).value<QColor>(), blue);
    EXPECT_EQ(name.attribute(Platform::ForegroundColorAttributeName, 4).value<QColor>(), blue);
    EXPECT_FALSE(name.attribute(Platform::ForegroundColorAttributeName, 5).isValid());
    const auto style = name.attribute(Platform::ParagraphStyleAttributeName, 0)
                           .value<Platform::ParagraphStyle>();
    // A width of 200 puts the stop at 160, which leaves 40 for the count.
    EXPECT_EQ(style.tabStops().first().location, 160.0);

    const Platform::AttributedString count
        = VKTTagView::attributedTitleWithHighlightedString(*anger, u"4"_s, true, 200);
    // With the flag set the colours are whites instead of blue: the final digit at alpha 0.8, and
    // the name fully white although "4" doesn't match there.
    EXPECT_EQ(
        count.attribute(Platform::ForegroundColorAttributeName, count.length() - 1).value<QColor>(),
        VKTInterfaceColor::calibratedRed_1_0_green_1_0_blue_1_0_alpha_0_8());
    EXPECT_EQ(count.attribute(Platform::ForegroundColorAttributeName, 2).value<QColor>(),
              VKTInterfaceColor::white());
}

TEST_F(CodePresentation, ColorByUUIDFindsTheColourOrClearsIt)
{
    auto *red = VKTColor::insertInManagedObjectContext(project());
    const QUuid uuid = QUuid::createUuid();
    red->setUUID(uuid);
    VKTTag *anger = code(u"Anger"_s);
    VKTTagView::setColorByUUID(*anger, uuid);
    EXPECT_EQ(anger->color(), red);
    EXPECT_EQ(VKTTagView::colorByUUID(*anger), uuid);
    EXPECT_FALSE(VKTTagView::colorDotImage(*anger).isNull());

    // A new random UUID belongs to no colour in the project. The code still has its red here, so
    // the test shows that an unknown UUID removes the colour instead of leaving the old one.
    VKTTagView::setColorByUUID(*anger, QUuid::createUuid());
    EXPECT_EQ(anger->color(), nullptr);
    EXPECT_TRUE(VKTTagView::colorByUUID(*anger).isNull());
}

TEST_F(CodePresentation, TitlesOfAColouredCodeShareOneChipAndLetItGoWithTheLastTitle)
{
    auto *red = VKTColor::insertInManagedObjectContext(project());
    red->setUUID(QUuid::createUuid());
    VKTTag *anger = code(u"Anger"_s);
    anger->setColor(red);
    const auto attachmentOf = [](const Platform::AttributedString &title) {
        return title.attribute(Platform::AttachmentAttributeName, 0)
            .value<Platform::TextAttachmentPointer>();
    };

    // Counts are compared with this starting value, not with zero, so attachments alive elsewhere
    // don't disturb the test.
    const qsizetype before = VKTEntityView::Internal::attachmentCacheCount();
    {
        const Platform::AttributedString held = VKTTagView::attributedName(*anger);
        // Without this check two null attachments would compare equal in the loop and the test
        // would pass for nothing.
        ASSERT_TRUE(attachmentOf(held));
        const qsizetype holding = VKTEntityView::Internal::attachmentCacheCount();
        for (int i = 0; i < 50000; ++i) {
            const Platform::AttributedString title = VKTTagView::attributedName(*anger);
            // This compares pointers, so an equal image in a second attachment counts as a
            // failure. The loop stops at the first one to avoid thousands of messages.
            if (attachmentOf(title) != attachmentOf(held)) {
                ADD_FAILURE() << "read " << i << " made an attachment of its own";
                break;
            }
        }
        EXPECT_EQ(VKTEntityView::Internal::attachmentCacheCount(), holding);
        EXPECT_FALSE(
            VKTEntityView::imageOfAttachment(held.attribute(Platform::AttachmentAttributeName, 0))
                .isNull());
    }
    // The held title has just gone out of scope. The count falls back only if the cache doesn't
    // keep the attachment alive by itself.
    EXPECT_EQ(VKTEntityView::Internal::attachmentCacheCount(), before);

    // Without any title held, reads leave nothing behind either.
    for (int i = 0; i < 1000; ++i)
        VKTTagView::attributedName(*anger);
    EXPECT_EQ(VKTEntityView::Internal::attachmentCacheCount(), before);
}

TEST_F(CodePresentation, NetworkIconAndGroups)
{
    auto *network = VKTNetwork::insertInManagedObjectContext(project());
    network->setName(u"Map"_s);
    EXPECT_FALSE(VKTNetworkView::iconImage(*network).isNull());
    // By character code "Z" would come before "m"; the expected "m, Z" therefore needs a
    // comparison that ignores case.
    group(u"Z"_s, VKTEntityTypeNetwork)->setIncludedNetworks({ network });
    group(u"m"_s, VKTEntityTypeNetwork)->setIncludedNetworks({ network });
    save();
    EXPECT_EQ(VKTNetworkView::validGroupsAsString(*network), u"m, Z"_s);
}

} // namespace
