// The feedback mails: which way a mail takes (the mail program with its files, or the encoded
// link with the attachment window), its preconditions and cancellation; the failure report of
// failed conversions (entries, skipped files, the detailed errors); and the feedback mail that
// writes both support archives and attaches them. No program runs: a fake launcher records the
// mail program's arguments and a recorder takes the link.

#include "Library/VKTCreateFeedbackMailAction.h"
#include "Library/VKTCreateMailWithAttachmentsAction.h"
#include "Library/VKTCreateQHTMLConverterFeedbackMailAction.h"
#include "Library/VKTSupportDataAction.h"

#include "StoreManagerFixture.h"

#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Process/ChildProcess.h"
#include "Platform/Process/MailComposer.h"

#include "TestSupport/TavrelTest.h"
#include "TestSupport/ZipReader.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <atomic>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;
namespace FS = Platform::FileSystem;
using LibraryTest::readAll;
using LibraryTest::writeAll;

namespace {

// Runs the mail actions without starting a program. MailFixture installs a fake launcher, a link
// opener and an attachment window presenter, and perform() then runs an action on a worker thread
// while the test thread serves its events. Whatever route the action takes ends up in
// launcher.requests, opened or shown, so a test proves a route by what one list holds and by the
// others staying empty. These hooks are process-wide and point into the fixture, so TearDown has
// to take them out again before the fixture is destroyed.
class MailExitedConnection : public Platform::ChildProcessConnection
{
public:
    explicit MailExitedConnection(int status)
        : m_status(status)
    { }
    void waitForActivity(int) override { }
    QByteArray readStandardOutput() override { return {}; }
    QByteArray readStandardError() override { return {}; }
    // The process counts as finished from the moment it is launched, so a caller that waits for
    // the exit goes straight on to exitStatus() and waitForActivity() has nothing to wait for.
    bool hasExited() const override { return true; }
    int exitStatus() const override { return m_status; }
    bool exitedBySignal() const override { return false; }
    qint64 processIdentifier() const override { return 4242; }
    void terminate() override { }

private:
    int m_status;
};

// Keeps a copy of each request and answers with a connection that has already exited. The error
// argument is never filled in, because a launch here cannot fail; failures are played through the
// exit status instead.
class MailRecordingLauncher : public Platform::ChildProcessLauncher
{
public:
    std::unique_ptr<Platform::ChildProcessConnection>
    launch(const Platform::ChildProcessRequest &request, Platform::Error *) override
    {
        // The action runs off the test thread, so the recording is locked. The tests read requests
        // without the lock, which works because perform() has joined the worker by then.
        std::lock_guard lock(mutex);
        requests.push_back(request);
        return std::make_unique<MailExitedConnection>(status);
    }
    std::mutex mutex;
    std::vector<Platform::ChildProcessRequest> requests;
    // Copied into the connection at launch, so a test has to set it before perform(). With 3,
    // exitStatus() returns 3 and the action sees a failed mail program.
    int status = 0;
};

// Keeps the order of the archive, so comparing the result with a list checks the order of the
// entries as well as their names.
QStringList mailEntryNames(const QList<TavrelTest::ZipEntry> &entries)
{
    QStringList names;
    for (const auto &entry : entries)
        names << entry.name;
    return names;
}

class MailFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The launcher is passed as a plain pointer to a member of this fixture; it stays valid
        // only until TearDown.
        Platform::ChildProcess::setLauncher(&launcher);
        Platform::MailComposer::setURLOpener([this](const QUrl &url) {
            opened << url;
            // True reports the link as opened. ALinkNobodyOpensIsAFailure swaps in an opener that
            // returns false.
            return true;
        });
        // Records the paths of one window as one list, so two windows would show up as two lists.
        // The callback passed along is ignored.
        VKTCreateMailWithAttachmentsAction::setAttachmentWindowPresenter(
            [this](const QStringList &paths, const std::function<bool()> &) { shown << paths; });
    }
    void TearDown() override
    {
        Platform::ChildProcess::setLauncher(nullptr);
        Platform::MailComposer::setMailProgramPath(std::nullopt);
        Platform::MailComposer::setURLOpener({});
        VKTCreateMailWithAttachmentsAction::setAttachmentWindowPresenter({});
    }
    // Performs \a action on a thread of its own, as the pipeline does, while this thread takes
    // the hand-overs to the main thread.
    VKTActionResultPtr perform(const VKTActionPtr &action, bool cancelled = false)
    {
        // Written by the worker and read by this thread only after join(), so it needs no lock of
        // its own.
        VKTActionResultPtr result;
        std::atomic<bool> done = false;
        std::thread worker([&] {
            VKTActionContext context;
            VKTProgressMonitor monitor;
            // Set before performBlock(), so a cancelled action finds the cancellation at its very
            // first check and not halfway through.
            monitor.setCancelled(cancelled);
            monitor.performBlock([&] { result = context.performAction(action); });
            done = true;
        });
        // Waiting with join() alone would deadlock: an action that hands work to the main thread
        // waits for this thread, which would be waiting for the action. Events are therefore
        // processed until the worker sets done.
        EXPECT_TRUE(
            TavrelTest::processEventsUntil([&] { return done.load(); }, std::chrono::seconds(30)));
        worker.join();
        return result;
    }
    // The "&" in the subject is deliberate: unencoded, it would end the subject value in the
    // link's query at "Subject ".
    std::shared_ptr<VKTCreateMailWithAttachmentsAction> mail(const QList<QUrl> &attachments)
    {
        return std::make_shared<VKTCreateMailWithAttachmentsAction>(
            u"support@tavrel.org"_s, u"Subject & more"_s, u"Body"_s, attachments);
    }
    // Splits the query before decoding, so an encoded "&" or line break inside the body comes back
    // as part of the body.
    static QString bodyOf(const QUrl &url)
    {
        return QUrlQuery(url).queryItemValue(u"body"_s, QUrl::FullyDecoded);
    }

    MailRecordingLauncher launcher;
    QList<QUrl> opened;
    QList<QStringList> shown;
    QTemporaryDir folder;
};

// --- Mail with attachments ---

TEST_F(MailFixture, TheMailProgramTakesTheFilesAndTheBodyAsItIs)
{
    Platform::MailComposer::setMailProgramPath(u"/usr/bin/xdg-email"_s);
    const auto action = mail({ QUrl::fromLocalFile(u"/tmp/a.vrqinfo"_s) });
    ASSERT_TRUE(perform(action)->isUnchanged());
    EXPECT_TRUE(action->sharingServiceSucessful());
    ASSERT_EQ(launcher.requests.size(), 1u);
    const QStringList arguments = launcher.requests[0].arguments;
    // One switch for the encoding, a pair for each attachment and the link at the end: 1 + 2 * 1 +
    // 1 = 4.
    ASSERT_EQ(arguments.size(), 4);
    EXPECT_EQ(arguments.mid(0, 3),
              QStringList({ u"--utf8"_s, u"--attach"_s, u"/tmp/a.vrqinfo"_s }));
    // The mail program attaches the files itself, so the body carries no request to drag them in,
    // unlike on the link route.
    EXPECT_EQ(bodyOf(QUrl(arguments[3])), u"Body"_s);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(MailFixture, AFailingMailProgramFailsTheAction)
{
    Platform::MailComposer::setMailProgramPath(u"/usr/bin/xdg-email"_s);
    launcher.status = 3;
    const auto action = mail({});
    const VKTActionResultPtr result = perform(action);
    ASSERT_TRUE(result->isFailure());
    EXPECT_FALSE(action->sharingServiceSucessful());
    // The action keeps the same error that its result carries, so a caller may ask either of them.
    EXPECT_EQ(action->sharingServiceError(), result->error());
}

TEST_F(MailFixture, WithoutAMailProgramTheLinkAndTheWindowCarryTheMail)
{
    Platform::MailComposer::setMailProgramPath(u""_s);
    const auto action
        = mail({ QUrl::fromLocalFile(u"/tmp/a.vrqinfo"_s), QUrl::fromLocalFile(u"/tmp/b"_s) });
    ASSERT_TRUE(perform(action)->isUnchanged());
    ASSERT_EQ(opened.size(), 1);
    // A link cannot carry files, so the body opens with the request to drag them in, followed by
    // blank lines for the message and then the original text.
    EXPECT_EQ(bodyOf(opened[0]),
              u"(drag the info files from Tavrel into this mail and write your message "
              u"here)\n\n\n\nBody"_s);
    EXPECT_EQ(QUrlQuery(opened[0]).queryItemValue(u"subject"_s, QUrl::FullyDecoded),
              u"Subject & more"_s);
    // Both files appear in a single window, in the order in which they were attached.
    EXPECT_EQ(shown, QList<QStringList>({ { u"/tmp/a.vrqinfo"_s, u"/tmp/b"_s } }));
    EXPECT_TRUE(launcher.requests.empty());
}

TEST_F(MailFixture, WithoutAttachmentsTheLinkAloneKeepsTheBody)
{
    Platform::MailComposer::setMailProgramPath(u""_s);
    ASSERT_TRUE(perform(mail({}))->isUnchanged());
    ASSERT_EQ(opened.size(), 1);
    // With nothing to drag, the hint is left out and no window appears.
    EXPECT_EQ(bodyOf(opened[0]), u"Body"_s);
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(MailFixture, ALinkNobodyOpensIsAFailure)
{
    Platform::MailComposer::setMailProgramPath(u""_s);
    Platform::MailComposer::setURLOpener([](const QUrl &) { return false; });
    EXPECT_TRUE(perform(mail({ QUrl::fromLocalFile(u"/tmp/a"_s) }))->isFailure());
    EXPECT_TRUE(perform(mail({}))->isFailure());
    // The window depends on the link having been opened; otherwise the user would be offered files
    // with no mail to drop them into.
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(MailFixture, CancelledBeforeNoMailIsMade)
{
    // Covers both routes, each with and without an attachment: four runs, none of which may leave
    // a trace in any recorder.
    for (const QString &program : { u"/usr/bin/xdg-email"_s, u""_s }) {
        Platform::MailComposer::setMailProgramPath(program);
        EXPECT_TRUE(perform(mail({ QUrl::fromLocalFile(u"/tmp/a"_s) }), true)->isCancelled());
        EXPECT_TRUE(perform(mail({}), true)->isCancelled());
    }
    EXPECT_TRUE(launcher.requests.empty());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(shown.isEmpty());
}

struct PreconditionCase
{
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    const char *name;
    QString recipient;
    QString subject;
    QString body;
    QList<QUrl> attachments;
    // A part of the expected assertion text, not the whole of it.
    QString reason;
};

class MailPreconditions : public ::testing::TestWithParam<PreconditionCase>
{
};

TEST_P(MailPreconditions, FailTheAssertion)
{
    const PreconditionCase &test = GetParam();
    // Constructing the action is enough to trip the assertion; it is never performed, which is why
    // this suite needs neither the launcher nor the other hooks.
    EXPECT_TRUE(TavrelTest::reasonOf([&] {
                    (void)VKTCreateMailWithAttachmentsAction(test.recipient, test.subject,
                                                             test.body, test.attachments);
                }).contains(test.reason));
}

// Each case spoils exactly one argument and keeps the others valid, so the reason can only come
// from that one. In NotAFile the attachment is a well-formed URL, but not one of a local file.
INSTANTIATE_TEST_SUITE_P(
    Cases, MailPreconditions,
    ::testing::Values(
        PreconditionCase { "NoRecipient", u""_s, u"s"_s, u"b"_s, {}, u"email recipient not set"_s },
        PreconditionCase { "NoSubject", u"a@b.c"_s, u""_s, u"b"_s, {}, u"subject not set"_s },
        PreconditionCase { "NoBody", u"a@b.c"_s, u"s"_s, u""_s, {}, u"bodyText not set"_s },
        PreconditionCase { "NotAFile",
                           u"a@b.c"_s,
                           u"s"_s,
                           u"b"_s,
                           { QUrl(u"https://example.org/x"_s) },
                           u"attachments must be URLs"_s }),
    [](const ::testing::TestParamInfo<PreconditionCase> &info) { return info.param.name; });

// --- Failure report ---

TEST_F(MailFixture, TheFailureReportHoldsTheSourcesAndTheDetailedErrors)
{
    const QString sources = folder.filePath(u"sources"_s);
    ASSERT_TRUE(FS::ensureDirectory(sources));
    writeAll(sources + u"/a.html"_s, "<p>a</p>");
    writeAll(sources + u"/b.rtf"_s, "{\\rtf1}");
    writeAll(sources + u"/empty.txt"_s, "");
    writeAll(sources + u"/c\\d.html"_s, "<p>c</p>"); // a name some unpackers split
    const QString out = folder.filePath(u"report"_s);
    // The first set goes into the folder "QHTML" of the archive, the second into "generic".
    const auto action = std::make_shared<VKTCreateQHTMLConverterFeedbackMailAction>(
        QUrl::fromLocalFile(out),
        QSet<QUrl>({ QUrl::fromLocalFile(sources + u"/a.html"_s),
                     QUrl::fromLocalFile(sources + u"/gone.html"_s),
                     QUrl::fromLocalFile(sources + u"/c\\d.html"_s) }),
        QSet<QUrl>({ QUrl::fromLocalFile(sources + u"/b.rtf"_s),
                     QUrl::fromLocalFile(sources + u"/empty.txt"_s) }),
        QVariantList({ u"first \"quoted\"\nline"_s, u"plain"_s }), u"Failure-Report.vrqinfo"_s);
    ASSERT_TRUE(perform(action)->isUnchanged());
    EXPECT_EQ(action->zipFile(), QUrl::fromLocalFile(out + u"/Failure-Report.vrqinfo"_s));
    const auto entries = TavrelTest::readZipArchive(out + u"/Failure-Report.vrqinfo"_s);
    ASSERT_TRUE(entries);
    // Of five sources, the missing gone.html and the empty empty.txt are skipped without failing
    // the report; the three others and the error text make four entries. A QSet has no fixed
    // order, so the action itself has to put a.html before c_d.html. The backslash becomes an
    // underscore.
    EXPECT_EQ(mailEntryNames(*entries),
              QStringList({ u"QHTML/a.html"_s, u"QHTML/c_d.html"_s, u"generic/b.rtf"_s,
                            u"DetailedErrors.txt"_s }));
    EXPECT_EQ(entries->at(0).bytes, "<p>a</p>");
    EXPECT_EQ(entries->at(1).bytes, "<p>c</p>");
    // The entry with quotes and a line break is wrapped in quotes, but its inner quotes and the
    // break stay unescaped; the simple word stands bare.
    const QByteArray detailed = "(\n    \"first \"quoted\"\nline\",\n    plain\n)";
    EXPECT_EQ(entries->at(3).bytes, detailed);
    // The text also remains as a file beside the archive, with the same bytes.
    EXPECT_EQ(readAll(out + u"/DetailedErrors.txt"_s), detailed);
}

TEST_F(MailFixture, AReportOfGoneFilesWithoutErrorsIsAnEmptyArchive)
{
    // The folder does not exist yet; the action creates it.
    const QString out = folder.filePath(u"report"_s);
    const auto action = std::make_shared<VKTCreateQHTMLConverterFeedbackMailAction>(
        QUrl::fromLocalFile(out), QSet<QUrl>({ QUrl::fromLocalFile(out + u"/gone"_s) }),
        QSet<QUrl>(), std::nullopt, u"R.vrqinfo"_s);
    ASSERT_TRUE(perform(action)->isUnchanged());
    const auto entries = TavrelTest::readZipArchive(out + u"/R.vrqinfo"_s);
    ASSERT_TRUE(entries);
    // Nothing to report still yields a readable archive, so a caller can attach it without a
    // special case.
    EXPECT_TRUE(entries->isEmpty());
    EXPECT_FALSE(FS::exists(out + u"/DetailedErrors.txt"_s));
}

TEST_F(MailFixture, DetailedErrorsThatCannotBeWrittenFailTheReport)
{
    // The disk is full when the text is written.
    const QString out = folder.filePath(u"report"_s);
    ASSERT_TRUE(FS::ensureDirectory(out));
    // On Linux, /dev/full can be opened but refuses every write for lack of space. The action
    // reaches it by writing through the link at the name it uses for the text.
    ASSERT_TRUE(FS::createSymbolicLink(out + u"/DetailedErrors.txt"_s, u"/dev/full"_s));
    const auto action = std::make_shared<VKTCreateQHTMLConverterFeedbackMailAction>(
        QUrl::fromLocalFile(out), QSet<QUrl>(), QSet<QUrl>(), QVariantList({ u"error"_s }),
        u"R.vrqinfo"_s);
    const VKTActionResultPtr result = perform(action);
    ASSERT_TRUE(result->isFailure());
    EXPECT_EQ(result->error().code(), Platform::FileWriteUnknownError);
    // The failed text stops the report before an archive appears under its final name, so no
    // incomplete report can be mailed.
    EXPECT_FALSE(FS::exists(out + u"/R.vrqinfo"_s));
}

// --- Feedback mail ---

TEST(FeedbackMailBody, NamesBothArchivesAndTheVersion)
{
    EXPECT_EQ(VKTCreateFeedbackMailAction::bodyText(u"General.vrqinfo"_s, u"Projects.vrqinfo"_s,
                                                    u"Tavrel v1.2"_s),
              u"(write your message here)\n\n\n\nNOTE:\nThis report contains info about your "
              u"computer (such as CPU model, old Tavrel crash logs, free disk space etc.) in the "
              u"file “General.vrqinfo”.\nThe file “Projects.vrqinfo” contains your project "
              u"database, including code names etc., but excluding memo, comment, or document "
              u"content. Your data will not be given to third parties and only used for "
              u"technical improvement.\n\nTavrel v1.2"_s);
}

TEST_F(MailFixture, TheFeedbackMailAttachesBothArchivesForSupport)
{
    const QString root = QDir(folder.path()).canonicalPath();
    // Moves the application files into the temporary folder before the action runs, so the
    // archives are built from there and not from the user's own library.
    Platform::UserDefaults::standardUserDefaults().setObject(
        QString(root + u"/Lib"_s), VKTResourceManager::applicationFilesPathDefaultsKey());
    VKTSupportDataAction::Sources sources;
    sources.currentLog = [] { return std::optional<QString>(u"log\n"_s); };
    // No value stands for a missing earlier log, which must not keep the archive from being
    // written.
    sources.previousLog = [] { return std::optional<QString>(); };
    sources.systemInformation = [] { return u"\n{\n}\n{\n}"_s; };
    VKTSupportDataAction::setDefaultSources(sources);
    Platform::MailComposer::setMailProgramPath(u"/usr/bin/xdg-email"_s);

    const VKTActionResultPtr result = perform(std::make_shared<VKTCreateFeedbackMailAction>());
    // Both resets come before the first ASSERT, which leaves the test on failure; the replaced
    // sources and the location would otherwise carry over into later tests.
    VKTSupportDataAction::setDefaultSources({});
    VKTResourceManager::sharedResourceManager().resetApplicationFilesLocation();
    ASSERT_TRUE(result->isUnchanged());

    ASSERT_EQ(launcher.requests.size(), 1u);
    const QStringList arguments = launcher.requests[0].arguments;
    // Two attachments give 1 + 2 * 2 + 1 = 6 arguments, with the paths at 2 and 4 and the link at
    // 5.
    ASSERT_EQ(arguments.size(), 6);
    const QString projects = arguments[2];
    const QString general = arguments[4];
    EXPECT_EQ(QFileInfo(projects).fileName(), u"Projects.vrqinfo"_s);
    EXPECT_EQ(QFileInfo(general).fileName(), u"General.vrqinfo"_s);
    EXPECT_EQ(QFileInfo(projects).absolutePath(), QFileInfo(general).absolutePath());
    EXPECT_TRUE(TavrelTest::readZipArchive(projects).has_value());
    const auto info = TavrelTest::readZipArchive(general);
    ASSERT_TRUE(info);
    EXPECT_TRUE(mailEntryNames(*info).contains(u"Logfiles.txt"_s));
    const QUrl link(arguments[5]);
    EXPECT_EQ(link.path(), u"support@tavrel.org"_s);
    EXPECT_EQ(QUrlQuery(link).queryItemValue(u"subject"_s, QUrl::FullyDecoded),
              u"Tavrel Mac Feedback"_s);
    // Only the beginning is compared here; NamesBothArchivesAndTheVersion checks the full wording.
    EXPECT_TRUE(QUrlQuery(link)
                    .queryItemValue(u"body"_s, QUrl::FullyDecoded)
                    .startsWith(u"(write your message here)"_s));
    // The archives outlive the action, since the mail program reads them afterwards. They share
    // one folder, as checked above, so a single removal clears both.
    QDir(QFileInfo(projects).absolutePath()).removeRecursively();
}

} // namespace
