// Memos: their link lists in creation order (not by the names at the other end), the direction
// of the directed links made from them, the identical list while nothing changed, and a second
// memo-code link between the same two entities, refused only with extended validations.

#include "TestSupport/TavrelTest.h"

#include "../KeyPathRecorder.h"
#include "../ModelStores.h"
#include "ModelKit/Model/VKTDirectedLink.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoMemoLink.h"
#include "ModelKit/Model/VKTMemoQuotationLink.h"
#include "ModelKit/Model/VKTMemoTagLink.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/VKTModelErrors.h"
#include "Platform/Foundation/Error.h"

using namespace Qt::StringLiterals;

namespace {

// Builds links around one memo made by the fixture and reads them back through the memo's sorted
// lists. linkToCode gives each link an explicit creation date from memoLinkDate, so the expected
// order never rests on the clock. The last fixture adds a bool parameter to the same setup and
// runs the duplicate check with extended validations off and on.
QDateTime memoLinkDate(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(1'700'000'000 + seconds);
}

class Memos : public ::testing::Test
{
protected:
    Memos()
    {
        // Members are initialised before this body runs, so context() can already reach the
        // stores.
        memo = VKTMemo::insertInManagedObjectContext(context());
        memo->setName(u"Field notes"_s);
    }

    VKTManagedObjectContext *context() const { return stores.project(); }

    VKTMemoTagLink *linkToCode(const QString &codeName, qint64 seconds)
    {
        VKTTag *code = VKTTag::insertInManagedObjectContext(context());
        code->setName(codeName);
        auto *link = VKTMemoTagLink::insertInManagedObjectContext(context());
        link->setSource(memo);
        link->setTarget(code);
        link->setCreationDate(memoLinkDate(seconds));
        return link;
    }

    ModelKitTest::ModelStores stores;
    VKTMemo *memo = nullptr;
};

TEST_F(Memos, CodeLinksKeepTheirCreationOrder)
{
    // Zulu is dated one second before Alpha, so a list sorted by name would come out reversed and
    // fail.
    VKTMemoTagLink *zulu = linkToCode(u"Zulu"_s, 1);
    VKTMemoTagLink *alpha = linkToCode(u"Alpha"_s, 2);
    EXPECT_EQ(memo->sortedLinksToTags(), (QList<VKTLink *> { zulu, alpha }));
    const VKTLink::DirectedLinks directed = memo->sortedDirectedLinksToTags();
    ASSERT_EQ(directed.size(), 2);
    EXPECT_TRUE(directed.at(0)->forwardDirection());
    EXPECT_EQ(directed.at(0)->source(), memo);
    EXPECT_EQ(directed.at(0)->target(), zulu->target());
}

TEST_F(Memos, AnIncomingMemoLinkIsSeenFromTheMemo)
{
    VKTMemo *other = VKTMemo::insertInManagedObjectContext(context());
    auto *link = VKTMemoMemoLink::insertInManagedObjectContext(context());
    // The stored link runs from the other memo to this one. Seen from this memo the ends are
    // swapped: source() is the memo asked, and forwardDirection() is false to tell that the stored
    // link points the other way.
    link->setSource(other);
    link->setTarget(memo);
    const VKTLink::DirectedLinks directed = memo->sortedDirectedLinksFromMemos();
    ASSERT_EQ(directed.size(), 1);
    EXPECT_FALSE(directed.first()->forwardDirection());
    EXPECT_EQ(directed.first()->source(), memo);
    EXPECT_EQ(directed.first()->target(), other);
    // From the other end the same link is an outgoing one, with its stored target.
    EXPECT_EQ(other->sortedDirectedLinksToMemos().first()->target(), memo);
}

TEST_F(Memos, AnUnchangedListIsTheSameObject)
{
    // Reading the list before the link exists also makes sure that an early empty answer is not
    // kept.
    EXPECT_TRUE(memo->sortedDirectedLinksToQuotations().isEmpty()); // never linked: no list
    ModelKitTest::KeyPathRecorder recorder;
    memo->addObserver(&recorder, u"sortedDirectedLinksToQuotations"_s, {}, nullptr);
    auto *link = VKTMemoQuotationLink::insertInManagedObjectContext(context());
    link->setSource(memo);
    link->setTarget(VKTQuotation::insertInManagedObjectContext(context()));
    // Source and target are set one after the other, so the number of notifications is left open.
    EXPECT_FALSE(recorder.paths.isEmpty());
    const VKTLink::DirectedLinks first = memo->sortedDirectedLinksToQuotations();
    ASSERT_EQ(first.size(), 1);
    // Equal data pointers mean the same shared buffer, not just equal contents. Holding the first
    // list keeps its buffer alive, so a rebuilt list could not land on the same address by chance.
    EXPECT_EQ(memo->sortedDirectedLinksToQuotations().constData(), first.constData());
    memo->removeObserver(&recorder, u"sortedDirectedLinksToQuotations"_s, nullptr);
}

class SecondMemoCodeLink : public Memos, public ::testing::WithParamInterface<bool>
{
};

TEST_P(SecondMemoCodeLink, IsADuplicateOnlyWithExtendedValidations)
{
    const bool extended = GetParam();
    VKTModel::setUseExtendedValidations(context(), extended);
    VKTMemoTagLink *first = linkToCode(u"Alpha"_s, 1);
    // With the first link already stored, the next save reports just the second one. The error is
    // then the uniqueness error itself and not a combined one, which the checks of domain and code
    // below rely on.
    ASSERT_TRUE(context()->save());
    auto *second = VKTMemoTagLink::insertInManagedObjectContext(context());
    second->setSource(memo);
    second->setTarget(first->target());
    Platform::Error error;
    EXPECT_EQ(context()->save(&error), !extended);
    if (extended) {
        EXPECT_EQ(error.domain(), VKTModelErrorDomain);
        EXPECT_EQ(error.code(), VKTModelErrorLinkNotUnique);
    }
}

// Bool() yields false and true, named Plain and Extended.
INSTANTIATE_TEST_SUITE_P(Memos, SecondMemoCodeLink, ::testing::Bool(), [](const auto &info) {
    return std::string(info.param ? "Extended" : "Plain");
});

} // namespace
