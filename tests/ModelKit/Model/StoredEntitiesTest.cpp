// The generated layer of the stored entities. The cases are where generated code could go
// wrong without failing to compile: key names that differ from the property (the comment's
// "tagMemoLink"), scalar keys that must notify exactly once through their attribute, the read
// widths (16-bit type, signed 32-bit frames, unsigned 32-bit z-index, document and quotation
// numbers in 64 bits), ordered to-many changes
// announced with their kind and index, the class each entity's objects get, and the factory's
// parameter check.

#include "TestSupport/TavrelTest.h"

#include "../KeyPathRecorder.h"
#include "../ModelStores.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTDeletedEntity.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTDocumentNode.h"
#include "ModelKit/Model/VKTMemoMemoLink.h"
#include "ModelKit/Model/VKTMemoQuotationLink.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/KeyValueObserver.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/ObjectStoreErrors.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace {

using Recorder = ModelKitTest::KeyPathRecorder;

// The fixture adds no objects of its own, so each case inserts just what it needs.
class StoredEntities : public ::testing::Test
{
protected:
    ModelKitTest::ModelStores stores;
    // Asked anew on each call, so that after a reopen the tests work with the fresh context.
    VKTManagedObjectContext *context() const { return stores.project(); }
};

TEST(KeyNames, AnswerTheirOwnNames)
{
    EXPECT_EQ(VKTNetworkAttributes::adHoc(), u"adHoc"_s);
    EXPECT_EQ(VKTCommentRelationships::tagMemoLink(), u"tagMemoLink"_s);
    // A key name that followed a different spelling would still compile and fail only when the key
    // is looked up, so the text itself is compared.
    EXPECT_EQ(VKTDeletedEntityUserInfo::additionalHeaderFileName(), u"VKTModelTypes"_s);
    EXPECT_EQ(VKTTagQuotationLinkRelationships::source(), u"source"_s);
    // Compared as lists, so the order counts as well: the keys are expected alphabetically.
    EXPECT_EQ(VKTDocumentNodeAttributes::allKeys(),
              (QStringList { u"frameHeight"_s, u"frameWidth"_s, u"frameX"_s, u"frameY"_s,
                             u"positionedManually"_s, u"resizedManually"_s, u"showsComment"_s,
                             u"showsPreview"_s, u"zIndex"_s }));
    EXPECT_EQ(VKTDocumentNodeRelationships::allKeys(),
              (QStringList { u"color"_s, u"network"_s, u"representedEntity"_s }));
    // The four link classes below connect different kinds of objects, but they must all answer
    // these same eight relationships.
    const QStringList linkKeys { u"color"_s, u"comments"_s, u"creatingUser"_s, u"modifyingUser"_s,
                                 u"owner"_s, u"relation"_s, u"source"_s,       u"target"_s };
    EXPECT_EQ(VKTTagTagLinkRelationships::allKeys(), linkKeys);
    EXPECT_EQ(VKTTagQuotationLinkRelationships::allKeys(), linkKeys);
    EXPECT_EQ(VKTMemoQuotationLinkRelationships::allKeys(), linkKeys);
    EXPECT_EQ(VKTMemoMemoLinkRelationships::allKeys(), linkKeys);
}

TEST_F(StoredEntities, EveryEntityGetsItsOwnClass)
{
    // The entities come from the model itself, so one added later is covered without touching this
    // test. Its class must then be named "VKT" plus the entity name, as VKTNetwork is for Network.
    for (const Platform::EntityDescription *entity : context()->model().entities()) {
        Platform::ManagedObject *object = context()->insertNewObject(entity->name());
        ASSERT_TRUE(object) << entity->name().toStdString();
        EXPECT_EQ(object->objectClass().name(), u"VKT"_s + entity->name())
            << entity->name().toStdString();
    }
}

// The scalar setter writes the attribute "dirty", and "dirtyValue" is announced because it depends
// on that attribute. If the scalar key also announced itself, one change would reach the observer
// twice.
TEST_F(StoredEntities, ScalarKeyNotifiesOnceThroughItsAttribute)
{
    VKTNetwork *network = VKTNetwork::insertInManagedObjectContext(context());
    Recorder recorder;
    network->addObserver(&recorder, u"dirtyValue"_s, Platform::KeyValueObservingOptionNew, nullptr);
    network->setDirtyValue(true);
    EXPECT_EQ(recorder.paths, QStringList { u"dirtyValue"_s });
    network->setDirty(false);
    // Writing the attribute directly must reach an observer of the scalar key too, once more and
    // no more than that.
    EXPECT_EQ(recorder.paths.size(), 2);
    // Automatic notification is off for the scalar key and on for the attribute, which is what
    // keeps the count at one for each change.
    EXPECT_FALSE(network->automaticallyNotifiesObserversForKey(u"dirtyValue"_s));
    EXPECT_TRUE(network->automaticallyNotifiesObserversForKey(u"dirty"_s));
    network->removeObserver(&recorder, u"dirtyValue"_s);
    EXPECT_FALSE(network->dirtyValue());
}

TEST_F(StoredEntities, ReadWidths)
{
    VKTComment *comment = VKTComment::insertInManagedObjectContext(context());
    comment->setTypeValue(3);
    EXPECT_EQ(comment->type().toLongLong(), 3);
    EXPECT_EQ(comment->typeValue(), 3u);

    VKTDocumentNode *node = VKTDocumentNode::insertInManagedObjectContext(context());
    // A number that was never set reads as 0, as the document number does below.
    EXPECT_EQ(node->zIndexValue(), 0u);
    // Frames may lie left of or above the origin, so a negative value has to keep its sign.
    node->setFrameXValue(-250);
    EXPECT_EQ(node->frameXValue(), -250);
    node->setZIndexValue(7);
    // The primitive accessor must see the value written through the ordinary setter.
    EXPECT_EQ(node->primitiveZIndexValue(), 7u);

    VKTDocument *document = VKTDocument::insertInManagedObjectContext(context());
    EXPECT_EQ(document->numberValue(), 0u);
    document->setLatitudeValue(48.5);
    EXPECT_DOUBLE_EQ(document->latitudeValue(), 48.5);
}

// The z-index is read as unsigned 32 bits: the top of that range survives a save and a new
// opening exactly, one above it is refused by the save instead of being cut to fit.
TEST_F(StoredEntities, UnsignedZIndexRoundTripsAndTooLargeIsRefused)
{
    VKTDocumentNode *node = VKTDocumentNode::insertInManagedObjectContext(context());
    // This is 2^32 - 1. Read as a signed 32-bit number it would come back as -1.
    node->setZIndexValue(4294967295u);
    Platform::Error error;
    ASSERT_TRUE(context()->save(&error)) << error.debugDescription().toStdString();
    // The ID is carried across the reopen because the node itself belongs to the old context.
    const Platform::ObjectID id = node->objectID();
    stores.reopen();
    // The cast gives null both for an object that is not found and for one of the wrong class, so
    // a single assertion covers the two.
    auto *reread = dynamic_cast<VKTDocumentNode *>(context()->existingObjectWithID(id, &error));
    ASSERT_TRUE(reread) << error.debugDescription().toStdString();
    EXPECT_EQ(reread->zIndexValue(), 4294967295u);

    // One past the range. The setter takes it and only the save refuses it; cut to 32 bits it
    // would silently become 0.
    reread->setZIndexValue(4294967296u);
    EXPECT_FALSE(context()->save(&error));
    // A save may report one validation error directly or several wrapped in one, so the error is
    // unwrapped before its code is compared.
    const Platform::Error &first = error.code() == Platform::ValidationMultipleErrorsError
        ? error.detailedErrors().first()
        : error;
    EXPECT_EQ(first.code(), Platform::ValidationNumberTooLargeError)
        << error.debugDescription().toStdString();
    // Drops the refused value, after which the node must show the last saved one again.
    context()->rollback();
    EXPECT_EQ(reread->zIndexValue(), 4294967295u);
}

// Document and quotation numbers are read in 64 bits: each value, at and past the 32-bit bounds
// up to the largest the number holds, reads back as set, before the save and in a fresh context.
TEST_F(StoredEntities, NumbersReadBackWholeAfterASave)
{
    // The values sit where a narrower read would go wrong: 2147483648 turns negative in signed 32
    // bits, 2^32 and 2^40 become 0 when cut to 32 bits, and the largest unsigned 64-bit number
    // reads as -1 if taken as signed.
    const struct
    {
        const char *what;
        quint64 number;
    } rows[] = {
        { "zero", 0 },
        { "one", 1 },
        { "the largest signed 32-bit", 2147483647ull },
        { "one past it", 2147483648ull },
        { "2^32", 4294967296ull },
        { "2^40", 1099511627776ull },
        { "the largest unsigned 64-bit", std::numeric_limits<quint64>::max() },
    };
    // Filled in the order of the rows, since the second loop finds the expected number for a pair
    // of IDs by its index.
    QList<std::pair<Platform::ObjectID, Platform::ObjectID>> ids;
    for (const auto &row : rows) {
        VKTDocument *document = VKTDocument::insertInManagedObjectContext(context());
        VKTQuotation *quotation = VKTQuotation::insertInManagedObjectContext(context());
        document->setNumberValue(row.number);
        quotation->setNumberValue(row.number);
        EXPECT_EQ(document->numberValue(), row.number) << row.what;
        EXPECT_EQ(quotation->numberValue(), row.number) << row.what;
        ids.append({ document->objectID(), quotation->objectID() });
    }
    Platform::Error error;
    ASSERT_TRUE(context()->save(&error)) << error.debugDescription().toStdString();
    stores.reopen();
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const auto &row = rows[i];
        auto *document
            = dynamic_cast<VKTDocument *>(context()->existingObjectWithID(ids[i].first, &error));
        auto *quotation
            = dynamic_cast<VKTQuotation *>(context()->existingObjectWithID(ids[i].second, &error));
        ASSERT_TRUE(document && quotation) << row.what;
        EXPECT_EQ(document->numberValue(), row.number) << row.what;
        EXPECT_EQ(quotation->numberValue(), row.number) << row.what;
        // Read past the ordinary accessor as well, so both ways into the stored number are checked
        // after the reopen.
        EXPECT_EQ(quotation->primitiveNumberValue(), row.number) << row.what;
    }
}

// An observer has to learn what kind of change happened and where. An ordered change announced
// only as a new value for the whole list would fail here.
TEST_F(StoredEntities, OrderedInsertionAndReplacementAreAnnouncedAsSuch)
{
    VKTSynchroList *list = VKTSynchroList::insertInManagedObjectContext(context());
    VKTSynchroListEntry *first = VKTSynchroListEntry::insertInManagedObjectContext(context());
    VKTSynchroListEntry *second = VKTSynchroListEntry::insertInManagedObjectContext(context());
    Recorder recorder;
    list->addObserver(&recorder, u"entries"_s, Platform::KeyValueObservingOptionNew, nullptr);
    list->insertObjectInEntriesAtIndex(first, 0);
    ASSERT_EQ(recorder.changes.size(), 1);
    EXPECT_EQ(recorder.changes.at(0).kind(), Platform::KeyValueChange::Insertion);
    EXPECT_EQ(recorder.changes.at(0).indexes(), Platform::IndexSet(0));
    EXPECT_EQ(list->entries(), QList<VKTSynchroListEntry *> { first });
    EXPECT_EQ(first->synchroList(), list); // the inverse follows

    list->replaceObjectInEntriesAtIndex(0, second);
    ASSERT_EQ(recorder.changes.size(), 2);
    EXPECT_EQ(recorder.changes.at(1).kind(), Platform::KeyValueChange::Replacement);
    EXPECT_EQ(list->entries(), QList<VKTSynchroListEntry *> { second });
    // Replacing an entry has to release the old one and attach the new one, so both inverses are
    // checked.
    EXPECT_EQ(first->synchroList(), nullptr);
    EXPECT_EQ(second->synchroList(), list);

    // Inserting at 0 puts the first entry before the second, so the list holds two and the indexes
    // 0 and 1 remove them both.
    list->insertEntriesAtIndexes({ first }, Platform::IndexSet(0));
    list->removeEntriesAtIndexes(Platform::IndexSet { 0, 1 });
    EXPECT_TRUE(list->entries().isEmpty());
    // Only the last change is looked at, because the insertion just before it was recorded as
    // well.
    EXPECT_EQ(recorder.changes.last().kind(), Platform::KeyValueChange::Removal);
    list->removeObserver(&recorder, u"entries"_s);
}

TEST_F(StoredEntities, FactoriesCheckTheirContext)
{
    // Caught by hand instead of with EXPECT_THROW so that the reason can be compared. The failure
    // after the call is needed because a call that does not throw would otherwise pass unnoticed.
    try {
        VKTNetwork::insertInManagedObjectContext(nullptr);
        ADD_FAILURE() << "a null context must fail";
    } catch (const Platform::InternalInconsistency &failure) {
        EXPECT_EQ(failure.reason(), u"Invalid parameter not satisfying: moc_"_s);
    }
    EXPECT_THROW(VKTNetwork::entityInManagedObjectContext(nullptr),
                 Platform::InternalInconsistency);
    // With a valid context the description carries the entity name, "Network", without the class
    // prefix.
    EXPECT_EQ(VKTNetwork::entityInManagedObjectContext(context())->name(), u"Network"_s);
    EXPECT_EQ(VKTTagQuotationLink::insertInManagedObjectContext(context())->linkType(), 3u);
}

} // namespace
