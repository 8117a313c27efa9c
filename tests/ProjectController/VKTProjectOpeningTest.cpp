// Opening projects through the library controller: an open project is reused and never gets a
// second controller; a damaged store leads to the repair offer, whose answers decide whether the
// library is backed up and the repair runs; a failed backup offers quitting, skipping and trying
// again; the "OpenProject" event counts the project; the library commands' validation.

#include "ProjectController/VKTProjectOpening.h"

#include "ProjectControllerFixture.h"
#include "TestSupport/TavrelTest.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Foundation/Error.h"
#include "Shell/VKTMetricsEvent.h"

#include <QDir>
#include <QFile>

using namespace ProjectControllerTest;
using namespace Qt::StringLiterals;
using Platform::Error;

namespace {

// Keeps the events in the order they arrive, so a test can pick out one name and compare its
// occurrences. It counts only while set through setAnalyticsClient, which TearDown undoes.
class RecordingAnalytics : public VKTAnalyticsClient
{
public:
    void trackEvent(const QString &name, const QVariantMap &properties) override
    {
        events.append({ name, properties });
    }
    QList<std::pair<QString, QVariantMap>> events;
};

// Replaces the alerts, the backup, the feedback mail and the quit with hooks that record the call
// and return a prepared result. A test sets answers, backupSucceeds or modal, opens a project
// through the library, then compares what was recorded.
class ProjectOpening : public ::testing::Test, public ProjectControllerFixture
{
protected:
    void SetUp() override
    {
        VKTProjectOpening::Hooks hooks;
        hooks.alert = [this](const QString &message, const QString &, const QStringList &buttons) {
            alerts.append(message);
            alertButtons.append(buttons);
            // Answers are used up from the front, and once they run out each further alert gets 0,
            // the first button. With { 0, 1 } the first alert gets 0, the second 1 and a third 0.
            return answers.isEmpty() ? 0 : answers.takeFirst();
        };
        hooks.performBackup = [this](const QUrl &destination, Error *error) {
            // Recorded before the result is decided, so backups counts attempts, failed ones
            // included. Only the last path component is kept, which leaves the library's location
            // out of the comparison.
            backups.append(QDir(destination.toLocalFile()).dirName());
            if (backupSucceeds)
                return true;
            *error = Error::make(VKTErrorDomain, 1, u"no space"_s);
            return false;
        };
        hooks.createFeedbackMail = [this] { ++mails; };
        // Only counts: the process goes on, so control returns to the code that asked to quit.
        hooks.terminate = [this] { ++terminations; };
        hooks.modalWindowShown = [this] { return modal; };
        VKTProjectOpening::setHooks(std::move(hooks));
    }
    void TearDown() override
    {
        for (const auto &controller : library->projectControllers())
            controller->close(true);
        // The result of close is ignored above, so the list is emptied here whatever each close
        // returned.
        library->setProjectControllers({});
        // The hooks capture this fixture and are held outside it, so they must be gone before it
        // is destroyed.
        VKTProjectOpening::setHooks({});
        VKTProjectController::setReopener({});
        VKTProjectController::setRepairBackupPerformer({});
        VKTMetricsEvent::setAnalyticsClient(nullptr);
    }
    std::shared_ptr<VKTProjectController> openHeadless()
    {
        return VKTProjectOpening::openProjectController(*library, proxy(), 0, false);
    }

    QStringList alerts;
    QList<QStringList> alertButtons;
    QList<int> answers;
    QStringList backups;
    bool backupSucceeds = true;
    int mails = 0;
    int terminations = 0;
    bool modal = false;
};

TEST_F(ProjectOpening, AnOpenProjectIsReusedAndNeverGetsASecondController)
{
    makeSavedProject(2);
    const auto first = openHeadless();
    ASSERT_TRUE(first);
    EXPECT_EQ(library->projectControllers().size(), 1);
    EXPECT_EQ(openHeadless(), first);
    EXPECT_EQ(library->projectControllers().size(), 1);

    Error error;
    // Unlike openProjectController, this call does not hand back the open controller: it refuses
    // with an error and shows no alert, which leaves the choice to the caller.
    EXPECT_FALSE(VKTProjectOpening::createProjectController(*library, proxy(), 1, &error));
    EXPECT_EQ(error.code(), VKTProjectOpening::ErrorCodeProjectAlreadyOpen);
    EXPECT_EQ(library->projectControllers().size(), 1);
    EXPECT_TRUE(alerts.isEmpty());
}

// The two records differ in UUID and name and share only the folder behind the link, so comparing
// records or unresolved paths would not find the conflict.
TEST_F(ProjectOpening, ARecordWhoseFolderLinksToAnOpenProjectsFolderIsRefused)
{
    makeSavedProject(1);
    const auto first = openHeadless();
    ASSERT_TRUE(first);
    // A second record whose project folder is a link to the open project's folder.
    const QUuid otherUUID = QUuid::createUuid();
    VKTProjectProxy *other = nullptr;
    const auto context = library->managedObjectContext();
    // performAndWait returns after the block has run, so other is set when it is used below.
    context->performAndWait([&] {
        other = VKTProjectProxy::insertInManagedObjectContext(context.get());
        other->setUUID(otherUUID);
        other->setName(u"Copy"_s);
    });
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    const QString folder
        = resources.projectPersistentURLForUUID(projectUUID(), dataURL()).toLocalFile();
    QString link = resources.projectPersistentURLForUUID(otherUUID, dataURL()).toLocalFile();
    // With a trailing slash the path would mean a directory's contents, not the name of the link
    // to create.
    while (link.endsWith(u'/'))
        link.chop(1);
    ASSERT_TRUE(QFile::link(folder, link));

    Error error;
    EXPECT_FALSE(VKTProjectOpening::createProjectController(*library, other, 1, &error));
    EXPECT_EQ(error.code(), VKTProjectOpening::ErrorCodeProjectAlreadyOpen);
    EXPECT_EQ(library->projectControllers().size(), 1);
    EXPECT_EQ(openHeadless(), first); // its own record still reuses it
}

TEST_F(ProjectOpening, DisplayFromAHeadlessLibraryFailsTheAssertion)
{
    makeSavedProject(1);
    // The library is headless and display is true, so both halves of the condition are false and
    // the assertion fails. reasonOf turns the raised failure into text to compare.
    EXPECT_EQ(TavrelTest::reasonOf([&] {
                  (void)VKTProjectOpening::openProjectController(*library, proxy(), 0, true);
              }),
              u"Invalid parameter not satisfying: !self.headless || !display"_s);
}

TEST_F(ProjectOpening, OpeningPostsTheProjectsCounts)
{
    makeSavedProject(3);
    const auto analytics = std::make_shared<RecordingAnalytics>();
    VKTMetricsEvent::setAnalyticsClient(analytics);
    ASSERT_TRUE(openHeadless());
    ASSERT_TRUE(openHeadless()); // reused: posted again
    QList<QVariantMap> opened;
    // Other events may be recorded as well, so only those with the expected name are counted.
    for (const auto &[name, values] : analytics->events)
        if (name == u"OpenProject"_s)
            opened.append(values);
    // Must stop the test on failure, because first() needs a list that is not empty.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.first().value(u"NumCodes"_s).toLongLong(), 3);
    EXPECT_EQ(opened.first().value(u"NumDocs"_s).toLongLong(), 0);
    EXPECT_EQ(opened.first().value(u"NameLength"_s).toLongLong(), 10); // "Interviews"
    EXPECT_EQ(opened.first().value(u"ProjectIsInIntercoderMode"_s).toLongLong(), 0);
    // The duration differs from run to run, so only its presence is checked.
    EXPECT_TRUE(opened.first().contains(u"MetricDuration"_s));
}

// One row is one walk through the dialogs: the button given to each alert, and the alerts, backup
// attempts, mails and quits that must follow.
struct RepairCase
{
    const char *name;
    QList<int> answers; // one per alert, in order
    bool backupSucceeds;
    QStringList expectedAlerts;
    int expectedBackups;
    int expectedMails;
    int expectedTerminations;
};

class RepairOffer : public ProjectOpening, public ::testing::WithParamInterface<RepairCase>
{
};

TEST_P(RepairOffer, TheAnswersDecideTheBackupAndTheRepair)
{
    const RepairCase &c = GetParam();
    makeSavedProject(1);
    // A damaged persistent copy without backups: the check fails (133), the repair cannot help.
    writeAll(persistentStorePath(), QByteArray(8192, 'g'));
    answers = c.answers;
    // Holds for every attempt in the case, so trying again fails as well.
    backupSucceeds = c.backupSucceeds;
    EXPECT_FALSE(openHeadless());
    EXPECT_EQ(alerts, c.expectedAlerts);
    EXPECT_EQ(backups.size(), c.expectedBackups);
    // The hook creates no folder, so the name stays free and a second attempt is offered the same
    // one.
    for (const QString &backup : backups)
        EXPECT_EQ(backup, u"Data Repair Backup 1"_s); // the first free index, 0
    EXPECT_EQ(mails, c.expectedMails);
    EXPECT_EQ(terminations, c.expectedTerminations);
    EXPECT_TRUE(library->projectControllers().isEmpty());
}

// These strings must stay above repairCases, which copies them: globals in one source file are
// initialized in the order they are defined.
const QString needsRepair = u"Project \"Interviews\" needs to be repaired."_s;
const QString notRepaired = u"Project data could not be repaired."_s;
const QString noBackup = u"Could not create backup of project library."_s;

// For TryAgainBacksUpOnceMore, 0 accepts the repair, 2 repeats the failed backup, 1 skips the
// second failure, and 0 closes the alert about the failed repair: four alerts, two attempts.
// FeedbackAndQuitStops ends without notRepaired, as no repair is tried after quitting.
const RepairCase repairCases[] = {
    { "DontOpenMakesNoBackup", { 1 }, true, { needsRepair }, 0, 0, 0 },
    { "RepairBacksUpFirst", { 0, 0 }, true, { needsRepair, notRepaired }, 1, 0, 0 },
    { "ContactSupportAfterAFailedRepair", { 0, 1 }, true, { needsRepair, notRepaired }, 1, 1, 0 },
    { "SkipAFailedBackupRepairsWithout",
      { 0, 1, 0 },
      false,
      { needsRepair, noBackup, notRepaired },
      1,
      0,
      0 },
    { "TryAgainBacksUpOnceMore",
      { 0, 2, 1, 0 },
      false,
      { needsRepair, noBackup, noBackup, notRepaired },
      2,
      0,
      0 },
    { "FeedbackAndQuitStops", { 0, 0 }, false, { needsRepair, noBackup }, 1, 1, 1 },
};
// The row's name becomes part of the test's name, so it must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, RepairOffer, ::testing::ValuesIn(repairCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ProjectOpening, AProjectOpenedWhileTheRepairIsOfferedIsNotRepairedUnderItsController)
{
    makeSavedProject(1);
    // Another road opens the project while the offer and the backup wait for the user.
    const auto other = openHeadless();
    ASSERT_TRUE(other);
    // The library forgets the controller while other keeps it alive, so the next opening finds no
    // open project and goes on to the damaged copy.
    library->setProjectControllers({});
    writeAll(persistentStorePath(), QByteArray(8192, 'g'));
    VKTProjectOpening::Hooks hooks;
    hooks.alert = [this](const QString &message, const QString &, const QStringList &) {
        alerts.append(message);
        return 0;
    };
    // Puts the controller back at the last moment before the repair. Returning true lets the flow
    // continue, so only a new look at the library's list can stop it.
    hooks.performBackup = [&](const QUrl &, Error *) {
        library->addProjectController(other);
        return true;
    };
    VKTProjectOpening::setHooks(std::move(hooks));
    const auto opened = VKTProjectOpening::createProjectControllerWithDialogs(*library, proxy(), 1);
    ASSERT_FALSE(alerts.isEmpty()) << "the damaged copy must lead to the repair offer";
    EXPECT_EQ(opened, other);
    // A single alert shows that the repair did not run: on this damaged copy it would fail and add
    // a second one.
    EXPECT_EQ(alerts, QStringList { u"Project \"Interviews\" needs to be repaired."_s });
    EXPECT_EQ(library->projectControllers().size(), 1);
}

TEST_F(ProjectOpening, AFailureOtherThanADamagedStoreOffersSupport)
{
    makeSavedProject(1);
    const auto open = openHeadless();
    ASSERT_TRUE(open);
    // A second controller is refused with 128: the dialog road shows the support alert.
    answers = { 1 };
    // Called directly because openProjectController would reuse the open controller and never
    // reach the alert.
    EXPECT_FALSE(VKTProjectOpening::createProjectControllerWithDialogs(*library, proxy(), 1));
    EXPECT_EQ(alerts, QStringList { u"Could not open project."_s });
    // value(0) gives an empty list if no alert came, so the check fails without an invalid access.
    // The outer parentheses keep the comma in the braces from splitting the macro's arguments.
    EXPECT_EQ(alertButtons.value(0), (QStringList { u"Close"_s, u"Contact Support"_s }));
    EXPECT_EQ(mails, 1);
}

TEST_F(ProjectOpening, CommandsAreDisabledUnderAModalWindow)
{
    EXPECT_TRUE(VKTProjectOpening::validateCommand(*library, u"newProject:"_s));
    EXPECT_TRUE(VKTProjectOpening::validateCommand(*library, u"importProject:"_s));
    EXPECT_FALSE(VKTProjectOpening::validateCommand(*library, u"clearRecentProjects:"_s));
    // The hook reads this field at each call, so the change takes effect without setting the hooks
    // again.
    modal = true;
    EXPECT_FALSE(VKTProjectOpening::validateCommand(*library, u"newProject:"_s));
    EXPECT_FALSE(VKTProjectOpening::validateCommand(*library, u"switchLibrary:"_s));
}

TEST_F(ProjectOpening, TheLibrarysOpenerAndTheSelectionOpenThroughHere)
{
    makeSavedProject(1);
    VKTProjectOpening::install(*library);
    EXPECT_TRUE(VKTProjectOpening::openSelectedProjectProxies(*library, { proxy() }));
    ASSERT_EQ(library->projectControllers().size(), 1);
    // An empty selection counts as success and opens nothing.
    EXPECT_TRUE(VKTProjectOpening::openSelectedProjectProxies(*library, {}));
    // Takes no library, yet must arrive at the performBackup hook, as the one recorded backup
    // below shows.
    EXPECT_TRUE(VKTProjectController::createRepairBackup());
    EXPECT_EQ(backups, QStringList { u"Data Repair Backup 1"_s });
}

} // namespace
