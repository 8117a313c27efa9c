// The task names of the link, group and merge runs, one row per run. Every progress task an
// action begins is ended on each way out: a table of runs that fail,
// are cancelled or change nothing (what they work on gone before the run, cancelled before it
// starts, refused), each performed under a monitor that counts the tasks begun and ended and the
// ends that found no task open, and notes the progress text of each. And a store that lost its
// project row (damaged, or deleted by another context) makes every action that needs the project
// fail with the lookup error instead of stopping the program.

#include "EditingActions/VKTActionQuestion.h"
#include "EditingActions/VKTChangeDocumentNameAction.h"
#include "EditingActions/VKTChangeNetworkNodesAction.h"
#include "EditingActions/VKTChangeRelationAction.h"
#include "EditingActions/VKTChangeShowNodeCommentAction.h"
#include "EditingActions/VKTChangeTagNameAction.h"
#include "EditingActions/VKTChangeTagQueryAction.h"
#include "EditingActions/VKTCreateDocumentsAction.h"
#include "EditingActions/VKTCreateDocumentsFromMemosAction.h"
#include "EditingActions/VKTCreateGeoDocumentAction.h"
#include "EditingActions/VKTCreateGroupAndAddEntitiesAction.h"
#include "EditingActions/VKTCreateMemoAction.h"
#include "EditingActions/VKTCreateNetworkAction.h"
#include "EditingActions/VKTCreateNetworkNodesAction.h"
#include "EditingActions/VKTCreateQuotationsAction.h"
#include "EditingActions/VKTCreateRelationAction.h"
#include "EditingActions/VKTCreateSmartTagAction.h"
#include "EditingActions/VKTCreateSynchroListEntryAction.h"
#include "EditingActions/VKTCreateTagsAction.h"
#include "EditingActions/VKTCreateTextDocumentAction.h"
#include "EditingActions/VKTCreateUserAction.h"
#include "EditingActions/VKTDeleteDocumentsAction.h"
#include "EditingActions/VKTDeleteEntitiesAction.h"
#include "EditingActions/VKTDeleteGroupsAction.h"
#include "EditingActions/VKTDeleteRelationsAction.h"
#include "EditingActions/VKTDeleteSynchroListEntriesAction.h"
#include "EditingActions/VKTDeleteSynchroListsAction.h"
#include "EditingActions/VKTDeleteUsersAction.h"
#include "EditingActions/VKTDuplicateDocumentsAction.h"
#include "EditingActions/VKTDuplicateMemosAction.h"
#include "EditingActions/VKTDuplicateNetworksAction.h"
#include "EditingActions/VKTDuplicateTagsAction.h"
#include "EditingActions/VKTExportDocumentsAction.h"
#include "EditingActions/VKTFlipLinksAction.h"
#include "EditingActions/VKTGroupNodesAction.h"
#include "EditingActions/VKTLinkTagsToQuotationsAction.h"
#include "EditingActions/VKTMakeNumbersUniqueAction.h"
#include "EditingActions/VKTMergeDuplicateTagToQuotationLinksAction.h"
#include "EditingActions/VKTMergeUsersAction.h"
#include "EditingActions/VKTSnapshotSmartGroupsAction.h"
#include "EditingActions/VKTSnapshotSmartTagsAction.h"
#include "EditingActions/VKTUnlinkMemosFromTagsAction.h"
#include "EditingActions/VKTUnlinkTagsFromQuotationsAction.h"
#include "EditingActions/VKTUnlinkTagsFromTagsAction.h"

#include "../Library/ContentActionFixture.h"
#include "TestSupport/TestEnvironment.h"

#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoTagLink.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTNode.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Positions/VKTTextLocator.h"
#include "Presentation/VKTNodeLayoutAttributes.h"
#include "Query/VKTQueryTerm+VKTEphemeral.h"

#include <QFile>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

class CountingMonitor : public VKTProgressMonitor
{
public:
    void beginTask(quint64 units) override
    {
        {
            const std::lock_guard lock(m_mutex);
            ++begun;
            ++open;
        }
        VKTProgressMonitor::beginTask(units);
    }
    void endTask() override
    {
        {
            const std::lock_guard lock(m_mutex);
            names.append(taskName());
            ++ended;
            if (open == 0)
                ++endsWithoutTask;
            else
                --open;
        }
        VKTProgressMonitor::endTask();
    }

    int begun = 0;
    int ended = 0;
    int open = 0;
    int endsWithoutTask = 0;
    // The task name at each end, in order.
    QStringList names;

private:
    std::mutex m_mutex;
};

// What the runs work on, all saved: a network with a node of a smart code, two codes, the smart
// code, a smart code group, a text document with a transcript and its timestamp, a geographic
// document, a memo, a free relation, a second user, a folder to export into.
struct Scene
{
    Platform::ManagedObjectContext *context = nullptr;
    VKTProject *project = nullptr;
    VKTUser *user = nullptr;
    VKTNetwork *network = nullptr;
    VKTTag *anger = nullptr;
    VKTTag *joy = nullptr;
    VKTDocument *text = nullptr;
    VKTDocument *geo = nullptr;
    VKTNode *node = nullptr;
    VKTTag *smart = nullptr;
    VKTEntityGroup *smartGroup = nullptr;
    VKTSynchroList *transcript = nullptr;
    VKTSynchroListEntry *timestamp = nullptr;
    VKTMemo *memo = nullptr;
    VKTRelation *relation = nullptr;
    VKTUser *guest = nullptr;
    QUrl folder;
    QUrl textFile;

    // \a object deleted and the deletion saved: gone before the run.
    void gone(Platform::ManagedObject *object) const
    {
        context->deleteObject(object);
        context->save();
    }
};

struct TaskCase
{
    const char *name;
    VKTActionPtr (*make)(const Scene &scene);
    VKTActionResult::Type expected;
    bool cancelled = false;
    // The progress text the run shows; none: not looked at.
    const char16_t *taskName = nullptr;
};

class ProgressTasks : public LibraryTest::ContentActionFixture,
                      public ::testing::WithParamInterface<TaskCase>
{
protected:
    void SetUp() override
    {
        LibraryTest::ContentActionFixture::SetUp();
        ASSERT_TRUE(folder.isValid());
        scene.context = stores.project();
        scene.project = project;
        scene.user = user;
        scene.network = VKTNetwork::insertInManagedObjectContext(stores.project());
        scene.network->setName(u"Sketch"_s);
        scene.network->setProject(project);
        scene.anger = VKTTag::insertInManagedObjectContext(stores.project());
        scene.anger->setName(u"Anger"_s);
        scene.anger->setProject(project);
        scene.joy = VKTTag::insertInManagedObjectContext(stores.project());
        scene.joy->setName(u"Joy"_s);
        scene.joy->setProject(project);
        scene.text = textDocument(u"<html><body><p id=\"1\">Hello</p></body></html>"_s);
        scene.geo = VKTDocument::insertInManagedObjectContext(stores.project());
        scene.geo->setName(u"Map"_s);
        scene.geo->setNumberValue(9);
        scene.geo->setRendererType(VKTRendererTypeGeo);
        scene.geo->setProject(project);
        Platform::ManagedObjectContext *c = stores.project();
        scene.smart = VKTTag::insertInManagedObjectContext(c);
        scene.smart->setName(u"Trust"_s);
        scene.smart->setProject(project);
        scene.smart->setQueryTerm(VKTQueryTerm::emptyTermInManagedObjectContext(c));
        scene.node = dynamic_cast<VKTNode *>(c->insertNewObject(u"TagNode"_s));
        ASSERT_TRUE(scene.node);
        scene.node->setToOne(u"network"_s, scene.network);
        scene.node->setToOne(u"representedEntity"_s, scene.smart);
        scene.smartGroup = VKTEntityGroup::insertInManagedObjectContext(c);
        scene.smartGroup->setItemEntityTypeValue(VKTEntityTypeTag);
        scene.smartGroup->setName(u"Feelings"_s);
        scene.smartGroup->setProject(project);
        scene.smartGroup->setQueryTerm(VKTQueryTerm::emptyTermInManagedObjectContext(c));
        scene.transcript = VKTSynchroList::insertInManagedObjectContext(c);
        scene.transcript->setProject(project);
        // Text on both sides keeps the timestamps to text locators.
        scene.transcript->setDocuments(
            { scene.text, textDocument(u"<html><body><p id=\"1\">Notes</p></body></html>"_s) });
        scene.timestamp = VKTSynchroListEntry::insertInManagedObjectContext(c);
        scene.timestamp->setLocator1Object(
            VKTTextLocator::locatorWithNaturalRange(VKTNaturalRangeMake(0, 1)).get());
        scene.timestamp->setLocator2Object(
            VKTTextLocator::locatorWithNaturalRange(VKTNaturalRangeMake(0, 1)).get());
        scene.transcript->setEntries({ scene.timestamp });
        scene.memo = VKTMemo::insertInManagedObjectContext(c);
        scene.memo->setName(u"Minutes"_s);
        scene.memo->setProject(project);
        scene.memo->setContentHandle(handleFor(
            QByteArrayLiteral("<html><head></head><body><p id=\"1\">Agenda</p></body></html>"),
            u"com.tavrel.qhtml2"_s));
        ASSERT_TRUE(VKTRelation::createDefaultRelationsForManagedObjectContext(c));
        scene.relation = VKTRelation::insertInManagedObjectContext(c);
        scene.relation->setName(u"echoes"_s);
        scene.relation->setRelationTypeValue(VKTRelationTypeTagTag);
        scene.relation->setProject(project);
        scene.guest = VKTUser::insertInManagedObjectContext(c);
        scene.guest->setName(u"Guest"_s);
        scene.guest->setProject(project);
        scene.folder = QUrl::fromLocalFile(folder.path());
        {
            QFile notes(folder.filePath(u"notes.txt"_s));
            ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
            notes.write("Hello");
        }
        scene.textFile = QUrl::fromLocalFile(folder.filePath(u"notes.txt"_s));
        Platform::Error error;
        ASSERT_TRUE(stores.library()->save(&error)) << error.debugDescription().toStdString();
        ASSERT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();
    }

    // \a action performed and finished under \a monitor, on a thread of its own as the
    // pipeline's background queue runs it.
    VKTActionResultPtr run(const VKTActionPtr &action, CountingMonitor &monitor)
    {
        VKTActionContext context;
        VKTActionResultPtr result;
        std::thread([&] {
            result = LibraryTest::performAction(stores, action, context, monitor);
        }).join();
        context.finishSuccessfully(result->hasCompleted());
        return result;
    }

    QTemporaryDir folder;
    Scene scene;
};

TEST_P(ProgressTasks, EndEveryTaskTheyBegin)
{
    const TaskCase &row = GetParam();
    const VKTActionPtr action = row.make(scene);
    ASSERT_TRUE(action);
    CountingMonitor monitor;
    monitor.setCancelled(row.cancelled);
    const Platform::CapturingDiagnosticsSink sink;
    const VKTActionResultPtr result = run(action, monitor);

    EXPECT_EQ(int(result->type()), int(row.expected)) << result->description().toStdString();
    EXPECT_GT(monitor.begun, 0) << "the run stops before its task begins";
    EXPECT_EQ(monitor.ended, monitor.begun);
    EXPECT_EQ(monitor.open, 0);
    EXPECT_EQ(monitor.endsWithoutTask, 0);
    // No task is advanced past its units.
    for (const auto &event : sink.events())
        EXPECT_FALSE(event.properties.value(u"AssertMessage"_s)
                         .toString()
                         .contains(u"More progress than task has units"_s))
            << event.properties.value(u"AssertMessage"_s).toString().toStdString();
    if (row.taskName) {
        EXPECT_TRUE(monitor.names.contains(QString::fromUtf16(row.taskName)))
            << monitor.names.join(u" | "_s).toStdString();
    }
}

const TaskCase taskCases[] = {
    { "NodesForANetworkGoneBeforeTheRun",
      [](const Scene &s) -> VKTActionPtr {
          const auto action = std::make_shared<VKTCreateNetworkNodesAction>(
              s.network, QList<VKTEntity *> { s.anger }, QPointF());
          s.gone(s.network);
          return action;
      },
      VKTActionResult::Failure, false, u"Creating node(s)…" },
    { "NodesForAnEntityGoneAfterTheFirstNode",
      [](const Scene &s) -> VKTActionPtr {
          const auto action = std::make_shared<VKTCreateNetworkNodesAction>(
              s.network, QList<VKTEntity *> { s.anger, s.joy }, QPointF());
          s.gone(s.joy);
          return action;
      },
      VKTActionResult::Failure },
    { "NodesCancelled",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTCreateNetworkNodesAction>(
              s.network, QList<VKTEntity *> { s.anger, s.joy }, QPointF());
      },
      VKTActionResult::Cancelled, true, u"Creating node(s)…" },
    { "NodesForAnEntityANetworkCannotShow",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTCreateNetworkNodesAction>(
              s.network, QList<VKTEntity *> { s.user }, QPointF());
      },
      VKTActionResult::Unchanged },
    { "NetworkOfAnEntityGoneBeforeTheRun",
      [](const Scene &s) -> VKTActionPtr {
          const auto action = std::make_shared<VKTCreateNetworkAction>(
              s.project, std::nullopt, true, QList<VKTEntity *> { s.anger, s.joy }, true);
          s.gone(s.joy);
          return action;
      },
      VKTActionResult::Failure, false, u"Creating network…" },
    { "DuplicatedNetworkGoneBeforeTheRun",
      [](const Scene &s) -> VKTActionPtr {
          const auto action = std::make_shared<VKTDuplicateNetworksAction>(QList { s.network });
          s.gone(s.network);
          return action;
      },
      VKTActionResult::Unchanged },
    { "NetworkCancelled",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTCreateNetworkAction>(s.project, std::nullopt, true,
                                                          QList<VKTEntity *> { s.anger }, true);
      },
      VKTActionResult::Cancelled, true, u"Creating network…" },
    { "DuplicatedNetworksCancelled",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTDuplicateNetworksAction>(QList { s.network });
      },
      VKTActionResult::Cancelled, true, u"Duplicating network(s)…" },
    { "CodesCancelled",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTCreateTagsAction>(s.project, QStringList { u"Fear"_s });
      },
      VKTActionResult::Cancelled, true, u"Creating code(s)…" },
    { "ImportOfAMissingFile",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTCreateDocumentsAction>(
              s.project, QList { QUrl::fromLocalFile(s.folder.toLocalFile() + u"/missing.txt"_s) },
              false);
      },
      VKTActionResult::Failure, false, u"Importing document(s)…" },
    { "GeoDocumentCancelled",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTCreateGeoDocumentAction>(s.project);
      },
      VKTActionResult::Cancelled, true, u"Creating Geo Document…" },
    { "MapSnapshotWithoutAnImage",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTCreateMapSnapshotDocumentAction>(
              s.geo, VKTMapSnapshotSource { QImage(), 0, 0, u"Vienna"_s });
      },
      VKTActionResult::Failure, false, u"Creating snapshot document…" },
    { "ExportOfATextWithoutAConverter",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTExportDocumentsAction>(QList { s.text }, s.folder);
      },
      VKTActionResult::Failure, false, u"Export document(s)…" },
    { "DuplicatedDocumentsCancelled",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTDuplicateDocumentsAction>(QList { s.text, s.geo });
      },
      VKTActionResult::Cancelled, true, u"Duplicating document(s)…" },
    { "DeletedDocumentGoneBeforeTheRun",
      [](const Scene &s) -> VKTActionPtr {
          const auto action = std::make_shared<VKTDeleteDocumentsAction>(QList { s.text });
          s.gone(s.text);
          return action;
      },
      VKTActionResult::Unchanged },
    { "DeletedDocumentsCancelled",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTDeleteDocumentsAction>(QList { s.text, s.geo });
      },
      VKTActionResult::Cancelled, true, u"Deleting document(s)…" },
    { "NumbersCancelled",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTMakeNumbersUniqueAction>(s.project);
      },
      VKTActionResult::Cancelled, true, u"Re-numbering Entities…" },
    { "DocumentRenameCancelled",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTChangeDocumentNameAction>(QList { s.text }, u"Letter"_s);
      },
      VKTActionResult::Cancelled, true, u"changing document(s)…" },
    { "CodeRenameCancelled",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTChangeTagNameAction>(s.anger, u"Rage"_s);
      },
      VKTActionResult::Cancelled, true, u"Renaming code…" },
    { "QuotationsCancelled",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTCreateQuotationsAction>(
              s.text->layers().first(),
              QList<VKTLocatorPtr> {
                  VKTTextLocator::locatorWithNaturalRange(VKTNaturalRangeMake(0, 3)) });
      },
      VKTActionResult::Cancelled, true, u"Creating quotations…" },
    // A named empty network (as an import makes one): no unit for entities it was not given.
    { "EmptyNamedNetwork",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTCreateNetworkAction>(s.project, u"Model"_s, false);
      },
      VKTActionResult::Success, false, u"Creating network…" },
    { "ImportOfAFile",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTCreateDocumentsAction>(s.project, QList { s.textFile }, false);
      },
      VKTActionResult::Success, false, u"Adding document \"notes.txt\"" },
    { "DocumentsFromMemosCancelled",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTCreateDocumentsFromMemosAction>(QList { s.memo });
      },
      VKTActionResult::Cancelled, true, u"Creating document(s)…" },
    { "TranscriptDeletesCancelled",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTDeleteSynchroListsAction>(QList { s.transcript });
      },
      VKTActionResult::Cancelled, true, u"Deleting transcript(s)…" },
    { "NodeLayoutsCancelled",
      [](const Scene &s) -> VKTActionPtr {
          VKTNodeLayoutAttributes moved;
          moved.x = 40;
          return std::make_shared<VKTChangeNetworkNodesAction>(
              QList { s.node }, QList { QVariant::fromValue(moved) });
      },
      VKTActionResult::Cancelled, true, u"Change nodes…" },
    { "NodeFlagCancelled",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTChangeShowNodeCommentAction>(QList { s.node }, true);
      },
      VKTActionResult::Cancelled, true, u"Change node(s)…" },
    { "GroupOfOneNode",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTGroupNodesAction>(QList { s.node });
      },
      VKTActionResult::Unchanged, false, u"Grouping node(s)…" },
    { "CodeCopiesCancelled",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTDuplicateTagsAction>(QList { s.anger });
      },
      VKTActionResult::Cancelled, true, u"Changing original code(s)…" },
    { "MemoCopiesCancelled",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTDuplicateMemosAction>(QList { s.memo });
      },
      VKTActionResult::Cancelled, true, u"Duplicating memo(s)…" },
    { "SmartGroupSnapshot",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTSnapshotSmartGroupsAction>(QList { s.smartGroup });
      },
      VKTActionResult::Success, false, u"Creating smart group snapshot(s)…" },
    { "TimestampCancelled",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTCreateSynchroListEntryAction>(
              s.transcript, VKTTextLocator::locatorWithNaturalRange(VKTNaturalRangeMake(2, 1)),
              VKTTextLocator::locatorWithNaturalRange(VKTNaturalRangeMake(2, 1)));
      },
      VKTActionResult::Cancelled, true, u"Creating timestamp(s)…" },
    { "TimestampDeletesCancelled",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTDeleteSynchroListEntriesAction>(QList { s.timestamp });
      },
      VKTActionResult::Cancelled, true, u"Deleting Timestamp(s)…" },
    { "RelationDeletesCancelled",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTDeleteRelationsAction>(QList { s.relation });
      },
      VKTActionResult::Cancelled, true, u"Deleting relation(s)…" },
    { "SmartCodeSnapshotsCancelled",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTSnapshotSmartTagsAction>(QList { s.smart });
      },
      VKTActionResult::Cancelled, true, u"Creating smart code snapshot(s)…" },
    { "SmartCodeChangeCancelled",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTChangeTagQueryAction>(
              s.smart, VKTQueryTermEphemeral::newEphemeralQueryTerm(s.smart->queryTerm()));
      },
      VKTActionResult::Cancelled, true, u"Changing smart code…" },
    { "UserDeletesCancelled",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTDeleteUsersAction>(QList { s.guest });
      },
      VKTActionResult::Cancelled, true, u"Deleting user(s)…" },
    { "TextDocumentCancelled",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTCreateTextDocumentAction>(s.project);
      },
      VKTActionResult::Cancelled, true, u"Creating text document…" },
};

INSTANTIATE_TEST_SUITE_P(Cases, ProgressTasks, ::testing::ValuesIn(taskCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Every name a monitor's task had while a run advanced or ended it.
class NamingMonitor : public VKTProgressMonitor
{
public:
    void updateTask(quint64 units) override
    {
        note();
        VKTProgressMonitor::updateTask(units);
    }
    void endTask() override
    {
        note();
        VKTProgressMonitor::endTask();
    }

    std::set<QString> names;

private:
    void note()
    {
        const std::lock_guard lock(m_mutex);
        names.insert(taskName());
    }
    std::mutex m_mutex;
};

// What the link, group and merge runs work on, all saved: two codes related under an asymmetric
// relation and under a second one, a quotation coded with the first, a memo linked to it, a
// code group, and a second user.
struct LinkScene
{
    VKTProject *project = nullptr;
    VKTUser *user = nullptr;
    VKTUser *other = nullptr;
    VKTTag *anger = nullptr;
    VKTTag *joy = nullptr;
    VKTQuotation *quotation = nullptr;
    VKTTagQuotationLink *coding = nullptr;
    VKTTagTagLink *related = nullptr;
    VKTRelation *opposes = nullptr;
    VKTMemoTagLink *memoLink = nullptr;
    VKTEntityGroup *group = nullptr;
};

struct TaskNameCase
{
    const char *name;
    VKTActionPtr (*make)(const LinkScene &scene);
    const char16_t *taskName;
};

class TaskNames : public LibraryTest::ContentActionFixture,
                  public ::testing::WithParamInterface<TaskNameCase>
{
protected:
    void SetUp() override
    {
        LibraryTest::ContentActionFixture::SetUp();
        Platform::ManagedObjectContext *c = stores.project();
        VKTRelation::createDefaultRelationsForManagedObjectContext(c);
        scene.project = project;
        scene.user = user;
        scene.other = VKTUser::insertInManagedObjectContext(c);
        scene.other->setName(u"Other"_s);
        scene.other->setProject(project);
        scene.anger = VKTTag::insertInManagedObjectContext(c);
        scene.anger->setName(u"Anger"_s);
        scene.anger->setProject(project);
        scene.joy = VKTTag::insertInManagedObjectContext(c);
        scene.joy->setName(u"Joy"_s);
        scene.joy->setProject(project);
        const QString html = u"<html><body><p id=\"1\">Hello</p></body></html>"_s;
        scene.quotation = quotation(textDocument(html), *textLocator(*tableFor(html), 0, 5));
        scene.coding = VKTTagQuotationLink::insertInManagedObjectContext(c);
        scene.coding->setRelation(VKTRelation::tagQuotationRelationForManagedObjectContext(c));
        scene.coding->setSource(scene.anger);
        scene.coding->setTarget(scene.quotation);
        scene.coding->setCreatingUser(user);
        const auto relation = [&](const QString &name) {
            auto *made = VKTRelation::insertInManagedObjectContext(c);
            made->setName(name);
            made->setRelationTypeValue(VKTRelationTypeTagTag);
            made->setFormalType(1);
            made->setProject(project);
            return made;
        };
        scene.related = VKTTagTagLink::insertInManagedObjectContext(c);
        scene.related->setRelation(relation(u"Causes"_s));
        scene.related->setSource(scene.anger);
        scene.related->setTarget(scene.joy);
        scene.opposes = relation(u"Opposes"_s);
        auto *memo = VKTMemo::insertInManagedObjectContext(c);
        memo->setName(u"Note"_s);
        memo->setProject(project);
        scene.memoLink = VKTMemoTagLink::insertInManagedObjectContext(c);
        scene.memoLink->setRelation(VKTRelation::memoTagRelationForManagedObjectContext(c));
        scene.memoLink->setSource(memo);
        scene.memoLink->setTarget(scene.anger);
        scene.group = VKTEntityGroup::insertInManagedObjectContext(c);
        scene.group->setItemEntityTypeValue(VKTEntityTypeTag);
        scene.group->setName(u"Feelings"_s);
        scene.group->setProject(project);
        Platform::Error error;
        ASSERT_TRUE(stores.library()->save(&error)) << error.debugDescription().toStdString();
        ASSERT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();
    }

    LinkScene scene;
};

// Each run shows its own task name in the progress window (the names end in an ellipsis).
TEST_P(TaskNames, NameTheTaskOfTheRun)
{
    const TaskNameCase &row = GetParam();
    const VKTActionPtr action = row.make(scene);
    VKTActionContext context;
    NamingMonitor monitor;
    VKTActionResultPtr result;
    std::thread([&] {
        result = LibraryTest::performAction(stores, action, context, monitor);
    }).join();

    EXPECT_TRUE(result->hasCompleted()) << result->description().toStdString();
    const QString expected = QString::fromUtf16(row.taskName);
    EXPECT_TRUE(monitor.names.count(expected))
        << "no task named " << expected.toStdString() << "; seen: "
        << QStringList(monitor.names.begin(), monitor.names.end()).join(u" | "_s).toStdString();
}

const TaskNameCase taskNameCases[] = {
    { "Coding",
      [](const LinkScene &s) -> VKTActionPtr {
          return std::make_shared<VKTLinkTagsToQuotationsAction>(QList { s.joy },
                                                                 QList { s.quotation });
      },
      u"Linking code(s) with quotation(s)…" },
    { "UnlinkingCodings",
      [](const LinkScene &s) -> VKTActionPtr {
          return std::make_shared<VKTUnlinkTagsFromQuotationsAction>(QList<VKTLink *> { s.coding });
      },
      u"Unlinking quotation(s)…" },
    { "UnlinkingCodes",
      [](const LinkScene &s) -> VKTActionPtr {
          return std::make_shared<VKTUnlinkTagsFromTagsAction>(QList<VKTLink *> { s.related });
      },
      u"Unlinking code(s)…" },
    { "UnlinkingMemos",
      [](const LinkScene &s) -> VKTActionPtr {
          return std::make_shared<VKTUnlinkMemosFromTagsAction>(QList<VKTLink *> { s.memoLink });
      },
      u"Unlinking memo(s)…" },
    { "Flipping",
      [](const LinkScene &s) -> VKTActionPtr {
          return std::make_shared<VKTFlipLinksAction>(QList<VKTLink *> { s.related });
      },
      u"Flipping link(s)…" },
    { "ChangingTheRelation",
      [](const LinkScene &s) -> VKTActionPtr {
          return std::make_shared<VKTChangeRelationAction>(QList<VKTLink *> { s.related },
                                                           s.opposes);
      },
      u"Changing relation…" },
    { "CreatingAGroup",
      [](const LinkScene &s) -> VKTActionPtr {
          return std::make_shared<VKTCreateGroupAndAddEntitiesAction>(QList<VKTEntity *> { s.joy },
                                                                      s.project);
      },
      u"Creating group…" },
    { "CreatingASmartCode",
      [](const LinkScene &s) -> VKTActionPtr {
          return std::make_shared<VKTCreateSmartTagAction>(s.project);
      },
      u"Creating smart code…" },
    { "DeletingGroups",
      [](const LinkScene &s) -> VKTActionPtr {
          return std::make_shared<VKTDeleteGroupsAction>(QList { s.group });
      },
      u"Deleting group(s)…" },
    { "MergingUsers",
      [](const LinkScene &s) -> VKTActionPtr {
          return std::make_shared<VKTMergeUsersAction>(s.user, QList { s.other });
      },
      u"Merging users…" },
    { "MergingDuplicateCodings",
      [](const LinkScene &) -> VKTActionPtr {
          return std::make_shared<VKTMergeDuplicateTagToQuotationLinksAction>();
      },
      u"Merging duplicate links…" },
};

INSTANTIATE_TEST_SUITE_P(Cases, TaskNames, ::testing::ValuesIn(taskNameCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The units a monitor was handed, so far.
class UnitCountingMonitor : public VKTProgressMonitor
{
public:
    void updateTask(quint64 units) override
    {
        updated += units;
        VKTProgressMonitor::updateTask(units);
    }

    std::atomic<quint64> updated = 0;
};

// Removing codings that leave their quotation without links: while the user is asked about it,
// the progress already counts every coding removed, however quickly they went.
TEST_F(TaskNames, TheQuestionAboutOrphansSeesTheProgressOfEveryCoding)
{
    Platform::ManagedObjectContext *c = stores.project();
    auto *second = VKTTagQuotationLink::insertInManagedObjectContext(c);
    second->setRelation(VKTRelation::tagQuotationRelationForManagedObjectContext(c));
    second->setSource(scene.joy);
    second->setTarget(scene.quotation);
    second->setCreatingUser(user);
    ASSERT_TRUE(c->save());
    UnitCountingMonitor monitor;
    std::optional<quint64> shownWhenAsked;
    VKTActionQuestions::setQuestionHandler([&](const VKTActionQuestion &) {
        shownWhenAsked = monitor.updated.load();
        return VKTActionQuestionAnswer { 1, false }; // keep
    });
    // Answered on the run's own thread.
    VKTActionContext::setUserInteractionHandler([](const std::function<void()> &ask) { ask(); });
    const auto restore = qScopeGuard([] {
        VKTActionQuestions::setQuestionHandler(nullptr);
        VKTActionContext::setUserInteractionHandler(nullptr);
    });
    const auto action = std::make_shared<VKTUnlinkTagsFromQuotationsAction>(
        QList<VKTLink *> { scene.coding, second }, true);
    // As the pipeline runs it: in a child context of the project's on a thread of its own, while
    // this thread serves the project context's reads.
    auto child = VKTManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
    child->setParentContext(LibraryTest::unowned(stores.project()));
    child->performAndWait([&] { child->setUndoManager(nullptr); });
    VKTActionContext context;
    context.setLibraryContext(LibraryTest::unowned(stores.library()));
    context.setProjectContext(child);
    VKTActionResultPtr result;
    std::atomic_bool done = false;
    std::thread run([&] {
        monitor.performBlock(
            [&] { child->performAndWait([&] { result = context.performAction(action); }); });
        done = true;
    });
    TavrelTest::processEventsUntil([&] { return done.load(); }, std::chrono::seconds(30));
    run.join();

    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    ASSERT_TRUE(shownWhenAsked) << "the quotation left without links was not asked about";
    EXPECT_EQ(*shownWhenAsked, 2u);
    EXPECT_EQ(monitor.updated.load(), 3u);
}

// Coding with smart codes only: nothing is left to link once they are left out, so the run
// changes nothing and no task runs (no progress for a coding that cannot happen).
TEST_F(ProgressTasks, CodingWithSmartCodesOnlyBeginsNoTask)
{
    scene.anger->setQueryTerm(VKTQueryTerm::emptyTermInManagedObjectContext(stores.project()));
    VKTQuotation *quoted = quotation(
        scene.text,
        *textLocator(*tableFor(u"<html><body><p id=\"1\">Hello</p></body></html>"_s), 0, 5));
    const auto action
        = std::make_shared<VKTLinkTagsToQuotationsAction>(QList { scene.anger }, QList { quoted });
    VKTActionContext context;
    CountingMonitor monitor;
    VKTActionResultPtr result;
    std::thread([&] {
        result = LibraryTest::performAction(stores, action, context, monitor);
    }).join();

    EXPECT_TRUE(result->isUnchanged()) << result->description().toStdString();
    EXPECT_EQ(monitor.begun, 0);
    EXPECT_TRUE(action->links().isEmpty());
    EXPECT_TRUE(scene.anger->linksToQuotations().isEmpty());
}

using ALostProject = ProgressTasks;

TEST_P(ALostProject, FailsTheRunAndEndsItsTasks)
{
    const TaskCase &row = GetParam();
    const VKTActionPtr action = row.make(scene);
    ASSERT_TRUE(action);
    scene.gone(scene.project);
    CountingMonitor monitor;
    const VKTActionResultPtr result = run(action, monitor);

    EXPECT_EQ(int(result->type()), int(row.expected)) << result->description().toStdString();
    if (result->isFailure()) {
        EXPECT_FALSE(result->error().isNull());
    }
    EXPECT_EQ(monitor.ended, monitor.begun);
    EXPECT_EQ(monitor.endsWithoutTask, 0);
}

// Each action is made while the project is there; the project row goes before the run.
const TaskCase lostProjectCases[] = {
    { "CodesCreated",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTCreateTagsAction>(s.project, QStringList { u"Fear"_s });
      },
      VKTActionResult::Failure },
    { "CodeRenamed",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTChangeTagNameAction>(s.anger, u"Rage"_s);
      },
      VKTActionResult::Failure },
    { "DocumentsImported",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTCreateDocumentsAction>(s.project, QList { s.textFile }, false);
      },
      VKTActionResult::Failure },
    { "GeoDocumentCreated",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTCreateGeoDocumentAction>(s.project);
      },
      VKTActionResult::Failure },
    { "MapSnapshotTaken",
      [](const Scene &s) -> VKTActionPtr {
          QImage image(4, 4, QImage::Format_RGB32);
          image.fill(Qt::green);
          return std::make_shared<VKTCreateMapSnapshotDocumentAction>(
              s.geo, VKTMapSnapshotSource { image, 48.2, 16.4, u"Vienna"_s });
      },
      VKTActionResult::Failure },
    { "MemoCreated",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTCreateMemoAction>(s.project, u"Minutes"_s, u"a<b"_s);
      },
      VKTActionResult::Failure },
    { "TextDocumentCreated",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTCreateTextDocumentAction>(s.project, u"Notes"_s, u"Hello"_s);
      },
      VKTActionResult::Failure },
    { "UserCreated",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTCreateUserAction>(s.project, u"Ben"_s, std::nullopt);
      },
      VKTActionResult::Failure },
    { "RelationCreated",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTCreateRelationAction>(s.project, u"is near"_s, 1);
      },
      VKTActionResult::Failure },
    { "NetworkCreated",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTCreateNetworkAction>(s.project, std::nullopt, true,
                                                          QList<VKTEntity *> { s.anger }, true);
      },
      VKTActionResult::Failure },
    // Nodes belong to their network alone: they are made without the project.
    { "NodesCreated",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTCreateNetworkNodesAction>(
              s.network, QList<VKTEntity *> { s.anger }, QPointF());
      },
      VKTActionResult::Success },
    { "NetworksDuplicated",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTDuplicateNetworksAction>(QList { s.network });
      },
      VKTActionResult::Failure },
    { "DocumentsDuplicated",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTDuplicateDocumentsAction>(QList { s.text });
      },
      VKTActionResult::Failure },
    { "CodesDuplicated",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTDuplicateTagsAction>(QList { s.anger });
      },
      VKTActionResult::Failure },
    { "DocumentsDeleted",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTDeleteDocumentsAction>(QList { s.text });
      },
      VKTActionResult::Failure },
    { "EntitiesOfTwoKindsDeleted",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTDeleteEntitiesAction>(QList<VKTEntity *> { s.anger, s.text });
      },
      VKTActionResult::Failure },
    { "SmartCodeSnapshot",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTSnapshotSmartTagsAction>(QList { s.anger });
      },
      VKTActionResult::Failure },
    { "NumbersRenewed",
      [](const Scene &s) -> VKTActionPtr {
          return std::make_shared<VKTMakeNumbersUniqueAction>(s.project);
      },
      VKTActionResult::Failure },
};

INSTANTIATE_TEST_SUITE_P(Cases, ALostProject, ::testing::ValuesIn(lostProjectCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
