// Hostile input to what earlier presentations read: relationship numbers far out of range
// (including one that truncated to 32 bits would read as a listed one), a group of an item type
// no kind has, a code linked to itself; and highlighted snippets of code-unit ranges that lie
// past the text, before it, are negative, overflow, or cut a surrogate pair, and searches of
// texts with unpaired surrogates.

#include "PresentationFixture.h"

#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "Positions/VKTCodeUnitTextLocator.h"
#include "Presentation/VKTEntity+VKTRelatedEntities.h"
#include "Presentation/VKTMemo+VKTView.h"

#include "Platform/Foundation/Error.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace {

class PresentationHostileInput : public PresentationTest::PresentationFixture
{
protected:
    void save()
    {
        Platform::Error error;
        ASSERT_TRUE(project()->save(&error)) << error.localizedDescription().toStdString();
    }

    VKTMemo *memo(const QString &text)
    {
        auto *memo = VKTMemo::insertInManagedObjectContext(project());
        memo->setName(u"Memo"_s);
        memo->setPlainText(text);
        return memo;
    }
};

TEST_F(PresentationHostileInput, RelationshipNumbersOutOfRangeGiveNoList)
{
    VKTDocument *interview = document(1);
    VKTQuotation *q = quotation(interview, 1);
    VKTTag *anger = code(u"Anger"_s);
    auto *group = VKTEntityGroup::insertInManagedObjectContext(project());
    group->setItemEntityTypeValue(VKTEntityTypeTag);
    const QList<Platform::Object *> entities { interview, q, anger, group, memo(u"m"_s) };
    for (const quint64 relationship : { quint64(11), (quint64(1) << 32) + 2, (quint64(1) << 32) + 9,
                                        std::numeric_limits<quint64>::max() }) {
        for (Platform::Object *entity : entities) {
            EXPECT_FALSE(VKTRelatedEntities::relatedEntitiesForObject(entity, relationship))
                << relationship;
        }
        EXPECT_TRUE(VKTRelatedEntities::titleForResultType(
                        VKTResultTypeWithEntityType(VKTEntityTypeDocument), relationship)
                        .isNull());
    }
}

TEST_F(PresentationHostileInput, GroupOfAnUnknownItemTypeHasNoMemberList)
{
    for (const quint64 itemType : { quint64(0), quint64(99), quint64(65535) }) {
        auto *group = VKTEntityGroup::insertInManagedObjectContext(project());
        group->setItemEntityTypeValue(itemType);
        EXPECT_FALSE(VKTRelatedEntities::relatedEntitiesForGroup(group, 9)) << itemType;
    }
}

TEST_F(PresentationHostileInput, CodeLinkedToItselfListsItOnce)
{
    VKTTag *anger = code(u"Anger"_s);
    auto *link = VKTTagTagLink::insertInManagedObjectContext(project());
    link->setSource(anger);
    link->setTarget(anger);
    save();
    const auto linked = VKTRelatedEntities::relatedEntitiesForTag(anger, 7);
    ASSERT_TRUE(linked.has_value());
    EXPECT_LE(linked->size(), 2);
}

struct SnippetRangeCase
{
    const char *name;
    Platform::Range range;
};

class HostileSnippetRanges : public PresentationHostileInput,
                             public ::testing::WithParamInterface<SnippetRangeCase>
{
};

bool hasUnpairedSurrogate(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate()) {
            if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate())
                return true;
            ++i;
        } else if (text[i].isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

TEST_P(HostileSnippetRanges, StayInsideTheTextAndItsBudget)
{
    VKTMemo *note = memo(u"The quick \U0001F98A jumps.\nOver the lazy dog."_s);
    const VKTCodeUnitTextLocator locator(GetParam().range);
    const auto snippet = VKTMemoView::highlightedResultForLocator(*note, &locator, false);
    ASSERT_TRUE(snippet.has_value());
    EXPECT_LE(snippet->string().size(), 150);
    EXPECT_TRUE(note->plainText().contains(snippet->string().left(3))
                || snippet->string().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileSnippetRanges,
    ::testing::Values(SnippetRangeCase { "PastTheEnd", { 500, 5 } },
                      SnippetRangeCase { "NotFound", Platform::Range::notFound() },
                      SnippetRangeCase { "Negative", { -3, 5 } },
                      SnippetRangeCase { "NegativeLength", { 4, -2 } },
                      SnippetRangeCase { "Overflowing", { 4, std::numeric_limits<qint64>::max() } },
                      SnippetRangeCase { "WholeText", { 0, 44 } },
                      SnippetRangeCase { "Empty", { 4, 0 } }),
    [](const ::testing::TestParamInfo<SnippetRangeCase> &info) { return info.param.name; });

TEST_F(PresentationHostileInput, SnippetOfAHalfSurrogatePairKeepsTheTextValid)
{
    VKTMemo *note = memo(u"The quick \U0001F98A jumps."_s);
    // Units 10 and 11 hold the fox; the range ends between them.
    const VKTCodeUnitTextLocator locator(Platform::Range(4, 7));
    const auto snippet = VKTMemoView::highlightedResultForLocator(*note, &locator, true);
    ASSERT_TRUE(snippet.has_value());
    EXPECT_LE(snippet->string().size(), 150);
    EXPECT_FALSE(hasUnpairedSurrogate(snippet->string()));
}

TEST_F(PresentationHostileInput, SearchesOfUnpairedSurrogatesAndLongNeedles)
{
    const QString broken = u"ab"_s + QChar(0xD800) + u"cd ab"_s + QChar(0xDC00);
    VKTMemo *note = memo(broken);
    const auto hits = VKTMemoView::locatorsForText(*note, u"ab"_s, 0, 1);
    ASSERT_TRUE(hits.has_value());
    for (const auto &hit : *hits) {
        const auto *codeUnit = dynamic_cast<const VKTCodeUnitTextLocator *>(hit.get());
        ASSERT_NE(codeUnit, nullptr);
        EXPECT_GE(codeUnit->codeUnitRange().location, 0);
        EXPECT_LE(codeUnit->codeUnitRange().max(), broken.size());
    }
    const auto none = VKTMemoView::locatorsForText(*note, QString(200, u'a'), 0, 0);
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->isEmpty());
}

} // namespace
