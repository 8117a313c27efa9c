// Memos and comments: the text-content face (empty texts, the empty search, masked search
// options, a regular expression the engine gives up on, the highlight of a code-unit locator and
// the refusal of any other locator), and the memo's list presentation (icon with and without
// comments, counts plain and valid, groups in default order, loadability without content).

#include "../Query/QueryContextFixture.h"

#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTMemo.h"
#include "Positions/VKTCodeUnitTextLocator.h"
#include "Positions/VKTTextLocator.h"
#include "Presentation/VKTComment+VKTView.h"
#include "Presentation/VKTEntityIcons.h"
#include "Presentation/VKTMemo+VKTView.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Query/VKTQueryModelHooks.h"

#include "Platform/Foundation/Error.h"
#include "Platform/Text/RegularExpression.h"
#include "Platform/Text/StringCompare.h"

using namespace Qt::StringLiterals;

namespace {

// Reduces search results to their start positions, so that one list comparison covers number,
// order and place of the hits. A locator of another class becomes -1, which no real hit has, so it
// shows up as a mismatch instead of being skipped.
QList<qint64> memoViewLocations(const VKTTextContentView::Locators &locators)
{
    QList<qint64> locations;
    for (const auto &locator : locators) {
        const auto *codeUnit = dynamic_cast<const VKTCodeUnitTextLocator *>(locator.get());
        locations.append(codeUnit ? codeUnit->codeUnitRange().location : -1);
    }
    return locations;
}

// Adds memo and link helpers to the query fixture, which supplies the project, the codes and
// quotations, and the saving and settling used below.
class MemoPresentation : public QueryTest::QueryContextFixture
{
protected:
    // The hooks go in first, so the base set-up already runs with them in place. The base call
    // must stay, because this override replaces it.
    void SetUp() override
    {
        VKTQueryModelHooks::install();
        VKTPresentationModelHooks::install();
        QueryContextFixture::SetUp();
    }

    // The memo is inserted but not saved; tests that depend on saved data call save() themselves.
    // Without a text argument its plain text is set to an empty string.
    VKTMemo *memo(const QString &name, const QString &text = {})
    {
        auto *memo = VKTMemo::insertInManagedObjectContext(project());
        memo->setName(name);
        memo->setPlainText(text);
        return memo;
    }

    void link(VKTLinkType type, const VKTEntity *source, const VKTEntity *target)
    {
        Platform::ManagedObject *link = project()->insertNewObject(VKTEntityNameFromLinkType(type));
        // Looking the ends up by object ID gives the project context's own modifiable objects,
        // which the relationship needs, while callers can pass const entities.
        link->setToOne(u"source"_s, project()->objectWithID(source->objectID()));
        link->setToOne(u"target"_s, project()->objectWithID(target->objectID()));
    }
};

TEST_F(MemoPresentation, EmptyTextHasContentAndFindsNothing)
{
    VKTMemo *empty = memo(u"Empty"_s);
    EXPECT_TRUE(VKTMemoView::hasTextContent(*empty));
    EXPECT_EQ(VKTMemoView::textLength(*empty), 0);
    const auto found = VKTMemoView::locatorsForText(*empty, u"a"_s, 0, 0);
    // An empty memo gives a present but empty list: the search ran and found nothing. This differs
    // from no value, which means that no search could be made.
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(found->isEmpty());
}

TEST_F(MemoPresentation, EmptySearchTextAndMissingExpressionGiveNone)
{
    VKTMemo *text = memo(u"Text"_s, u"some text"_s);
    EXPECT_FALSE(VKTMemoView::locatorsForText(*text, QString(), 0, 0).has_value());
    EXPECT_FALSE(VKTMemoView::locatorsForRegularExpression(*text, nullptr, 1, 1).has_value());
}

TEST_F(MemoPresentation, RunawayExpressionAnswersNoneWithTheEnginesError)
{
    // The 40 letters can be split into runs in 2^39 ways, and the closing exclamation mark makes
    // each of them fail at the end anchor, so the engine gives up. The word "first" stands before
    // them so that one hit is already found by then; the answer must still be none, not a partial
    // list.
    VKTMemo *text = memo(u"Text"_s, u"first\n"_s + QString(40, u'a') + u"!"_s);
    const Platform::RegularExpression runaway(u"(a+)+$|first"_s);
    Platform::Error error;
    EXPECT_FALSE(VKTMemoView::locatorsForRegularExpression(*text, &runaway, 2, 0, &error));
    EXPECT_TRUE(error.hasDomainAndCode(Platform::CocoaErrorDomain, Platform::FormattingError));
}

TEST_F(MemoPresentation, SearchFindsEveryHitInOrderWhateverDirectionIsAsked)
{
    VKTMemo *text = memo(u"Text"_s, u"Anger, anger and ANGER"_s);
    const auto plain
        = VKTMemoView::locatorsForText(*text, u"anger"_s, Platform::CaseInsensitiveSearch, 0);
    ASSERT_TRUE(plain.has_value());
    // Counted in code units: the first word fills 0 to 4, the second starts at 7 after the comma
    // and space, and the third at 17 after "and ".
    EXPECT_EQ(memoViewLocations(*plain), (QList<qint64> { 0, 7, 17 }));
    // Backwards and anchored searches would stop the left-to-right loop after one hit.
    const auto masked = VKTMemoView::locatorsForText(
        *text, u"anger"_s,
        Platform::CaseInsensitiveSearch | Platform::BackwardsSearch | Platform::AnchoredSearch, 0);
    ASSERT_TRUE(masked.has_value());
    EXPECT_EQ(memoViewLocations(*masked), (QList<qint64> { 0, 7, 17 }));
}

TEST_F(MemoPresentation, HighlightTakesOnlyCodeUnitLocators)
{
    VKTMemo *text = memo(u"Text"_s, u"The quick fox."_s);
    // Location 4 and length 5 cover exactly "quick".
    const VKTCodeUnitTextLocator hit(Platform::Range(4, 5));
    const auto snippet = VKTMemoView::highlightedResultForLocator(*text, &hit, false);
    ASSERT_TRUE(snippet.has_value());
    EXPECT_TRUE(snippet->string().contains(u"quick"_s));
    // Uses the same two numbers as the accepted locator, so the refusal can only come from the
    // locator's class.
    const VKTTextLocator documentLocator(VKTNaturalRange { 4, 5 });
    EXPECT_FALSE(VKTMemoView::highlightedResultForLocator(*text, &documentLocator, false));
}

TEST_F(MemoPresentation, CommentsShareTheTextFace)
{
    auto *comment = VKTComment::insertInManagedObjectContext(project());
    comment->setPlainText(u"a b a"_s);
    EXPECT_TRUE(VKTCommentView::hasTextContent(*comment));
    EXPECT_EQ(VKTCommentView::textLength(*comment), 5);
    const auto found = VKTCommentView::locatorsForText(*comment, u"a"_s, 0, 0);
    ASSERT_TRUE(found.has_value());
    // The hits lie at both ends of the five characters, so a search that stops short of the last
    // one would fail here.
    EXPECT_EQ(memoViewLocations(*found), (QList<qint64> { 0, 4 }));
}

TEST_F(MemoPresentation, FirstCommentSwitchesTheIcon)
{
    VKTMemo *note = memo(u"Note"_s);
    EXPECT_EQ(VKTMemoView::iconName(*note), u"VKTNewIcon_Memo"_s);
    auto *comment = VKTComment::insertInManagedObjectContext(project());
    comment->setMemo(note);
    // The name changes as soon as the comment is attached, with neither a save nor a settled pass
    // in between.
    EXPECT_EQ(VKTMemoView::iconName(*note), u"VKTNewIcon_Memo_Commented"_s);
    EXPECT_FALSE(VKTMemoView::iconImage(*note).isNull());
}

TEST_F(MemoPresentation, ValidCountsFollowANewLinkAtOnce)
{
    VKTMemo *note = memo(u"Note"_s);
    VKTQuotation *first = quotation();
    VKTQuotation *second = quotation();
    VKTQuotation *third = quotation();
    link(VKTLinkTypeMemoQuotation, note, first);
    link(VKTLinkTypeMemoQuotation, note, second);
    link(VKTLinkTypeMemoQuotation, note, third);
    link(VKTLinkTypeMemoTag, note, code(u"A"_s));
    link(VKTLinkTypeMemoTag, note, code(u"B"_s));
    save();
    // The valid counts are read before settling because they must be right without waiting for a
    // pass. Groundedness counts the three quotations and density the two codes.
    EXPECT_EQ(VKTMemoView::validGroundedness(*note), 3u);
    EXPECT_EQ(VKTMemoView::validDensity(*note), 2u);
    // The plain counts are results of the last pass, so they are compared only once it has
    // finished.
    ASSERT_TRUE(settle());
    EXPECT_EQ(VKTMemoView::groundedness(*note), 3u);
    EXPECT_EQ(VKTMemoView::density(*note), 2u);

    link(VKTLinkTypeMemoTag, note, code(u"C"_s));
    save();
    // There is deliberately no settling here: after the save the count must already include the
    // third code.
    EXPECT_EQ(VKTMemoView::validDensity(*note), 3u);
}

TEST_F(MemoPresentation, GroupsInDefaultOrderAndNoneAsEmptyText)
{
    VKTMemo *note = memo(u"Note"_s);
    // Qt treats a null and an empty string as equal in this comparison, so either would pass.
    EXPECT_EQ(VKTMemoView::validGroupsAsString(*note), u""_s);
    // Created in reverse, B before A, so that the expected "A, B" can only come from sorting and
    // not from the order of insertion.
    for (const QString &name : { u"B"_s, u"A"_s }) {
        auto *group = VKTEntityGroup::insertInManagedObjectContext(project());
        group->setName(name);
        group->setItemEntityTypeValue(VKTEntityTypeMemo);
        group->setIncludedMemos({ note });
    }
    save();
    EXPECT_EQ(VKTMemoView::validGroupsAsString(*note), u"A, B"_s);
}

TEST_F(MemoPresentation, MemoWithoutContentIsNotLoadable)
{
    // A memo with empty text still reports text content, as tested above, yet it is not loadable;
    // the two answers must not be used in place of each other.
    EXPECT_FALSE(VKTMemoView::isLoadable(*memo(u"Note"_s)));
}

} // namespace
