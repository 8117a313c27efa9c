// Merging quotations through the pipeline: widened boundaries per locator kind (text, PDF
// rectangles on one or two pages, image areas, mixed kinds), relations, codings and memo links
// rebuilt once on the target with their comments, and the refusals.

#include "EditingActions/VKTMergeQuotationsAction.h"

#include "LinkFixture.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "ModelKit/Model/VKTComment.h"
#include "Positions/VKTImageRectLocator.h"
#include "Positions/VKTPDFRectLocator.h"
#include "Positions/VKTTextLocator.h"

using namespace LinkTest;

namespace {

// Adds two helpers to the shared link fixture: one gives a quotation its boundaries, the other
// runs a merge through perform() and hands back the result, so a test can check success and
// refusal alike.
class MergingQuotations : public Links
{
protected:
    // The locator is passed on by address, so a temporary is fine as the argument: it lives until
    // this call returns.
    void place(VKTQuotation *quotation, const VKTLocator &locator)
    {
        stored([&](Platform::ManagedObjectContext *) { quotation->setLocatorObject(&locator); });
    }
    // Builds a new action per call, so a pair that was refused can be merged again with other
    // settings. The absorbed quotation is gone after a success and must not be used again.
    VKTActionResultPtr merge(VKTQuotation *target, VKTQuotation *absorbed, bool expand = false)
    {
        return perform(
            std::make_shared<VKTMergeQuotationsAction>(target, absorbed, expand, project()));
    }
};

TEST_F(MergingQuotations, ExpandingWidensTheTextRangeAndStampsTheTarget)
{
    place(quotations[0], VKTTextLocator(VKTNaturalRange { 0, 10 }));
    // The ranges overlap: 0 to 10 and 5 to 15. Their union runs from 0 to 15, hence location 0 and
    // length 15 below; adding the lengths would give 20.
    place(quotations[1], VKTTextLocator(VKTNaturalRange { 5, 10 }));

    const VKTActionResultPtr result = merge(quotations[0], quotations[1], true);

    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    // Held while read: the quotation hands out a fresh locator each time.
    VKTLocatorPtr held = quotations[0]->locatorObject();
    const auto *widened = dynamic_cast<const VKTTextLocator *>(held.get());
    ASSERT_TRUE(widened);
    EXPECT_EQ(widened->naturalRange().location, 0u);
    EXPECT_EQ(widened->naturalRange().length, 15u);
    EXPECT_EQ(quotations[0]->modifyingUser(), me);
    // The fixture starts with three quotations, and the absorbed one is deleted.
    EXPECT_EQ(count(VKTQuotation::entityName()), 2);
    EXPECT_EQ(undoName(), u"Merge Quotations"_s);
    expectSaves();

    // Placed well away from the target on purpose: a union with 40 to 42 would have length 42, so
    // an unwanted widening would show in the check below.
    place(quotations[2], VKTTextLocator(VKTNaturalRange { 40, 2 }));
    ASSERT_TRUE(merge(quotations[0], quotations[2])->isSuccess());
    // Assigning here releases the earlier locator, so the raw pointer taken from it has to be
    // fetched again before it is read.
    held = quotations[0]->locatorObject();
    widened = dynamic_cast<const VKTTextLocator *>(held.get());
    EXPECT_EQ(widened->naturalRange().length, 15u) << "without expanding the locator stays";
}

// Locators without a merge refuse expanding; merging without it goes through.
TEST_F(MergingQuotations, BoundariesThatCannotWidenRefuseExpanding)
{
    const Platform::Rect left(0, 0, 10, 10);
    // The rectangles do not touch: x runs from 0 to 10 and from 20 to 30. The widened one includes
    // the gap, which gives the width of 30 expected below.
    const Platform::Rect right(20, 0, 10, 10);
    const struct
    {
        std::shared_ptr<VKTLocator> target;
        std::shared_ptr<VKTLocator> absorbed;
        // True only for two PDF rectangles on the same page; different pages, image areas and
        // mixed kinds are refused.
        bool widens;
    } cases[] = {
        { std::make_shared<VKTPDFRectLocator>(0, left),
          std::make_shared<VKTPDFRectLocator>(0, right), true },
        { std::make_shared<VKTPDFRectLocator>(0, left),
          std::make_shared<VKTPDFRectLocator>(1, right), false },
        { std::make_shared<VKTImageRectLocator>(0, left),
          std::make_shared<VKTImageRectLocator>(0, right), false },
        { std::make_shared<VKTTextLocator>(VKTNaturalRange { 0, 3 }),
          std::make_shared<VKTPDFRectLocator>(0, right), false },
    };
    int i = 0;
    for (const auto &c : cases) {
        // The counter moves on here, so the trace shows 0 for the first case while the numbering
        // below already uses 1.
        SCOPED_TRACE(i++);
        VKTQuotation *target = nullptr;
        VKTQuotation *absorbed = nullptr;
        stored([&](Platform::ManagedObjectContext *ctx) {
            // Looping over the addresses of the two pointers fills the outer variables and lets
            // the numbering tell target from absorbed. The first case gets numbers 12 and 13, the
            // next 14 and 15, so no two cases share a number.
            for (VKTQuotation **made : { &target, &absorbed }) {
                *made = VKTQuotation::insertInManagedObjectContext(ctx);
                (*made)->setLayer(quotations[0]->layer());
                (*made)->setNumberValue(10 + i * 2 + (made == &target ? 0 : 1));
            }
            target->setLocatorObject(c.target.get());
            absorbed->setLocatorObject(c.absorbed.get());
        });
        const VKTActionResultPtr expanded = merge(target, absorbed, true);
        if (c.widens) {
            ASSERT_TRUE(expanded->isSuccess()) << expanded->description().toStdString();
            // Kept while it is read: the quotation hands out a fresh locator each time.
            const auto held = target->locatorObject();
            const auto *locator = dynamic_cast<const VKTPDFRectLocator *>(held.get());
            ASSERT_TRUE(locator);
            EXPECT_EQ(locator->rect().size.width, 30);
            // The absorbed quotation was merged away, so this case must not reach the second merge
            // below.
            continue;
        }
        ASSERT_TRUE(expanded->isFailure());
        EXPECT_TRUE(expanded->error().hasDomainAndCode(VKTErrorDomain, 271));
        EXPECT_EQ(expanded->error().localizedDescription(),
                  u"Cannot extend boundaries of quotation"_s);
        // Merging the same pair again shows that the refusal left both quotations usable and that
        // the boundaries alone stood in the way.
        EXPECT_TRUE(merge(target, absorbed, false)->isSuccess());
    }
    expectSaves();
}

// Q2 absorbed into Q1: its link to Q3 reuses Q3 -> Q1 and carries its comment there; the link
// Q1 -> Q2 vanishes; a code on both leaves one coding, which takes the absorbed coding's
// comment; the memo link is rebuilt; the quotation's comment moves.
TEST_F(MergingQuotations, LinksAreRebuiltOnceWithTheirComments)
{
    VKTRelation *follows = relation(u"Follows"_s, VKTRelationTypeQuotationQuotation, 1);
    VKTRelation *contradicts = relation(u"Contradicts"_s, VKTRelationTypeQuotationQuotation, 0);
    // Runs opposite to the absorbed link Q2 -> Q3 and has another relation, so the checks below
    // can tell which of the two links survived.
    VKTQuotationQuotationLink *existing
        = link<VKTQuotationQuotationLink>(quotations[2], quotations[0], contradicts);
    VKTComment *onLink = comment(
        link<VKTQuotationQuotationLink>(quotations[1], quotations[2], follows), u"then"_s);
    link<VKTQuotationQuotationLink>(quotations[0], quotations[1], follows);
    coding(codes[0], quotations[0]);
    VKTComment *onCoding = comment(coding(codes[0], quotations[1]), u"clearly"_s);
    coding(codes[1], quotations[1]);
    link<VKTMemoQuotationLink>(memos[0], quotations[1]);
    VKTComment *own = comment(quotations[1], u"Q2's note"_s);

    const VKTActionResultPtr result = merge(quotations[0], quotations[1]);

    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    // Three links existed before: Q3 -> Q1, Q2 -> Q3 and Q1 -> Q2.
    EXPECT_EQ(count(VKTQuotationQuotationLink::entityName()), 1);
    // The reused link keeps its own relation and direction; it takes over nothing but the comment
    // of the link it stands in for.
    EXPECT_EQ(existing->relation(), contradicts);
    EXPECT_EQ(existing->source(), quotations[2]);
    EXPECT_EQ(commentsOf(existing), QList { onLink });
    // Three codings become two: the code on both quotations keeps one, and the code found only on
    // Q2 gets one on Q1.
    ASSERT_EQ(quotations[0]->linksFromTags().size(), 2);
    for (VKTTagQuotationLink *c : quotations[0]->linksFromTags()) {
        if (c->source() == codes[0]) {
            EXPECT_EQ(commentsOf(c), QList { onCoding });
        }
    }
    EXPECT_EQ(quotations[0]->linksFromMemos().size(), 1);
    // Compares pointers, so the comment object itself must have moved. Q1 had no comment, so
    // nothing is joined and no comment text has to be read.
    EXPECT_EQ(commentsOf(quotations[0]), QList { own });
    EXPECT_EQ(own->plainText(), u"Q2's note"_s);
    expectSaves();
}

// Comments to join whose texts cannot be read (none was ever stored): the merge fails with the
// reading error, says that nothing was changed, and keeps both quotations, their codings and
// every comment. The message names the quotation whose comments were joined; a coding has no
// name of its own, so for its comments the message names none.
TEST_F(MergingQuotations, CommentsThatCannotBeReadKeepEverything)
{
    const struct
    {
        const char *what;
        bool onCodings;
        const char16_t *description;
    } cases[] = {
        { "quotation comments", false,
          u"The comments on \u201CQ1\u201D cannot be merged: the text of a comment cannot be "
          u"read." },
        { "coding comments", true,
          u"The comments cannot be merged: the text of a comment cannot be read." },
    };
    const qint64 before = count(VKTQuotation::entityName());
    for (const auto &c : cases) {
        // The same code on both quotations forces the merge to reduce two codings to one, which is
        // when comments on both of them would have to be joined.
        VKTTagQuotationLink *kept = coding(codes[2], quotations[0]);
        VKTTagQuotationLink *absorbedCoding = coding(codes[2], quotations[1]);
        // Held by the base type because the owner of the comments is a quotation in one case and a
        // coding in the other.
        Platform::ManagedObject *target = quotations[0];
        Platform::ManagedObject *absorbed = quotations[1];
        if (c.onCodings) {
            target = kept;
            absorbed = absorbedCoding;
        }
        VKTComment *first = comment(target, u"first"_s);
        VKTComment *second = comment(absorbed, u"second"_s);

        const VKTActionResultPtr result = merge(quotations[0], quotations[1]);

        ASSERT_TRUE(result->isFailure()) << c.what;
        const Platform::Error &error = result->error();
        // Domain and code remain those of the failed read, although the description is worded for
        // the merge.
        EXPECT_TRUE(
            error.hasDomainAndCode(Platform::CocoaErrorDomain, Platform::FileReadNoSuchFileError))
            << c.what << ": " << described(error);
        EXPECT_EQ(error.localizedDescription(), QString::fromUtf16(c.description)) << c.what;
        EXPECT_TRUE(error.localizedRecoverySuggestion().endsWith(u"Nothing was changed."_s))
            << c.what;
        EXPECT_EQ(count(VKTQuotation::entityName()), before) << c.what;
        EXPECT_EQ(commentsOf(target), QList { first }) << c.what;
        EXPECT_EQ(commentsOf(absorbed), QList { second }) << c.what;
        // The absorbed quotation's coding must not have been moved to the target before the
        // failure.
        EXPECT_EQ(absorbedCoding->target(), quotations[1]) << c.what;
        EXPECT_EQ(second->plainText(), u"second"_s) << c.what;
        // Clears the case away. Comments left on the quotations would make the next case fail on
        // them instead of on the codings.
        stored([&](Platform::ManagedObjectContext *context) {
            for (Platform::ManagedObject *made :
                 QList<Platform::ManagedObject *> { first, second, kept, absorbedCoding })
                context->deleteObject(made);
        });
    }
}

TEST_F(MergingQuotations, RefusalsChangeNothing)
{
    VKTQuotation *elsewhere = nullptr;
    stored([&](Platform::ManagedObjectContext *c) {
        auto *layer = VKTLayer::insertInManagedObjectContext(c);
        layer->setDocument(documents[1]);
        // Belongs to the second document through its layer, so the merge has to find the document
        // by way of the layer.
        elsewhere = VKTQuotation::insertInManagedObjectContext(c);
        elsewhere->setLayer(layer);
        elsewhere->setNumberValue(50);
    });
    const struct
    {
        VKTQuotation *absorbed;
        qint64 code;
        // Code 271 also stands for boundaries that cannot widen, so the text is needed to tell the
        // refusals apart.
        QString text;
    } cases[] = {
        { quotations[0], 272, u"Cannot merge quotation with itself"_s },
        { elsewhere, 271, u"Cannot merge quotations of different documents"_s },
    };
    for (const auto &c : cases) {
        const VKTActionResultPtr result = merge(quotations[0], c.absorbed);
        ASSERT_TRUE(result->isFailure());
        EXPECT_TRUE(result->error().hasDomainAndCode(VKTErrorDomain, c.code));
        EXPECT_EQ(result->error().localizedDescription(), c.text);
    }
    // Three quotations of the fixture plus the one added above.
    EXPECT_EQ(count(VKTQuotation::entityName()), 4);
}

} // namespace
