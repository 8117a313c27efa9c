// The merge as an action: the second project's store opened beside the open project, the review
// answered by its hook (keep, take, cancel, none), the note that nothing differs, the refusal of
// a project in intercoder-agreement mode, the finish binding the applied changes to the open
// project, and the import and merge of an exchange file with the transient project gone on
// every way out. On each way out the source store is closed and the task ended once.

#include "MergeFixture.h"

#include "Library/VKTRestorableStoreManager.h"
#include "Positions/VKTLocatorDataTransformer.h"
#include "ProjectExchange/VKTExportProjectAction.h"
#include "ProjectMerge/VKTImportAndMergeProjectAction.h"

#include "TestSupport/TavrelTest.h"

#include <QDir>
#include <QTemporaryDir>

using namespace MergeTest;

namespace {

// Counts the tasks begun and ended.
class CountingMonitor : public VKTProgressMonitor
{
public:
    void beginTask(quint64 units) override
    {
        ++begun;
        VKTProgressMonitor::beginTask(units);
    }
    void endTask() override
    {
        ++ended;
        VKTProgressMonitor::endTask();
    }
    int begun = 0;
    int ended = 0;
};

// The hooks of a test: every review answered with \a answer, every call counted.
struct Hooks
{
    explicit Hooks(std::optional<quint64> answer)
    {
        if (answer)
            VKTMergeProjectAction::setReviewHook([this, answer](VKTMergeProjectAction &action) {
                ++reviews;
                reviewedRoots = action.rootNodes().size();
                return *answer;
            });
        VKTMergeProjectAction::setNoChangesAlertHook([this](VKTMergeProjectAction &) { ++alerts; });
    }
    ~Hooks()
    {
        VKTMergeProjectAction::setReviewHook({});
        VKTMergeProjectAction::setNoChangesAlertHook({});
    }
    int reviews = 0;
    qsizetype reviewedRoots = 0;
    int alerts = 0;
};

class MergeAction : public MergeFixture
{
protected:
    void SetUp() override
    {
        MergeFixture::SetUp();
        code = named(u"Tag"_s, u"Coping"_s);
    }
    // The copy renames "Coping" and adds "Trust"; saved, as the store the merge opens.
    void editSource()
    {
        copyToSource();
        inSource(code)->setValueForKey(u"name"_s, u"Coping strategies"_s);
        named(u"Tag"_s, u"Trust"_s, source.get());
        saveSource();
    }
    void saveSource()
    {
        Platform::Error error;
        ASSERT_TRUE(source->save(&error)) << error.debugDescription().toStdString();
    }
    // Performs as the pipeline does, without finishing.
    VKTActionResultPtr run(const VKTActionPtr &merge)
    {
        stores.project()->processPendingChanges();
        return LibraryTest::performAction(stores, merge, context, monitor);
    }
    QStringList codeNames()
    {
        stores.project()->processPendingChanges();
        QStringList names;
        for (Object *tag : Store::findAll(*stores.project(), u"Tag"_s))
            names.append(tag->valueForKey(u"name"_s).toString());
        names.sort();
        return names;
    }
    // The store of the merged project is closed again: its working copy is gone.
    void expectSourceClosed(const QUuid &uuid)
    {
        const auto manager
            = VKTRestorableStoreManager::storeManagerForProjectWithUUID(uuid, stores.dataURL(), 0);
        EXPECT_FALSE(QFileInfo::exists(manager->workingCopyURL().toLocalFile()));
    }
    void expectTaskEndedOnce()
    {
        EXPECT_GE(monitor.begun, 1);
        EXPECT_EQ(monitor.begun, monitor.ended);
    }

    Object *code = nullptr;
    VKTActionContext context;
    CountingMonitor monitor;
};

struct ReviewCase
{
    const char *name;
    std::optional<quint64> answer; // none: no review hook
    bool completes;
    QStringList codes;
};

class MergeReview : public MergeAction, public ::testing::WithParamInterface<ReviewCase>
{
};

TEST_P(MergeReview, TheAnswerChoosesTheStrategy)
{
    const ReviewCase &c = GetParam();
    editSource();
    Hooks hooks(c.answer);
    const auto merge = std::make_shared<VKTMergeProjectAction>(sourceProxy);
    const VKTActionResultPtr result = run(merge);
    EXPECT_EQ(result->isSuccess(), c.completes) << result->error().debugDescription().toStdString();
    EXPECT_EQ(result->isCancelled(), !c.completes);
    EXPECT_EQ(hooks.reviews, c.answer ? 1 : 0);
    EXPECT_EQ(hooks.alerts, 0);
    EXPECT_EQ(codeNames(), c.codes);
    EXPECT_EQ(context.undoActionName(), c.completes ? u"Merge Project"_s : QString());
    expectSourceClosed(sourceProxy->UUID());
    expectTaskEndedOnce();
    Platform::Error error;
    EXPECT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Answers, MergeReview,
    ::testing::Values(
        ReviewCase { "Keep", VKTMergeStrategyKeepTarget, true, { u"Coping"_s, u"Trust"_s } },
        ReviewCase {
            "Take", VKTMergeStrategyTakeSource, true, { u"Coping strategies"_s, u"Trust"_s } },
        ReviewCase { "Cancel", VKTMergeStrategyReview, false, { u"Coping"_s } },
        // Without anyone to ask, nothing is merged.
        ReviewCase { "NoReview", std::nullopt, false, { u"Coping"_s } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(MergeAction, AStrategyGivenSkipsTheReview)
{
    editSource();
    Hooks hooks(VKTMergeStrategyReview);
    const VKTActionResultPtr result
        = run(std::make_shared<VKTMergeProjectAction>(sourceProxy, VKTMergeStrategyTakeSource));
    EXPECT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    EXPECT_EQ(hooks.reviews, 0);
    EXPECT_EQ(codeNames(), (QStringList { u"Coping strategies"_s, u"Trust"_s }));
}

TEST_F(MergeAction, AnIdenticalProjectIsNotedAndChangesNothing)
{
    copyToSource();
    Hooks hooks(VKTMergeStrategyTakeSource);
    const VKTActionResultPtr result = run(std::make_shared<VKTMergeProjectAction>(sourceProxy));
    EXPECT_TRUE(result->isUnchanged()) << result->error().debugDescription().toStdString();
    EXPECT_EQ(hooks.alerts, 1);
    EXPECT_EQ(hooks.reviews, 0);
    EXPECT_TRUE(context.undoActionName().isEmpty());
    EXPECT_FALSE(stores.project()->hasChanges());
    expectSourceClosed(sourceProxy->UUID());
    expectTaskEndedOnce();
}

// A project in intercoder-agreement mode is refused before anything is compared; merged the
// other way round it is taken.
TEST_F(MergeAction, IntercoderAgreementModeIsRefusedOnlyForATargetWithoutIt)
{
    editSource();
    Store::findFirst(*source, u"Project"_s)
        ->setValueForKey(u"allowsDuplicateTagQuotationLinks"_s, true);
    saveSource();
    {
        Hooks hooks(VKTMergeStrategyTakeSource);
        const auto merge = std::make_shared<VKTMergeProjectAction>(sourceProxy);
        const VKTActionResultPtr refused = run(merge);
        ASSERT_TRUE(refused->isFailure());
        EXPECT_EQ(refused->error().code(), 150);
        EXPECT_EQ(refused->error().localizedDescription(), u"Unable to merge projects."_s);
        EXPECT_TRUE(merge->changes().isEmpty());
        EXPECT_EQ(hooks.reviews, 0);
        EXPECT_EQ(codeNames(), QStringList { u"Coping"_s });
        expectSourceClosed(sourceProxy->UUID());
        expectTaskEndedOnce();
    }
    project->setAllowsDuplicateTagQuotationLinksValue(true);
    Hooks hooks(VKTMergeStrategyTakeSource);
    const VKTActionResultPtr merged = run(std::make_shared<VKTMergeProjectAction>(sourceProxy));
    EXPECT_TRUE(merged->isSuccess()) << merged->error().debugDescription().toStdString();
    EXPECT_EQ(codeNames(), (QStringList { u"Coping strategies"_s, u"Trust"_s }));
}

TEST_F(MergeAction, AProjectWithoutStoreFailsAndChangesNothing)
{
    editSource();
    const auto manager = VKTRestorableStoreManager::storeManagerForProjectWithUUID(
        sourceProxy->UUID(), stores.dataURL(), 0);
    source.reset();
    ASSERT_TRUE(QDir(manager->persistentURL().toLocalFile()).removeRecursively());
    Hooks hooks(VKTMergeStrategyTakeSource);
    const VKTActionResultPtr result = run(std::make_shared<VKTMergeProjectAction>(sourceProxy));
    EXPECT_TRUE(result->hasNotCompleted());
    EXPECT_EQ(codeNames(), QStringList { u"Coping"_s });
    expectTaskEndedOnce();
}

// The finish gives the applied changes the open project's objects and drops the copy's; an
// object gone by then leaves its node out and the merge as it was saved.
TEST_F(MergeAction, TheFinishBindsTheAppliedChangesAndDropsWhatIsGone)
{
    editSource();
    Hooks hooks(VKTMergeStrategyTakeSource);
    const auto merge = std::make_shared<VKTMergeProjectAction>(sourceProxy);
    ASSERT_TRUE(run(merge)->isSuccess());
    Platform::Error error;
    ASSERT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();
    Object *trust = Store::findFirstByAttribute(*stores.project(), u"Tag"_s, u"name"_s, u"Trust"_s);
    ASSERT_TRUE(trust);
    stores.project()->deleteObject(trust);
    ASSERT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();

    EXPECT_TRUE(context.finishSuccessfully(true)->hasCompleted());
    QStringList titles;
    // The heading keeps the count it was built with.
    forEachNode(merge->performedChangeNodes(), [&](const VKTObjectChangeNode &node, int) {
        titles.append(node.title());
        if (const VKTObjectChangePtr &change = node.change()) {
            EXPECT_FALSE(change->sourceObject());
            EXPECT_EQ(change->targetObject(), code);
        }
    });
    EXPECT_EQ(titles,
              (QStringList { u"Codes (2)"_s, u"Changed code \"Coping\""_s,
                             u"Changed name from \"Coping\" to \"Coping strategies\""_s }));
    EXPECT_FALSE(merge->changeReportHTML().contains(u"Trust"_s));
    EXPECT_TRUE(merge->changeReportHTML().contains(u"Coping strategies"_s));
}

// A timestamp the copy added out of order is merged in and deleted again by the repair of the
// transcripts: the finish keeps its line, without an object, and the merge stays a success.
TEST_F(MergeAction, ATimestampTheRepairDeletedKeepsItsLineWithoutObject)
{
    const QString html = u"<p id=\"1\">One two three four five six seven eight nine ten</p>"_s;
    const auto table = tableFor(html);
    const auto at = [&](quint64 location) {
        return VKTLocatorDataTransformer::recordForLocator(textLocator(*table, location, 1).get());
    };
    Object *transcript = named(u"SynchroList"_s, u"Session"_s);
    transcript->setToMany(u"documents"_s, { textDocument(html), textDocument(html) });
    for (const auto &[first, second] : { std::pair { 0, 10 }, std::pair { 20, 20 } }) {
        Object *entry = make(u"SynchroListEntry"_s);
        entry->setToOne(u"synchroList"_s, transcript);
        entry->setValueForKey(u"locator1"_s, at(first));
        entry->setValueForKey(u"locator2"_s, at(second));
    }
    copyToSource();
    // Between the two in the first document, after the later one in the second.
    Object *crossing = make(u"SynchroListEntry"_s, source.get());
    crossing->setToOne(u"synchroList"_s, inSource(transcript));
    crossing->setValueForKey(u"locator1"_s, at(10));
    crossing->setValueForKey(u"locator2"_s, at(30));
    saveSource();

    Hooks hooks(VKTMergeStrategyKeepTarget);
    const auto merge = std::make_shared<VKTMergeProjectAction>(sourceProxy);
    ASSERT_TRUE(run(merge)->isSuccess());
    Platform::Error error;
    ASSERT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();
    EXPECT_EQ(Store::findAll(*stores.project(), u"SynchroListEntry"_s).size(), 2);

    EXPECT_TRUE(context.finishSuccessfully(true)->hasCompleted());
    int timestamps = 0;
    forEachNode(merge->performedChangeNodes(), [&](const VKTObjectChangeNode &node, int) {
        const VKTObjectChangePtr &change = node.change();
        if (!change || change->entityDescription()->name() != u"SynchroListEntry"_s)
            return;
        ++timestamps;
        EXPECT_FALSE(change->sourceObject());
        EXPECT_FALSE(change->targetObject()) << node.title().toStdString();
    });
    EXPECT_EQ(timestamps, 1)
        << treeLines(merge->performedChangeNodes()).join(u"\n"_s).toStdString();
}

TEST_F(MergeAction, AnUnsuccessfulFinishLeavesNoChangeNodes)
{
    editSource();
    Hooks hooks(VKTMergeStrategyKeepTarget);
    const auto merge = std::make_shared<VKTMergeProjectAction>(sourceProxy);
    ASSERT_TRUE(run(merge)->isSuccess());
    ASSERT_FALSE(merge->performedChangeNodes().isEmpty());
    context.finishSuccessfully(false);
    EXPECT_TRUE(merge->performedChangeNodes().isEmpty());
}

// --- An exchange file: imported as a transient project, merged and deleted ---

class ImportAndMerge : public MergeAction
{
protected:
    void SetUp() override
    {
        MergeAction::SetUp();
        // A coded passage of a text: the file's document must pair with it.
        const QString html = u"<p id=\"1\">We talked about the weather.</p>"_s;
        VKTDocument *document = textDocument(html);
        link(u"TagQuotationLink"_s, code, quotation(document, *textLocator(*tableFor(html), 3, 6)));
        // The record the exchange file takes the project's password verifier from.
        auto *record = VKTProjectProxy::insertInManagedObjectContext(stores.library());
        record->setName(project->name());
        record->setProjectUUID(project->UUID());
        record->resetPassword(QString());
        project->setProjectProxy(record);
        Platform::Error error;
        ASSERT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();
        ASSERT_TRUE(stores.library()->save(&error)) << error.debugDescription().toStdString();
        foldersBefore = projectFolders();
        recordsBefore = recordCount();
    }
    // The open project as an exchange file.
    QString exportProject()
    {
        const QString file = folder.filePath(u"Study.vrqproj"_s);
        VKTActionContext exporting;
        const VKTActionResultPtr result = LibraryTest::performAction(
            stores,
            std::make_shared<VKTExportProjectAction>(QUrl::fromLocalFile(file), project,
                                                     VKTExportProjectAction::containerFormatHPRX),
            exporting);
        EXPECT_TRUE(result->hasCompleted()) << result->error().debugDescription().toStdString();
        return file;
    }
    // Performs and finishes as the pipeline does: the library saved or rolled back between.
    VKTActionResultPtr merge(const QString &file)
    {
        Platform::Error saving;
        EXPECT_TRUE(stores.project()->save(&saving)) << saving.debugDescription().toStdString();
        action = std::make_shared<VKTImportAndMergeProjectAction>(QUrl::fromLocalFile(file));
        const VKTActionResultPtr result = run(action);
        const bool completed = result->hasCompleted();
        Platform::Error error;
        if (completed) {
            EXPECT_TRUE(stores.library()->save(&error)) << error.debugDescription().toStdString();
            EXPECT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();
        } else {
            stores.library()->rollback();
            stores.project()->rollback();
        }
        EXPECT_TRUE(context.finishSuccessfully(completed)->hasCompleted());
        return result;
    }
    QStringList projectFolders() const
    {
        return QDir(VKTResourceManager::sharedResourceManager()
                        .projectsURLWithDataURL(stores.dataURL())
                        .toLocalFile())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    qint64 recordCount() const
    {
        return stores.library()
            ->count(Platform::FetchRequest(VKTProjectProxy::entityName()))
            .value_or(-1);
    }
    // No transient project is left: neither its record nor its folders.
    void expectNoTransientProject(const std::string &label)
    {
        EXPECT_EQ(recordCount(), recordsBefore) << label;
        EXPECT_EQ(projectFolders(), foldersBefore) << label;
    }

    QTemporaryDir folder;
    QStringList foldersBefore;
    qint64 recordsBefore = 0;
    std::shared_ptr<VKTImportAndMergeProjectAction> action;
};

TEST_F(ImportAndMerge, TheOpenProjectsOwnFileHoldsNothingNew)
{
    // The fixture's project lacks what every new project holds (colours, relations, users): a
    // first merge brings them in from the imported file. The file reads a relation's layout
    // direction 0 back as 1 ("leftToRight" stands for both): the next merge sees no change in it.
    {
        Hooks first(VKTMergeStrategyTakeSource);
        ASSERT_TRUE(merge(exportProject())->isSuccess());
    }
    const QString file = exportProject();
    Hooks hooks(VKTMergeStrategyTakeSource);
    const VKTActionResultPtr result = merge(file);
    EXPECT_TRUE(result->isUnchanged())
        << result->error().debugDescription().toStdString()
        << treeLines(action->mergeAction()->rootNodes()).join(u"\n"_s).toStdString();
    EXPECT_EQ(hooks.alerts, 1);
    EXPECT_EQ(hooks.reviews, 0);
    EXPECT_EQ(context.undoActionName(), u"Merge Project"_s);
    EXPECT_TRUE(action->performedChangeNodes().isEmpty());
    expectNoTransientProject("nothing new");
    expectTaskEndedOnce();
}

TEST_F(ImportAndMerge, AFileWithAnEditedDocumentBringsItsCopyOnce)
{
    // The file holds the document under its UUID with other text: the first merge brings a copy
    // with its quotation and coding, each later merge of the same file pairs with that copy.
    auto *document
        = dynamic_cast<VKTDocument *>(Store::findAll(*stores.project(), u"Document"_s).first());
    ASSERT_TRUE(document);
    VKTMedium *medium = document->medium();
    VKTContentHandle *original = medium->contentHandle();
    medium->setContentHandle(
        handleFor("<p id=\"1\">We talked about the rain.</p>", u"com.tavrel.qhtml2"_s));
    const QString file = exportProject();
    medium->setContentHandle(original);
    const auto counts = [this] {
        QList<qint64> result;
        for (const QString &entity : VKTMergeProjectAction::kindOrder())
            result.append(Store::countOf(*stores.project(), entity));
        return result;
    };
    {
        Hooks first(VKTMergeStrategyTakeSource);
        ASSERT_TRUE(merge(file)->isSuccess());
    }
    EXPECT_EQ(Store::countOf(*stores.project(), u"Document"_s), 2);
    EXPECT_EQ(Store::countOf(*stores.project(), u"Quotation"_s), 2);
    EXPECT_EQ(Store::countOf(*stores.project(), u"TagQuotationLink"_s), 2);
    const QList<qint64> after = counts();
    for (int round = 2; round <= 3; ++round) {
        Hooks hooks(VKTMergeStrategyTakeSource);
        const VKTActionResultPtr result = merge(file);
        EXPECT_TRUE(result->isUnchanged())
            << "merge " << round << ": " << result->error().debugDescription().toStdString()
            << treeLines(action->mergeAction()->rootNodes()).join(u"\n"_s).toStdString();
        EXPECT_EQ(counts(), after) << "merge " << round;
        expectNoTransientProject("merged again");
    }
}

TEST_F(ImportAndMerge, TheFilesValuesAreTakenAndReported)
{
    const QString file = exportProject();
    code->setValueForKey(u"name"_s, u"Coping at home"_s);
    Hooks hooks(VKTMergeStrategyTakeSource);
    const VKTActionResultPtr result = merge(file);
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    EXPECT_EQ(hooks.reviews, 1);
    EXPECT_EQ(codeNames(), QStringList { u"Coping"_s });
    EXPECT_EQ(context.undoActionName(), u"Merge Project"_s);
    EXPECT_FALSE(action->performedChangeNodes().isEmpty());
    EXPECT_TRUE(action->changeReportHTML().contains(u"Coping at home"_s));
    expectNoTransientProject("merged");
    expectTaskEndedOnce();
}

TEST_F(ImportAndMerge, AMergeThatDoesNotCompleteLeavesNoTransientProject)
{
    const QString file = exportProject();
    code->setValueForKey(u"name"_s, u"Coping at home"_s);
    {
        Hooks cancelled(VKTMergeStrategyReview);
        EXPECT_TRUE(merge(file)->isCancelled());
        expectNoTransientProject("cancelled");
    }
    project->setAllowsDuplicateTagQuotationLinksValue(true);
    const QString agreement = exportProject();
    project->setAllowsDuplicateTagQuotationLinksValue(false);
    Hooks hooks(VKTMergeStrategyTakeSource);
    const VKTActionResultPtr refused = merge(agreement);
    ASSERT_TRUE(refused->isFailure());
    EXPECT_EQ(refused->error().code(), 150);
    EXPECT_TRUE(action->performedChangeNodes().isEmpty());
    EXPECT_EQ(codeNames(), QStringList { u"Coping at home"_s });
    expectNoTransientProject("refused");
    expectTaskEndedOnce();
}

TEST_F(ImportAndMerge, AFileThatCannotBeImportedIsTheImportsFailure)
{
    Hooks hooks(VKTMergeStrategyTakeSource);
    const VKTActionResultPtr result = merge(folder.filePath(u"missing.vrqproj"_s));
    EXPECT_TRUE(result->isFailure());
    EXPECT_FALSE(action->mergeAction());
    expectNoTransientProject("not imported");
    expectTaskEndedOnce();
}

} // namespace
