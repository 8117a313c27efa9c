// The debug menu: it is added only when the user default asks for it, with its items in order;
// the validation of its commands (what shows, what stays hidden for want of test commands and an
// update feed); the migration table's page, written and opened; and the logging settings it
// changes: the minimum level with its check mark, a format bit stored in the defaults, and a
// source-file filter that an invalid pattern clears while the field keeps the text typed.

#include "TestSupport/TavrelTest.h"

#include "Migration/VKTMigrationManager.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/UserInterfaceValidation.h"
#include "Platform/AppKit/Window.h"
#include "Platform/AppKit/WindowDelegate.h"
#include "Platform/AppKit/Workspace.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Shell/VKTLogger.h"
#include "ShellUI/VKTAppDelegate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QWidgetAction>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Drives the application delegate's debug commands directly and reads their effects back from menu
// items, user defaults, a log file and recorded URLs. The validation cases need just a fresh
// delegate and an item that records what validation does to it. The other tests share a fixture
// that builds a logger on a temporary file and hands it to the delegate before the menu is
// injected. The migration page cases add a redirected temporary folder on top of that fixture.
// Because the user defaults and the environment are shared by the whole process, teardown puts
// back what the tests changed there.
class DebugRecordingItem : public Platform::UserInterfaceItem
{
public:
    explicit DebugRecordingItem(QString action)
        : m_action(std::move(action))
    { }
    QString action() const override { return m_action; }
    // The parameter hides the member of the same name, so the assignment needs the explicit this.
    void setHidden(bool hidden) override { this->hidden = hidden; }

    // Starts as shown, so a command whose validation leaves visibility alone counts as not hidden.
    bool hidden = false;

private:
    QString m_action;
};

// One command with the two answers expected of its validation. They are independent:
// "CrashWithoutTelemetry" is disabled yet shown, "NoFeed" is disabled and hidden.
struct DebugValidationCase
{
    const char *name;
    const char *action;
    bool enabled;
    bool hidden;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in its messages;
// without it the struct would be dumped as raw bytes.
void PrintTo(const DebugValidationCase &c, std::ostream *os)
{
    *os << c.name;
}

class DebugMenuValidationTest : public ::testing::TestWithParam<DebugValidationCase>
{
};

TEST_P(DebugMenuValidationTest, ValidatesItsItems)
{
    const DebugValidationCase &c = GetParam();
    VKTAppDelegate delegate;
    DebugRecordingItem item(QString::fromLatin1(c.action));
    // Validation has to run before the hidden flag is read, since hiding is a side effect it has
    // on the item.
    EXPECT_EQ(delegate.validateUserInterfaceItem(item), c.enabled);
    EXPECT_EQ(item.hidden, c.hidden);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DebugMenuValidationTest,
    ::testing::Values(
        DebugValidationCase { "Observers", "logNotificationCenterObservers:", true, false },
        DebugValidationCase { "CrashWithoutTelemetry", "testCrash:", false, false },
        DebugValidationCase { "UndoManager", "checkUndoManager:", true, false },
        DebugValidationCase { "ResponderChain", "traceResponderChain:", true, false },
        DebugValidationCase { "LogLevel", "changeLogLevel:", true, false },
        DebugValidationCase { "LogFormat", "changeLogFormat:", true, false },
        DebugValidationCase { "Filter", "changeSourceFileFilter:", true, false },
        DebugValidationCase { "Migrations", "showMigrations:", true, false },
        // Shown, and enabled only by a project controller or an editor further along.
        DebugValidationCase { "LongRunningAction", "testLongRunningAction:", false, false },
        DebugValidationCase { "NewTestQuotations", "newTestQuotations:", false, false },
        DebugValidationCase { "ModifyTestQuotations", "modifyTestQuotations:", false, false },
        DebugValidationCase { "NoFeed", "showReleaseNotes:", false, true }),
    [](const ::testing::TestParamInfo<DebugValidationCase> &info) {
        // The name becomes the last part of the test's name, so it must be unique in the list and
        // hold letters, digits or underscores, with no spaces.
        return std::string(info.param.name);
    });

// Flattens a menu to its titles, with "-" for a separator, so that one list comparison checks
// wording, order and grouping together. The menu must not be null; callers assert that first.
QStringList titlesOf(Platform::Menu *menu)
{
    QStringList titles;
    for (Platform::MenuItem *item : menu->items())
        titles.append(item->isSeparator() ? u"-"_s : item->title());
    return titles;
}

class DebugMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_logFile.open());
        // The logger gets a descriptor of its own on the file, apart from the one the temporary
        // file object holds. Append mode puts each write at the end, whatever the position of
        // other handles.
        m_descriptor
            = ::open(QFile::encodeName(m_logFile.fileName()).constData(), O_WRONLY | O_APPEND);
        ASSERT_GE(m_descriptor, 0);
        VKTLogger::Options options;
        options.consoleDescriptor = m_descriptor;
        options.userDefaults = &defaults();
        // Info is the level the level test expects to find checked, at index 2, before it changes
        // anything.
        options.logLevel = VKTLogLevelInfo;
        m_logger = std::make_unique<VKTLogger>(options);
        // A known start for the format test, which expects Time checked and Thread unchecked.
        m_logger->setLogFormat(VKTLogFormatDate | VKTLogFormatTime);
        // The delegate receives a plain pointer; the fixture keeps ownership of the logger.
        m_delegate.setDebugLogger(m_logger.get());
    }
    void TearDown() override
    {
        // The logger goes before its descriptor is closed, so it cannot write to a closed
        // descriptor or to one the system has since reused.
        m_logger.reset();
        ::close(m_descriptor);
        // These keys live in the standard defaults and would leak into the next test: the first
        // menu test needs the debug menu key absent, and the lookup table test needs its item to
        // start unchecked.
        for (const QString &key : { VKTAppDelegate::showDebugMenuDefaultsKey(),
                                    VKTAppDelegate::recreateMissingTextLookupTablesDefaultsKey(),
                                    u"VKTLogger.logFormat"_s })
            defaults().removeObjectForKey(key);
    }
    static Platform::UserDefaults &defaults()
    {
        return Platform::UserDefaults::standardUserDefaults();
    }
    // Sets the default before injecting, because the delegate returns no item without it. The
    // result is null when nothing was injected.
    Platform::Menu *injectedMenu()
    {
        defaults().setBool(true, VKTAppDelegate::showDebugMenuDefaultsKey());
        Platform::MenuItem *item = m_delegate.injectDebugMenu();
        return item ? item->submenu() : nullptr;
    }
    // Goes through item 0 of the debug menu, "Logging"; index 0 below it holds the levels and
    // index 1 the formats. The item at the index must exist, but its submenu may be null, so
    // callers assert the result.
    Platform::Menu *loggingSubmenu(int index)
    {
        Platform::Menu *logging = injectedMenu()->items().value(0)->submenu();
        return logging->items().value(index)->submenu();
    }
    QString log()
    {
        // Waits for pending messages to reach the file; a read straight after a command could
        // otherwise miss its line.
        m_logger->waitUntilWritten();
        QFile file(m_logFile.fileName());
        // An ASSERT macro returns without a value and would not compile in a function that returns
        // a string, so this is an EXPECT.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QString::fromUtf8(file.readAll());
    }

    QTemporaryFile m_logFile;
    int m_descriptor = -1;
    std::unique_ptr<VKTLogger> m_logger;
    VKTAppDelegate m_delegate;
};

TEST_F(DebugMenuTest, IsAddedOnlyWhenTheDefaultAsks)
{
    // The key is absent here, and explicitly false in the next call; both must give no menu.
    EXPECT_EQ(m_delegate.injectDebugMenu(), nullptr);
    defaults().setBool(false, VKTAppDelegate::showDebugMenuDefaultsKey());
    EXPECT_EQ(m_delegate.injectDebugMenu(), nullptr);
    // Counted after the refused calls, so the later checks for one more item measure the
    // successful injection alone.
    const qsizetype menus = m_delegate.mainMenu()->items().size();
    EXPECT_NE(m_delegate.mainMenu()->items().constLast()->title(), u"🐞"_s);

    Platform::Menu *menu = injectedMenu();
    ASSERT_NE(menu, nullptr);
    // At the end of the main menu.
    ASSERT_EQ(m_delegate.mainMenu()->items().size(), menus + 1);
    EXPECT_EQ(m_delegate.mainMenu()->items().constLast()->title(), u"🐞"_s);
    EXPECT_EQ(titlesOf(menu),
              (QStringList { u"Logging"_s, u"Log Notification Center Observers"_s, u"-"_s,
                             u"💣 Crash"_s, u"-"_s, u"Show Migrations"_s, u"Check Undo Manager"_s,
                             u"Trace Responder Chain"_s, u"Recreate Missing Text Lookup Tables"_s,
                             u"Test Long Running Action"_s, u"New Test Quotations"_s,
                             u"Modify Test Quotations"_s, u"-"_s, u"Release Notes"_s }));
    // Added once.
    m_delegate.injectDebugMenu();
    EXPECT_EQ(m_delegate.mainMenu()->items().size(), menus + 1);
}

TEST_F(DebugMenuTest, LevelItemsMoveTheCheckMark)
{
    Platform::Menu *levels = loggingSubmenu(0);
    ASSERT_NE(levels, nullptr);
    const QList<Platform::MenuItem *> items = levels->items();
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(items[1]->title(), u"🐞 Debug"_s);
    // The level is recovered from the item's title, so changing a title also touches how the level
    // is found.
    EXPECT_EQ(VKTAppDelegate::logLevelForTitle(items[5]->title()), 5u);
    EXPECT_EQ(Platform::ActionItem::state(items[2]), Platform::ControlState::On);

    m_delegate.changeLogLevel(items[1]);
    EXPECT_EQ(m_logger->logLevel(), unsigned(VKTLogLevelDebug));
    // Checks all six items, not just the new one: the mark has to leave index 2 as well as arrive
    // at index 1.
    for (int i = 0; i < items.size(); ++i)
        EXPECT_EQ(Platform::ActionItem::state(items[i]),
                  i == 1 ? Platform::ControlState::On : Platform::ControlState::Off)
            << i;
    EXPECT_TRUE(log().contains(u"Changed minimum log level to Debug"_s));
}

TEST_F(DebugMenuTest, FormatItemsFlipTheirBitAndStoreTheFormat)
{
    Platform::Menu *formats = loggingSubmenu(1);
    ASSERT_NE(formats, nullptr);
    const QList<Platform::MenuItem *> items = formats->items();
    ASSERT_EQ(titlesOf(formats),
              (QStringList { u"Date"_s, u"Time"_s, u"Thread"_s, u"Sourcefile & Linenumber"_s,
                             u"Function"_s }));
    EXPECT_EQ(Platform::ActionItem::state(items[1]), Platform::ControlState::On);
    EXPECT_EQ(Platform::ActionItem::state(items[2]), Platform::ControlState::Off);

    m_delegate.changeLogFormat(items[1]); // Time off
    // Date and Time were set, and flipping Time leaves Date alone.
    EXPECT_EQ(m_logger->logFormat(), unsigned(VKTLogFormatDate));
    EXPECT_EQ(Platform::ActionItem::state(items[1]), Platform::ControlState::Off);
    EXPECT_EQ(defaults().integerForKey(u"VKTLogger.logFormat"_s), VKTLogFormatDate);

    m_delegate.changeLogFormat(items[2]); // Thread on
    // The flip starts from the current format, not the initial one: Date plus Thread, with Time
    // still off from the step before.
    EXPECT_EQ(m_logger->logFormat(), unsigned(VKTLogFormatDate | VKTLogFormatThread));
    EXPECT_EQ(Platform::ActionItem::state(items[2]), Platform::ControlState::On);
}

TEST_F(DebugMenuTest, FilterFieldSetsAndClearsTheFilter)
{
    Platform::Menu *logging = injectedMenu()->items().value(0)->submenu();
    // The field is looked up by object name among the menu's descendants, so renaming the object
    // breaks this test.
    QLineEdit *field = logging->findChild<QLineEdit *>(u"sourceFileFilterField"_s);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), u"(VKT|WZ)"_s);

    field->setText(u"VKTApp"_s);
    m_delegate.changeSourceFileFilter(field);
    EXPECT_EQ(m_logger->sourceFileFilter(), u"VKTApp"_s);

    // An unclosed group is an invalid regular expression. The filter still holds "VKTApp" at this
    // point, so an empty result proves it was cleared and not merely left alone.
    field->setText(u"(unclosed"_s);
    m_delegate.changeSourceFileFilter(field);
    EXPECT_TRUE(m_logger->sourceFileFilter().isEmpty());
    EXPECT_EQ(field->text(), u"(unclosed"_s);

    // Sets a filter again, because the invalid pattern already emptied it and clearing the field
    // would otherwise prove nothing.
    field->setText(u"VKTApp"_s);
    m_delegate.changeSourceFileFilter(field);
    field->clear();
    m_delegate.changeSourceFileFilter(field);
    EXPECT_TRUE(m_logger->sourceFileFilter().isEmpty());
}

// Stands in for the system's URL opener while it is in scope and records the requests. Destruction
// resets the launcher to null, not to an earlier one, so instances must not be nested.
class OpenedURLs : public Platform::WorkspaceLauncher
{
public:
    OpenedURLs() { Platform::Workspace::setLauncher(this); }
    ~OpenedURLs() override { Platform::Workspace::setLauncher(nullptr); }
    bool openUrl(const QUrl &url) override
    {
        urls.append(url);
        // Reports success, so the caller proceeds as if the page had really opened.
        return true;
    }
    bool startDetached(const QString &, const QStringList &) override { return false; }
    QList<QUrl> urls;
};

TEST_F(DebugMenuTest, MigrationsPageHoldsTheTableWithItsCellsEscaped)
{
    // The rows are made up: one with all cells filled, one with three empty cells and markup in
    // the last, so the expected HTML does not depend on the real migrations.
    const QString page = VKTAppDelegate::migrationsPage(
        VKTMigrationManager::debugTableHeadings(),
        { { u"8.4.4"_s, u"560"_s, u"10"_s, u"VKTStepA(Project)"_s },
          { QString(), QString(), QString(), u"<b>A & B</b>"_s } });
    EXPECT_TRUE(page.contains(u"<tr><th>App-Release-Version</th><th>Migration-Number</th>"
                              "<th>Model-Version</th><th>Data-Migrations (Scope)</th></tr>"_s));
    EXPECT_TRUE(page.contains(u"<tr><td class=\"right\">8.4.4</td><td class=\"right\">560</td>"
                              "<td class=\"right\">10</td><td>VKTStepA(Project)</td></tr>"_s));
    EXPECT_TRUE(page.contains(u"<td>&lt;b&gt;A &amp; B&lt;/b&gt;</td>"_s));
    // Rules out an unescaped copy of the cell elsewhere on the page, which the check for the
    // escaped one would not notice.
    EXPECT_FALSE(page.contains(u"<b>A"_s));
    EXPECT_TRUE(page.contains(u"table style=\"width:100%\""_s));
}

// What the temporary folder holds when the page is written.
enum class PageFolder { Empty, LinkAtPageName, Missing };

struct ShowMigrationsCase
{
    const char *name;
    PageFolder folder;
    // False means that no URL may be opened at all.
    bool shown;
};

void PrintTo(const ShowMigrationsCase &c, std::ostream *os)
{
    *os << c.name;
}

// The base fixture already derives from the GoogleTest base class, so the parameter comes from the
// interface class; TestWithParam would bring in that base a second time.
class ShowMigrationsTest : public DebugMenuTest,
                           public ::testing::WithParamInterface<ShowMigrationsCase>
{
protected:
    void SetUp() override
    {
        // Runs before TMPDIR changes: the base creates its log file in the usual temporary folder,
        // while the redirected one does not exist yet.
        DebugMenuTest::SetUp();
        ASSERT_TRUE(m_folder.isValid());
        // A null value means the variable was unset, as opposed to set but empty; teardown tells
        // the two apart to restore the exact state.
        m_oldTemporaryFolder = qgetenv("TMPDIR");
        // Only the path is set here. The test body creates the folder, or leaves it missing for
        // the failing case.
        qputenv("TMPDIR", QFile::encodeName(m_folder.filePath(u"tmp"_s)));
    }
    void TearDown() override
    {
        if (m_oldTemporaryFolder.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_oldTemporaryFolder);
        DebugMenuTest::TearDown();
    }
    QTemporaryDir m_folder;
    QByteArray m_oldTemporaryFolder;
};

TEST_P(ShowMigrationsTest, WritesThePageAndOpensIt)
{
    const ShowMigrationsCase &c = GetParam();
    const QString temporary = m_folder.filePath(u"tmp"_s);
    const QString path = QDir(temporary).filePath(u"migrations.html"_s);
    // Someone else's file, linked from the page's name in the shared folder.
    const QString other = m_folder.filePath(u"other.txt"_s);
    {
        QFile file(other);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a page\n");
    }
    if (c.folder != PageFolder::Missing)
        ASSERT_TRUE(QDir().mkpath(temporary));
    // The page's path now points at the other file, so a plain write to that path would follow the
    // link and overwrite it.
    if (c.folder == PageFolder::LinkAtPageName)
        ASSERT_TRUE(QFile::link(other, path));

    OpenedURLs opened;
    m_delegate.showMigrations(nullptr);

    // Checked ahead of the branch on the expected outcome, so the other file must stay intact in
    // all three cases.
    QFile otherFile(other);
    ASSERT_TRUE(otherFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(otherFile.readAll(), QByteArray("not a page\n"));
    if (!c.shown) {
        EXPECT_TRUE(opened.urls.isEmpty());
        return;
    }
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls.constFirst(), QUrl::fromLocalFile(path));
    // The link must have been replaced by a regular file, not written through.
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(file.readAll());
    const QList<QStringList> rows = VKTMigrationManager::defaultManager().debugTable();
    ASSERT_FALSE(rows.isEmpty());
    // One row for the headings plus one for each migration: a table of 3 rows gives 4.
    EXPECT_EQ(page.count(u"<tr>"_s), rows.size() + 1);
    EXPECT_TRUE(page.contains(rows.constFirst().constLast().toHtmlEscaped()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShowMigrationsTest,
    ::testing::Values(ShowMigrationsCase { "Fresh", PageFolder::Empty, true },
                      ShowMigrationsCase { "LinkReplaced", PageFolder::LinkAtPageName, true },
                      ShowMigrationsCase { "NoFolderNothingShown", PageFolder::Missing, false }),
    [](const auto &info) { return std::string(info.param.name); });

// Being a responder as well as a delegate lets the trace report it; the object it exposes supplies
// the name the test searches for.
class TracedWindowDelegate : public Platform::WindowDelegate, public Platform::Responder
{
public:
    QObject *responderObject() override { return &object; }
    QObject object;
};

TEST_F(DebugMenuTest, TheTraceNamesTheKeyWindowsDelegateAfterTheWindow)
{
    Platform::Window window;
    TracedWindowDelegate windowDelegate;
    windowDelegate.object.setObjectName(u"tracedDelegate"_s);
    window.setDelegate(&windowDelegate);
    window.makeKeyAndOrderFront();
    // The trace is expected to begin its window part at the key window, so without this the later
    // checks would fail for an unrelated reason.
    ASSERT_EQ(Platform::Application::shared().keyWindow(), &window);

    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
    m_delegate.traceResponderChain(nullptr);
    // Joined into one text, so that the order of the lines can be compared by position.
    QString text;
    for (const auto &line : sink.lines())
        text += line.message + u'\n';
    const qsizetype begin = text.indexOf(u"******** Begin Trace ********"_s);
    const qsizetype keyWindow = text.indexOf(u"Key window:"_s);
    const qsizetype delegateLine = text.indexOf(u"(delegate): <QObject: "_s);
    const qsizetype application = text.indexOf(u"NSApp:"_s);
    // Asserting the first position is enough for the rest: a missing text gives -1, which fails
    // the less-than check against the position before it.
    ASSERT_GE(begin, 0) << text.toStdString();
    EXPECT_LT(begin, keyWindow);
    EXPECT_LT(keyWindow, delegateLine) << text.toStdString();
    EXPECT_LT(delegateLine, application) << text.toStdString();
    EXPECT_TRUE(text.contains(u"tracedDelegate"_s)) << text.toStdString();
    // The delegate is declared after the window and so is destroyed first; detaching it keeps the
    // window from holding a dangling pointer.
    window.setDelegate(nullptr);
    window.orderOut();
}

TEST_F(DebugMenuTest, LookupTableItemTogglesItsDefault)
{
    // Separators count as items: with "Logging" at 0 and separators at 2 and 4, the lookup table
    // item is at 8.
    Platform::MenuItem *item = injectedMenu()->items().value(8);
    ASSERT_NE(item, nullptr);
    const QString key = VKTAppDelegate::recreateMissingTextLookupTablesDefaultsKey();
    EXPECT_TRUE(Platform::UserInterfaceValidation::validateAction(item));
    EXPECT_EQ(Platform::ActionItem::state(item), Platform::ControlState::Off);
    item->trigger();
    EXPECT_TRUE(defaults().boolForKey(key));
    // Validation is what brings the check mark in line with the default, so it runs again after
    // the trigger and before the state is read.
    EXPECT_TRUE(Platform::UserInterfaceValidation::validateAction(item));
    EXPECT_EQ(Platform::ActionItem::state(item), Platform::ControlState::On);
    item->trigger();
    EXPECT_FALSE(defaults().boolForKey(key));
}

} // namespace
