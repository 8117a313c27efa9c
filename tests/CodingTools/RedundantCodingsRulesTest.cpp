// The redundant-codings window's rules over real stores: the order of the pairs of three
// mutually overlapping quotations, the merge direction for each kind of pair (simple or not),
// the quotation filter, and a pair checked again before a repair after changes not saved yet.

#include "CodingTools/VKTRedundantCodingsRules.h"

#include "../Library/ContentActionFixture.h"

#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoQuotationLink.h"
#include "ModelKit/Model/VKTQuotationQuotationLink.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Validation/VKTRedundantCodingsMap.h"

using namespace Qt::StringLiterals;

namespace {

namespace Rules = VKTRedundantCodingsRules;

// The text runs to 59 characters: the sentences start at 0, 20 and 40. The farthest range used in
// these tests, 50 with length 5, ends at 55 and so still fits.
const QString threeSentences
    = u"<html><body><p id=\"1\"><span id=\"2\">Trust grows slowly. Trust is lost fast. "
      "Then it is rebuilt.</span></p></body></html>"_s;

// The helpers below insert into the project context and process the pending changes, but do not
// write to the store. A test that reads pairs through storedPairs() has to call save() first.
class RedundantCodings : public LibraryTest::ContentActionFixture
{
protected:
    VKTTag *code(const QString &name)
    {
        auto *tag = VKTTag::insertInManagedObjectContext(stores.project());
        tag->setName(name);
        stores.project()->processPendingChanges();
        return tag;
    }
    // Does not look for an existing coding, so a second call with the same code and quotation adds
    // a second link object. The tests rely on this to build duplicates.
    VKTTagQuotationLink *link(VKTTag *tag, VKTQuotation *quotation)
    {
        auto *coding = VKTTagQuotationLink::insertInManagedObjectContext(stores.project());
        coding->setSource(tag);
        coding->setTarget(quotation);
        stores.project()->processPendingChanges();
        return coding;
    }
    // The locator is built from the table for threeSentences, so the document passed in must have
    // been made from that same text.
    VKTQuotation *quotationAt(VKTDocument *document, quint64 location, quint64 length)
    {
        return quotation(document, *textLocator(*tableFor(threeSentences), location, length));
    }
    // A failed ASSERT_TRUE returns from this helper only. The calling test is marked as failed but
    // carries on with its next line.
    void save()
    {
        Platform::Error error;
        ASSERT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();
    }
    // Builds a new map on each call, so two calls in one test compare two separate reads of the
    // store.
    QList<VKTRedundantCoding> storedPairs(VKTTag *tag)
    {
        return VKTRedundantCodingsMap(stores.project()).redundantCodingsByTagID(tag->objectID());
    }
};

} // namespace

TEST_F(RedundantCodings, ThreeOverlappingQuotationsGiveThreePairsInOrder)
{
    VKTDocument *document = textDocument(threeSentences);
    VKTDocument *other = textDocument(threeSentences);
    VKTTag *tag = code(u"Trust"_s);
    // With exclusive ends the ranges are a 0-30, b 10-40 and c 20-30. a and b share 10-30, and c
    // lies inside both, so each of the three combinations overlaps.
    VKTQuotation *a = quotationAt(document, 0, 30);
    VKTQuotation *b = quotationAt(document, 10, 30);
    VKTQuotation *c = quotationAt(document, 20, 10);
    // Same positions in another document: never a pair with those of the first.
    VKTQuotation *elsewhere = quotationAt(other, 0, 30);
    for (VKTQuotation *quotation : { a, b, c, elsewhere })
        link(tag, quotation);
    // A second coding of one code counts once: no pair with itself.
    link(tag, a);
    save();
    const QList<VKTRedundantCoding> pairs = storedPairs(tag);
    // Fatal on purpose, since the lines below index up to pairs[2]. Neither the quotation in the
    // other document nor the doubled coding of a may raise the count.
    ASSERT_EQ(pairs.size(), 3);
    // The expected order follows the start positions 0, 10 and 20, both within a pair and from
    // pair to pair: a-b, a-c, b-c.
    EXPECT_EQ(pairs[0], VKTRedundantCoding(a->objectID(), b->objectID()));
    EXPECT_EQ(pairs[1], VKTRedundantCoding(a->objectID(), c->objectID()));
    EXPECT_EQ(pairs[2], VKTRedundantCoding(b->objectID(), c->objectID()));
    for (const VKTRedundantCoding &pair : pairs)
        EXPECT_TRUE(Rules::isCurrentRedundantCoding(stores.project(), tag, pair));
    // This pair is put together by hand. Both quotations carry the code and cover 0-30, so the
    // differing document is the only reason for the refusal.
    EXPECT_FALSE(Rules::isCurrentRedundantCoding(
        stores.project(), tag, VKTRedundantCoding(a->objectID(), elsewhere->objectID())));
}

TEST_F(RedundantCodings, MergeDirectionByKindOfPair)
{
    VKTDocument *document = textDocument(threeSentences);
    VKTTag *tag = code(u"Trust"_s);
    VKTTag *second = code(u"Loss"_s);
    // Stays null, so the quotation links made below have no relation and must still keep a
    // quotation from being simple.
    VKTRelation *relation = nullptr;
    // What a quotation carries beside the selected coding.
    enum Kind { Only, SecondCode, Duplicate, MemoLink, QuotationLinkFrom, QuotationLinkTo };
    // Each call makes a new quotation at 0-20 with one coding of the selected code, then adds what
    // the kind asks for. Nothing is saved in this test, so the direction is decided on unsaved
    // objects.
    const auto make = [&](Kind kind) {
        VKTQuotation *quotation = quotationAt(document, 0, 20);
        link(tag, quotation);
        switch (kind) {
        case Only:
            break;
        case SecondCode:
            link(second, quotation);
            break;
        case Duplicate:
            link(tag, quotation);
            break;
        case MemoLink: {
            auto *memo = VKTMemo::insertInManagedObjectContext(stores.project());
            auto *memoLink = VKTMemoQuotationLink::insertInManagedObjectContext(stores.project());
            memoLink->setSource(memo);
            memoLink->setTarget(quotation);
            break;
        }
        case QuotationLinkFrom:
        case QuotationLinkTo: {
            // The far end covers 50-55, clear of the 0-20 range of the quotation under test.
            VKTQuotation *far = quotationAt(document, 50, 5);
            auto *quotationLink
                = VKTQuotationQuotationLink::insertInManagedObjectContext(stores.project());
            // The kind is named as seen from the quotation under test: with QuotationLinkFrom the
            // link comes from the far quotation and ends here, with QuotationLinkTo it starts
            // here.
            quotationLink->setSource(kind == QuotationLinkFrom ? far : quotation);
            quotationLink->setTarget(kind == QuotationLinkFrom ? quotation : far);
            quotationLink->setRelation(relation);
            break;
        }
        }
        stores.project()->processPendingChanges();
        return quotation;
    };
    using D = Rules::MergeDirection;
    // The rows amount to this: a simple right goes into the left whatever the left is; otherwise a
    // simple left goes into the right; otherwise the user is asked. So SecondCode with Only gives
    // RightIntoLeft, and the same two swapped give LeftIntoRight.
    const struct
    {
        const char *name;
        Kind left;
        Kind right;
        D direction;
    } cases[] = {
        { "both simple: right into left", Only, Only, D::RightIntoLeft },
        { "simple right goes without a question, left complex", SecondCode, Only,
          D::RightIntoLeft },
        { "simple left into complex right", Only, SecondCode, D::LeftIntoRight },
        { "both with a second code: asked", SecondCode, SecondCode, D::Ask },
        { "duplicates of the code are not simple", Only, Duplicate, D::LeftIntoRight },
        { "duplicates on both sides: asked", Duplicate, Duplicate, D::Ask },
        { "a memo link is not simple", MemoLink, MemoLink, D::Ask },
        { "a link from a quotation is not simple", Only, QuotationLinkFrom, D::LeftIntoRight },
        { "a link to a quotation is not simple", QuotationLinkTo, QuotationLinkTo, D::Ask },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        VKTQuotation *left = make(row.left);
        VKTQuotation *right = make(row.right);
        EXPECT_EQ(Rules::mergeDirection(left, right), row.direction);
    }
    EXPECT_FALSE(Rules::isSimpleQuotation(nullptr));
}

TEST_F(RedundantCodings, TheFilterKeepsPairsWhoseBothQuotationsPass)
{
    VKTDocument *document = textDocument(threeSentences);
    VKTQuotation *a = quotationAt(document, 0, 30);
    VKTQuotation *b = quotationAt(document, 10, 30);
    VKTQuotation *c = quotationAt(document, 20, 10);
    // The filter needs only the IDs, so these pairs are written out without any code, coding or
    // save.
    const QList<VKTRedundantCoding> pairs { VKTRedundantCoding(a->objectID(), b->objectID()),
                                            VKTRedundantCoding(a->objectID(), c->objectID()),
                                            VKTRedundantCoding(b->objectID(), c->objectID()) };
    // No filter and an empty filter are opposites: nullopt keeps all pairs, an empty set keeps
    // none.
    EXPECT_EQ(Rules::filteredRedundantCodings(pairs, std::nullopt), pairs);
    EXPECT_TRUE(Rules::filteredRedundantCodings(pairs, QSet<Platform::ObjectID>()).isEmpty());
    // b is missing from the set, which drops a-b and b-c and leaves a-c, the pair at index 1.
    EXPECT_EQ(Rules::filteredRedundantCodings(
                  pairs, QSet<Platform::ObjectID> { a->objectID(), c->objectID() }),
              QList { pairs[1] });
    // The result keeps the order of the list passed in; the set has no order to give.
    EXPECT_EQ(Rules::filteredRedundantCodings(
                  pairs, QSet<Platform::ObjectID> { b->objectID(), c->objectID(), a->objectID() }),
              pairs);
}

TEST_F(RedundantCodings, APairIsCheckedAgainstChangesNotSavedYet)
{
    // The map reads the stored state: until the save it still lists a pair whose quotation is
    // gone, whose coding went or whose positions no longer meet.
    VKTDocument *document = textDocument(threeSentences);
    VKTTag *tag = code(u"Trust"_s);
    VKTQuotation *a = quotationAt(document, 0, 30);
    VKTQuotation *b = quotationAt(document, 10, 30);
    link(tag, a);
    VKTTagQuotationLink *coding = link(tag, b);
    save();
    // Fatal, because first() on the next line needs a list that is not empty.
    ASSERT_EQ(storedPairs(tag).size(), 1);
    const VKTRedundantCoding pair = storedPairs(tag).first();
    EXPECT_TRUE(Rules::isCurrentRedundantCoding(stores.project(), tag, pair));
    EXPECT_FALSE(Rules::isCurrentRedundantCoding(stores.project(), nullptr, pair));
    // The quotations still overlap, but this new code is linked to neither of them.
    EXPECT_FALSE(Rules::isCurrentRedundantCoding(stores.project(), code(u"Other"_s), pair));

    // Each change from here on is undone before the next, so every refusal has a single cause.
    // Here only the coding goes; both quotations stay.
    stores.project()->deleteObject(coding);
    stores.project()->processPendingChanges();
    EXPECT_EQ(storedPairs(tag).size(), 1);
    EXPECT_FALSE(Rules::isCurrentRedundantCoding(stores.project(), tag, pair));
    // A new link object is enough to make the pair current again, as the pair names quotations and
    // not codings.
    link(tag, b);
    EXPECT_TRUE(Rules::isCurrentRedundantCoding(stores.project(), tag, pair));

    // 50-55 has nothing in common with a at 0-30, while the coding of b stays in place.
    const VKTLocatorPtr apart = textLocator(*tableFor(threeSentences), 50, 5);
    // Keeps the locator for 10-40 so that it can be put back below.
    const VKTLocatorPtr before = b->locatorObject();
    b->setLocatorObject(apart.get());
    stores.project()->processPendingChanges();
    EXPECT_FALSE(Rules::isCurrentRedundantCoding(stores.project(), tag, pair));
    b->setLocatorObject(before.get());
    stores.project()->processPendingChanges();
    EXPECT_TRUE(Rules::isCurrentRedundantCoding(stores.project(), tag, pair));

    // Comes last because it is not undone. From here b is reached only through the ID held in the
    // pair, which no longer leads to a quotation.
    stores.project()->deleteObject(b);
    stores.project()->processPendingChanges();
    EXPECT_EQ(storedPairs(tag).size(), 1);
    EXPECT_EQ(Rules::existingQuotation(stores.project(), pair.quotationID2()), nullptr);
    EXPECT_FALSE(Rules::isCurrentRedundantCoding(stores.project(), tag, pair));
}
