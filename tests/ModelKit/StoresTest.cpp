// Both stores in the on-disk layout: created, filled with an object of every entity and with
// every link and node kind, saved, re-opened and validated. The cases catch a table that the
// store cannot keep (a relationship whose inverse or ordering does not survive a re-open), a
// layout that puts a store file elsewhere, delete rules that leave owned objects behind, and a
// typed ID of a model class that a predicate does not take for the object's ID.

#include "TestSupport/TavrelTest.h"

#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoTagLink.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTQuotationNode.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagNode.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/VKTResourceManager.h"
#include "ModelStores.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/Expression.h"
#include "Platform/ObjectStore/Predicate.h"

#include <QFileInfo>
#include <QHash>

using namespace Qt::StringLiterals;

namespace {

// Returns the object of T's entity if the store holds exactly one. A failed fetch, no object,
// several objects or an object of another class all give null, so callers assert on the result
// before using it.
template<class T> T *fetchOne(Platform::ManagedObjectContext *context)
{
    const auto found = context->fetch(Platform::FetchRequest(T::entityName()));
    return found && found->size() == 1 ? dynamic_cast<T *>(found->first()) : nullptr;
}

// GoogleTest builds a new fixture for each case, so each one starts with its own pair of stores.
class Stores : public ::testing::Test
{
protected:
    ModelKitTest::ModelStores stores;
};

TEST_F(Stores, EveryEntityIsSavedAndReadBack)
{
    for (VKTManagedObjectContext *context : { stores.project(), stores.library() }) {
        // Switched on before anything is inserted, so that the save below is held to the stricter
        // rules. The relationships and the value set after the loop are there to satisfy them.
        VKTModel::setUseExtendedValidations(context, true);
        QHash<QString, Platform::ManagedObject *> inserted;
        // The entities come from the model itself, so a new one is covered without a change here,
        // unless it has requirements of its own; those must then be met below, as for the group
        // and the comment.
        for (const Platform::EntityDescription *entity : context->model().entities()) {
            // Kept by name for the completion steps. The two models differ, and value() gives null
            // for an entity that the current one lacks, so each step below is skipped where it
            // does not apply.
            inserted.insert(entity->name(), context->insertNewObject(entity->name()));
            ASSERT_TRUE(inserted.value(entity->name()));
        }
        // A group needs its member kind.
        if (Platform::ManagedObject *group = inserted.value(u"EntityGroup"_s))
            group->setValue(u"itemEntityType"_s, 3);
        // A comment belongs to exactly one object.
        if (Platform::ManagedObject *comment = inserted.value(u"Comment"_s))
            comment->setToOne(u"project"_s, inserted.value(u"Project"_s));
        // A query term needs an owner.
        if (Platform::ManagedObject *term = inserted.value(u"QueryTerm"_s))
            term->setToOne(u"owningTag"_s, inserted.value(u"Tag"_s));
        // A medium needs a document.
        if (Platform::ManagedObject *medium = inserted.value(u"Medium"_s))
            inserted.value(u"Document"_s)->setToOne(u"medium"_s, medium);
        Platform::Error error;
        ASSERT_TRUE(context->save(&error)) << error.localizedDescription().toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(stores.projectStorePath()));
    EXPECT_TRUE(QFileInfo::exists(stores.libraryStorePath()));
    // The project is opened from its working copy folder, not from the persistent one.
    EXPECT_TRUE(stores.projectStorePath().contains(u" Working Copy/Project.sqlite"_s));
    // SQLite in write-ahead mode keeps a "-wal" file beside an open database, so its absence shows
    // that the store uses another journal mode.
    EXPECT_FALSE(QFileInfo::exists(stores.projectStorePath() + u"-wal"_s));
    // From here on the counts come from what was written to disk, not from objects still held in
    // memory.
    stores.reopen();
    for (VKTManagedObjectContext *context : { stores.project(), stores.library() }) {
        for (const Platform::EntityDescription *entity : context->model().entities()) {
            const auto count = context->count(Platform::FetchRequest(entity->name()));
            ASSERT_TRUE(count);
            // One object was inserted per entity, so any other number means that rows were lost or
            // counted under a wrong entity.
            EXPECT_EQ(*count, 1) << entity->name().toStdString();
        }
    }
}

TEST_F(Stores, LinksNodesAndOrderSurviveAReopen)
{
    VKTManagedObjectContext *context = stores.project();
    VKTModel::setUseExtendedValidations(context, true);
    auto *document = VKTDocument::insertInManagedObjectContext(context);
    auto *layer = VKTLayer::insertInManagedObjectContext(context);
    auto *quotation = VKTQuotation::insertInManagedObjectContext(context);
    auto *tag = VKTTag::insertInManagedObjectContext(context);
    auto *memo = VKTMemo::insertInManagedObjectContext(context);
    auto *relation = VKTRelation::insertInManagedObjectContext(context);
    auto *network = VKTNetwork::insertInManagedObjectContext(context);
    auto *transcript = VKTDocument::insertInManagedObjectContext(context);
    auto *list = VKTSynchroList::insertInManagedObjectContext(context);
    // The type names the two ends of the memo link made below, a memo and a tag. It is read back
    // as the number 5 after the reopen.
    relation->setRelationTypeValue(VKTRelationTypeMemoTag);
    layer->setDocument(document);
    quotation->setLayer(layer);
    quotation->setNumberValue(4);
    // A link is an object of its own with a source and a target. Only these ends are set here; the
    // lists on the tag, such as linksToQuotations(), are the inverses and are checked after the
    // reopen.
    auto *coding = VKTTagQuotationLink::insertInManagedObjectContext(context);
    coding->setSource(tag);
    coding->setTarget(quotation);
    auto *memoLink = VKTMemoTagLink::insertInManagedObjectContext(context);
    memoLink->setSource(memo);
    memoLink->setTarget(tag);
    memoLink->setRelation(relation);
    auto *node = VKTTagNode::insertInManagedObjectContext(context);
    node->setRepresentedEntity(tag);
    node->setNetwork(network);
    // A negative number, to show that the sign survives storage.
    node->setFrameYValue(-12);
    list->addDocumentsObject(transcript);
    list->addDocumentsObject(document);
    // Copied out now, because the tag belongs to the context that the reopen replaces.
    const QByteArray tagUUID = tag->uuidData();
    Platform::Error error;
    ASSERT_TRUE(context->save(&error)) << error.localizedDescription().toStdString();

    // The context and the objects are fetched anew below; the pointers from before the reopen are
    // not used again.
    stores.reopen();
    context = stores.project();
    VKTTag *readTag = fetchOne<VKTTag>(context);
    ASSERT_TRUE(readTag);
    EXPECT_EQ(readTag->uuidData(), tagUUID);
    // The backup was never set in this test, so the model must have filled it with the same UUID
    // by itself.
    EXPECT_EQ(readTag->uuidDataBackup(), tagUUID);
    ASSERT_EQ(readTag->linksToQuotations().size(), 1);
    VKTQuotation *readQuotation = readTag->linksToQuotations().first()->target();
    ASSERT_TRUE(readQuotation);
    EXPECT_EQ(readQuotation->numberValue(), 4u);
    // Goes up from the quotation to its document and down again, which checks both to-one
    // relationships and the inverse of the second.
    EXPECT_EQ(readQuotation->layer()->document()->layers().size(), 1);
    ASSERT_EQ(readTag->linksFromMemos().size(), 1);
    // Follows the link to its relation, so a link that kept its ends but lost its relation is
    // noticed too.
    EXPECT_EQ(readTag->linksFromMemos().first()->relation()->relationTypeValue(), 5u);
    ASSERT_EQ(readTag->nodes().size(), 1);
    EXPECT_EQ(readTag->nodes().first()->frameYValue(), -12);
    EXPECT_EQ(readTag->nodes().first()->network()->tagNodes().size(), 1);
    VKTSynchroList *readList = fetchOne<VKTSynchroList>(context);
    ASSERT_TRUE(readList);
    ASSERT_EQ(readList->documents().size(), 2);
    // The list was filled from its own side only; the document must still know that it is in it.
    EXPECT_EQ(readList->documents().first()->synchroLists().size(), 1);

    // Deleting the layer takes its quotation with it, and the quotation its coding and node;
    // the code stays.
    auto *quotationNode = VKTQuotationNode::insertInManagedObjectContext(context);
    // The node is inserted in the reopened context, like the quotation it stands for. It has not
    // been saved when the layer is deleted, so the delete rules must reach a pending object as
    // well as stored ones.
    quotationNode->setRepresentedEntity(readQuotation);
    context->deleteObject(readQuotation->layer());
    ASSERT_TRUE(context->save(&error)) << error.localizedDescription().toStdString();
    stores.reopen();
    context = stores.project();
    // Counted after another reopen, so that rows left behind in the file are found even if the
    // context had already dropped the objects.
    EXPECT_EQ(*context->count(Platform::FetchRequest(u"Quotation"_s)), 0);
    EXPECT_EQ(*context->count(Platform::FetchRequest(u"TagQuotationLink"_s)), 0);
    EXPECT_EQ(*context->count(Platform::FetchRequest(u"QuotationNode"_s)), 0);
    // The tag is only the source of the deleted coding and is not owned by it.
    EXPECT_EQ(*context->count(Platform::FetchRequest(u"Tag"_s)), 1);
}

TEST_F(Stores, LibraryRecordsKeepTheirValues)
{
    VKTManagedObjectContext *library = stores.library();
    auto *proxy = VKTProjectProxy::insertInManagedObjectContext(library);
    proxy->setName(u"Interviews"_s);
    proxy->setNumberOfQuotationsValue(123456);
    // Despite its name this value is stored: it must still be true after the reopen.
    proxy->setTransientValue(true);
    auto *handle = VKTContentHandle::insertInManagedObjectContext(library);
    // A handle that nobody has touched already holds a default. The variant is compared as well,
    // since the plain accessor could not tell a stored false from a missing value.
    EXPECT_FALSE(handle->convertedValue());
    EXPECT_EQ(handle->converted(), QVariant(false));
    ASSERT_TRUE(library->save());
    stores.reopen();
    VKTProjectProxy *read = fetchOne<VKTProjectProxy>(stores.library());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name(), u"Interviews"_s);
    EXPECT_EQ(read->numberOfQuotationsValue(), 123456u);
    EXPECT_TRUE(read->transientValue());
    // The class is VKTProjectProxy, but its entity in the library is called Project. Fetches and
    // inserts by name have to use the latter.
    EXPECT_EQ(read->entityName(), u"Project"_s);
}

TEST_F(Stores, DistantPastDateKeepsItsExactSeconds)
{
    // The placeholder date of year 1 follows the platform calendar (Julian before 1582):
    // 0001-01-01 00:00:00 UTC, -63114076800 seconds from 2001-01-01.
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    auto *tag = VKTTag::insertInManagedObjectContext(stores.project());
    // The date is set by its distance in seconds because QDate reckons in the Gregorian calendar
    // for all years. There 0001-01-01 lies 730485 days before 2001-01-01, while the placeholder
    // lies 63114076800 / 86400 = 730487 days before it. QDate(1, 1, 1) would thus be two days off.
    tag->setCreationDate(reference.addSecs(-63114076800));
    ASSERT_TRUE(stores.project()->save());
    stores.reopen();
    VKTTag *read = fetchOne<VKTTag>(stores.project());
    ASSERT_TRUE(read);
    // Compares the distance again and not the calendar fields, so the result does not depend on
    // how a calendar names the day.
    EXPECT_EQ(reference.secsTo(read->creationDate()), -63114076800);
}

} // namespace

// The typed ID of a model class (VKTQuotationID) held in a variant is the object's ID to a
// predicate: "self IN" a list of such variants finds what a QList<ObjectID> finds, and
// "self == <typed ID>" the one object, in memory and in SQL, with and without a pending change
// that makes the context judge the object itself.
TEST_F(Stores, TypedIDVariantsMatchAsObjectIDs)
{
    VKTManagedObjectContext *context = stores.project();
    QVariantList variants;
    QList<Platform::ObjectID> typed;
    // Three quotations, of which the first two go into the lists. The third must not be found, so
    // a predicate that matches everything fails with 3 where 2 is expected.
    for (int i = 0; i < 3; ++i) {
        auto *quotation = VKTQuotation::insertInManagedObjectContext(context);
        quotation->setNumberValue(quint64(i + 1));
        if (i < 2) {
            // fromValue keeps the static type, so the variant holds the typed ID of the class. The
            // next line stores the same ID as a plain ObjectID for comparison.
            variants.append(QVariant::fromValue(quotation->objectID()));
            typed.append(quotation->objectID());
        }
    }
    // The IDs were taken before this first save, so the cases also need them to stay equal through
    // the save and the reopen.
    ASSERT_TRUE(context->save());
    stores.reopen();
    context = stores.project();
    const auto self = Platform::Expression::evaluatedObject();
    // The expected numbers are out of three stored quotations: two for either list and one for the
    // single ID.
    const struct
    {
        const char *name;
        Platform::Predicate predicate;
        qsizetype expected;
    } cases[] = {
        { "list of typed-ID variants",
          Platform::Predicate::comparison(self, Platform::Predicate::Operator::In,
                                          Platform::Expression::constant(QVariant(variants))),
          2 },
        { "list of ObjectIDs",
          Platform::Predicate::comparison(
              self, Platform::Predicate::Operator::In,
              Platform::Expression::constant(QVariant::fromValue(typed))),
          2 },
        { "one typed ID",
          Platform::Predicate::comparison(self, Platform::Predicate::Operator::Equal,
                                          Platform::Expression::constant(variants.first())),
          1 },
    };
    // The saved pass has to come first. The changes made for the pending pass are never saved or
    // undone, so in the other order both passes would run over changed objects.
    for (const bool pending : { false, true }) {
        if (pending) {
            // No predicate looks at the number; setting it only gives the objects a pending
            // change. The static_cast holds because the fetch asks for this entity alone.
            const auto all = context->fetch(Platform::FetchRequest(VKTQuotation::entityName()));
            ASSERT_TRUE(all);
            for (Platform::ManagedObject *quotation : *all)
                static_cast<VKTQuotation *>(quotation)->setNumberValue(9);
        }
        for (const auto &testCase : cases) {
            // Both ways of evaluation are forced in turn, so neither can hide behind the other.
            // With three predicates and two passes that makes twelve fetches.
            for (const auto evaluation : { Platform::FetchRequest::Evaluation::InMemory,
                                           Platform::FetchRequest::Evaluation::SQLOnly }) {
                // The checks below are the same for all twelve combinations, so this text is what
                // tells which one failed.
                SCOPED_TRACE(testing::Message()
                             << testCase.name << (pending ? ", pending" : ", saved")
                             << (evaluation == Platform::FetchRequest::Evaluation::InMemory
                                     ? ", in memory"
                                     : ", in SQL"));
                Platform::FetchRequest request(VKTQuotation::entityName(), testCase.predicate);
                request.evaluation = evaluation;
                Platform::Error error;
                const auto found = context->fetchObjectIDs(request, &error);
                // Prints the error if the fetch fails, for instance because a predicate cannot be
                // put into SQL, and ends the test before the missing result is read.
                ASSERT_TRUE(found) << error.debugDescription().toStdString();
                EXPECT_EQ(found->size(), testCase.expected);
            }
        }
    }
}
