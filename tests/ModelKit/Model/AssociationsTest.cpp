// Directed links as observed objects: their ends follow the link's and are announced when the
// link's ends or relation change (never for themselves), and a link that was freed is fetched
// again by its ID.

#include "TestSupport/TavrelTest.h"

#include "../KeyPathRecorder.h"
#include "../ModelStores.h"
#include "ModelKit/Model/VKTDirectedLink.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"

using namespace Qt::StringLiterals;

namespace {

// Each test starts from one coding that joins tags[0] to quotations[0]; quotations[1] stays
// unlinked until a test moves the coding to it. A directed link is a view of that coding from one
// of its ends. One test edits the coding and watches the view through a KeyPathRecorder, the other
// resets the context and reads the ends back through the view.
class Associations : public ::testing::Test
{
protected:
    Associations()
    {
        for (int i = 0; i < 2; ++i) {
            tags[i] = VKTTag::insertInManagedObjectContext(context());
            quotations[i] = VKTQuotation::insertInManagedObjectContext(context());
        }
        coding = VKTTagQuotationLink::insertInManagedObjectContext(context());
        coding->setSource(tags[0]);
        coding->setTarget(quotations[0]);
    }

    VKTManagedObjectContext *context() const { return stores.project(); }

    ModelKitTest::ModelStores stores;
    // Borrowed from the context: its reset() frees these objects, so a test that resets must first
    // copy what it still needs.
    VKTTag *tags[2] = {};
    VKTQuotation *quotations[2] = {};
    VKTTagQuotationLink *coding = nullptr;
};

TEST_F(Associations, DirectedLinksAnnounceTheirEndsWhenTheLinkChanges)
{
    // The quotation is the coding's target, so the view from it runs backwards: its source is
    // quotations[0] and its target is tags[0].
    const auto fromQuotation = coding->directedLinkForSource(quotations[0]);
    ASSERT_FALSE(fromQuotation->forwardDirection());
    ModelKitTest::KeyPathRecorder recorder;
    for (const QString &key : { u"source"_s, u"target"_s, u"relation"_s })
        fromQuotation->addObserver(&recorder, key, {}, nullptr);

    coding->setTarget(quotations[1]); // the directed link's source
    EXPECT_EQ(fromQuotation->source(), quotations[1]);
    EXPECT_EQ(fromQuotation->valueForKey(u"source"_s), Platform::objectVariant(quotations[1]));
    EXPECT_TRUE(recorder.paths.contains(u"source"_s));
    // Moving one end announces both, although the view's target is still tags[0].
    EXPECT_TRUE(recorder.paths.contains(u"target"_s));
    EXPECT_FALSE(recorder.paths.contains(u"relation"_s));

    // Emptied so that the exact comparison below sees only what the relation sets off.
    recorder.paths.clear();
    VKTRelation *relation = VKTRelation::insertInManagedObjectContext(context());
    coding->setRelation(relation);
    EXPECT_EQ(recorder.paths, QStringList { u"relation"_s });
    EXPECT_EQ(fromQuotation->relation(), relation);
    EXPECT_EQ(fromQuotation->valueForKey(u"linkType"_s).toULongLong(), VKTLinkTypeTagQuotation);

    // The recorder is a local destroyed before the directed link, so it must be unregistered here.
    for (const QString &key : { u"source"_s, u"target"_s, u"relation"_s })
        fromQuotation->removeObserver(&recorder, key, nullptr);
}

TEST_F(Associations, AFreedLinkIsFetchedAgainWithItsEnds)
{
    // Without this save the reset would discard the coding and leave nothing to fetch.
    ASSERT_TRUE(context()->save());
    const auto fromCode = coding->directedLinkForSource(tags[0]);
    // The IDs are read while the objects still exist; after the reset only the IDs can be
    // compared.
    const Platform::ObjectID codeID = tags[0]->objectID();
    const Platform::ObjectID quotationID = quotations[0]->objectID();
    EXPECT_TRUE(fromCode->description().startsWith(u"<VKTDirectedLink: 0x"_s));
    context()->reset(); // frees every object
    ASSERT_TRUE(fromCode->link());
    ASSERT_TRUE(fromCode->source());
    EXPECT_EQ(fromCode->source()->objectID(), codeID);
    EXPECT_EQ(fromCode->target()->objectID(), quotationID);
    EXPECT_EQ(fromCode->linkType(), VKTLinkTypeTagQuotation);
}

} // namespace
