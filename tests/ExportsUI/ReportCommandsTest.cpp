// The report commands of a project window over a real store, with a recording presenter: each
// preset reaches the options window with its name, kind, templates and grouping; the window
// keeps the last options window; the commands are disabled, saying why, until a presenter is
// installed; the stylesheet reports show a preview only for a page that was written.

#include "../ProjectWindowUI/ProjectWindowFixture.h"

#include "Exports/VKTReportInfo.h"
#include "Exports/VKTReportOption.h"
#include "Exports/VKTReportPresets.h"
#include "ExportsUI/VKTProjectWindowController_Reports.h"
#include "ExportsUI/VKTReportOptionsPresenting.h"
#include "ModelKit/Model/VKTProject.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/UserInterfaceItem.h"

#include <QFile>

using namespace Qt::StringLiterals;
namespace Reports = VKTProjectWindowControllerReports;

namespace {

// Writes \a html at its URL and answers \a answer, or only answers.
class ScriptedReportAction : public VKTProjectAction
{
public:
    QString className() const override { return u"ScriptedReportAction"_s; }
    QUrl url;
    // Compared by address with the window's record later, so a report made for another project
    // would be noticed.
    VKTProject *project = nullptr;
    QUrl stylesheetURL;
    // Starts at 99 because the stylesheet reports are expected to pass 0: if the value were not
    // handed on, the check would see 99 instead of passing by accident.
    quint64 options = 99;
};

// The lists only grow. A test that counts calls for one table row clears the list first, as is
// done for requests and previews, while actions are not cleared and are read from the end.
class RecordingPresenter : public VKTReportOptionsPresenting
{
public:
    // The new object is held twice on return, by the list here and by the caller. The use count of
    // a listed controller therefore tells whether the caller still keeps it.
    std::shared_ptr<QObject> showReportOptions(VKTProjectWindowController &,
                                               const VKTReportOptionsRequest &request) override
    {
        requests.append(request);
        auto controller = std::make_shared<QObject>();
        controllers.append(controller);
        return controller;
    }
    // Nothing is exported here: the arguments are stored on the action, and the page is written
    // later, if at all, by the performer the test installs. The list keeps the concrete type, so
    // the fields can be read without a cast.
    VKTActionPtr reportExportAction(const QUrl &url, VKTProject *project, const QUrl &stylesheetURL,
                                    quint64 options) override
    {
        auto action = std::make_shared<ScriptedReportAction>();
        action->url = url;
        action->project = project;
        action->stylesheetURL = stylesheetURL;
        action->options = options;
        actions.append(action);
        return action;
    }
    void showReportPreview(VKTProjectWindowController &, const QString &title,
                           const QString &htmlString) override
    {
        previews.append({ title, htmlString });
    }

    QList<VKTReportOptionsRequest> requests;
    QList<std::shared_ptr<QObject>> controllers;
    QList<std::shared_ptr<ScriptedReportAction>> actions;
    QList<std::pair<QString, QString>> previews;
};

// The info bits go on the top template only; each relationship becomes a child with nothing else
// set. For example, reportTemplate(0, { 8 }) has infos 0 and one child with relationship 8, and
// without relationships there are no children.
VKTReportOptionTemplate reportTemplate(quint64 infos, QList<quint64> relationships = {})
{
    VKTReportOptionTemplate made;
    made.infos = infos;
    for (const quint64 relationship : relationships) {
        VKTReportOptionTemplate sub;
        sub.relationship = relationship;
        made.optionTemplates.append(sub);
    }
    return made;
}

class ReportCommands : public ProjectWindowTest::ProjectWindowFixture
{
protected:
    void SetUp() override
    {
        // The presenter is set apart from any window, before one exists, so it is not tied to the
        // window made below.
        Reports::install();
        Reports::setPresenter(presenter);
        window = makeWindow();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use the
        // window without checking it again. TearDown still runs.
        ASSERT_NE(window, nullptr);
        // The record lives in the store's project context and is the one the stylesheet actions
        // must carry. Validation also depends on it, as the commands are enabled only while the
        // window has a project.
        projectRecord = VKTProject::insertInManagedObjectContext(stores.project());
        projectRecord->setName(u"Interviews"_s);
        window->setProject(projectRecord);
    }
    void TearDown() override
    {
        // Both settings are made through namespace functions and would outlast this test. The
        // performer a test installs may capture that test's locals by reference, so it must not
        // stay behind.
        Reports::setPresenter(nullptr);
        Reports::setActionPerformer(nullptr);
    }
    // The validation of a menu item of \a selector, with the tool tip it was given.
    bool validated(const QString &selector, QString *toolTip)
    {
        // A fresh item for each call keeps a tool tip written by an earlier validation from being
        // read as the result of this one.
        Platform::MenuItem menuItem(u"Report"_s, selector);
        Platform::ActionItem item(&menuItem);
        // Validation has a second result besides the answer: it writes the tool tip on the menu
        // item, which is why the tip is read only after this call.
        const bool valid = window->validateUserInterfaceItem(item);
        *toolTip = menuItem.toolTip();
        return valid;
    }

    // The fixture holds its own reference, so the recorded calls can still be read after the
    // presenter has been uninstalled with setPresenter(nullptr).
    std::shared_ptr<RecordingPresenter> presenter = std::make_shared<RecordingPresenter>();
    VKTProjectWindowController *window = nullptr;
    VKTProject *projectRecord = nullptr;
    ProjectWindowTest::Beeps beeps;
};

} // namespace

// Each of the seventeen option reports hands the window its name, kind, templates and grouping.
TEST_F(ReportCommands, EachPresetOpensTheOptionsWindowWithItsOptions)
{
    // Separate bits that the templates combine with OR: content | comments is 0x1800, content |
    // ownership is 0x1002 and comments | ownership is 0x802.
    constexpr quint64 content = 0x1000, comments = 0x800, ownership = 0x2;
    // In the rows below, the group reports use 11 followed by the first number of their members'
    // type, so code groups are { 11, 8, 0, 0 }. The three link reports share 9 and differ in the
    // third number.
    const VKTResultType documents { 3, 0, 0, 0 }, quotations { 6, 0, 0, 0 }, memos { 7, 0, 0, 0 },
        codes { 8, 0, 0, 0 };
    const struct
    {
        const char *selector;
        const char *title;
        VKTResultType type;
        // An empty optional equals only another empty one. A row with std::nullopt or {} thus
        // demands that the preset leaves the value unset; a template with infos 0 or a grouping of
        // 0 would not match.
        std::optional<VKTReportOptionTemplate> entityTemplate;
        std::optional<quint64> grouping;
        std::optional<VKTReportOptionTemplate> groupingTemplate;
    } cases[] = {
        { "exportGroupsDocumentsReport:",
          "List of Documents and Associated Groups",
          documents,
          reportTemplate(0, { 8 }),
          {},
          {} },
        { "exportListDocumentGroupsReport:",
          "List of Document Groups and their Members",
          { 11, 3, 0, 0 },
          reportTemplate(0, { 9 }),
          {},
          {} },
        { "exportListDocumentsQuotationsReport:",
          "Commented Quotations by Documents",
          quotations,
          reportTemplate(content | comments),
          5,
          {} },
        { "exportPrintQuotationsTableReport:",
          "Quotations by Code",
          quotations,
          reportTemplate(content),
          2,
          {} },
        { "exportPrintQuotationsInFullReport:", "Quotations by Code with Comments", quotations,
          reportTemplate(content), 2, reportTemplate(comments) },
        { "exportCodeQuoteAuthorReport:",
          "Quotations by Code (Alternative View)",
          quotations,
          reportTemplate(content | ownership, { 1 }),
          2,
          {} },
        { "exportCodebookReport:",
          "Codebook",
          codes,
          reportTemplate(comments | ownership),
          {},
          {} },
        { "exportListCodesReport:",
          "List of Codes and Associated Groups",
          codes,
          reportTemplate(comments | ownership, { 8 }),
          {},
          {} },
        { "exportDocumentsCodesReport:", "List of Codes by Document", codes, std::nullopt, 5,
          reportTemplate(ownership) },
        { "exportListCodeGroupsReport:",
          "List of Code Groups and their Members",
          { 11, 8, 0, 0 },
          reportTemplate(0, { 9 }),
          {},
          {} },
        { "exportTableMemosReport:",
          "All Memos Including Content",
          memos,
          reportTemplate(content | ownership),
          {},
          {} },
        { "exportListMemosReport:",
          "List of Memos and Associated Groups",
          memos,
          reportTemplate(0, { 8 }),
          {},
          {} },
        { "exportMemoTablesReport:",
          "Memos with Content and Linked Quotations",
          memos,
          reportTemplate(content | ownership, { 5 }),
          {},
          {} },
        { "exportListMemoGroupsReport:",
          "List of Memo Groups and their Members",
          { 11, 7, 0, 0 },
          reportTemplate(0, { 9 }),
          {},
          {} },
        { "exportCodeLinksReport:",
          "List of Code-Code Links with Comments",
          { 9, 0, 1, 0 },
          reportTemplate(comments),
          {},
          {} },
        { "exportHyperlinksReport:",
          "List of Hyperlinks with Comments",
          { 9, 0, 2, 0 },
          reportTemplate(comments),
          {},
          {} },
        { "exportMemoMultiLinksReport:",
          "List(s) of Memo Links",
          { 9, 0, 5, 0 },
          reportTemplate(comments),
          {},
          {} },
    };
    // The expected names are built from the display name of the fixture's project, not from the
    // name given to the record in SetUp.
    const QString projectName = project->displayName();
    for (const auto &row : cases) {
        const QString selector = QString::fromLatin1(row.selector);
        // Cleared for each row, so that the size check below counts the requests of this command
        // alone.
        presenter->requests.clear();
        ASSERT_TRUE(window->tryToPerform(selector, nullptr)) << row.selector;
        // Fatal, because first() on an empty list is not allowed. It also catches a command that
        // asks for two windows.
        ASSERT_EQ(presenter->requests.size(), 1) << row.selector;
        const VKTReportOptionsRequest &request = presenter->requests.first();
        // For the codebook row this is the project's display name followed by " - Codebook".
        EXPECT_EQ(request.name, projectName + u" - "_s + QString::fromUtf8(row.title))
            << row.selector;
        EXPECT_TRUE(request.entityResultType == row.type) << row.selector;
        EXPECT_EQ(request.entityOptionTemplate, row.entityTemplate) << row.selector;
        EXPECT_EQ(request.grouping, row.grouping) << row.selector;
        EXPECT_EQ(request.groupingOptionTemplate, row.groupingTemplate) << row.selector;
        EXPECT_EQ(request.managedObjectContext, window->managedObjectContext()) << row.selector;
        EXPECT_EQ(request.projectController, window->projectController()) << row.selector;
    }
    // The 17 rows above and the three stylesheet reports tested further down make 20. A new preset
    // changes this number and needs a row in one of the two tables.
    EXPECT_EQ(VKTReportPresets::selectors().size(), 20);
    // A command that cannot run beeps, as the test without a presenter shows, so silence here
    // means that none of the rows was refused.
    EXPECT_EQ(beeps.count, 0);
}

// A second report replaces the first options window the project window keeps.
TEST_F(ReportCommands, TheLastOptionsWindowIsKept)
{
    window->tryToPerform(u"exportCodebookReport:"_s, nullptr);
    window->tryToPerform(u"exportTableMemosReport:"_s, nullptr);
    ASSERT_EQ(presenter->controllers.size(), 2);
    EXPECT_EQ(Reports::reportOptionsWindowController(*window), presenter->controllers.at(1));
    // The one reference left is the presenter's own list. A count of 2 would mean that the project
    // window still holds the replaced controller.
    EXPECT_EQ(presenter->controllers.at(0).use_count(), 1) << "the first one is let go";
}

// Without a presenter every report command is disabled and says why; with one, enabled while
// the window has a project.
TEST_F(ReportCommands, CommandsWaitForThePresenter)
{
    for (const QString &selector : VKTReportPresets::selectors()) {
        QString toolTip;
        // Needed in every round, since the round before ends with the presenter installed again.
        Reports::setPresenter(nullptr);
        EXPECT_FALSE(validated(selector, &toolTip)) << selector.toStdString();
        EXPECT_EQ(toolTip, u"Reports are not available yet"_s) << selector.toStdString();
        Reports::setPresenter(presenter);
        EXPECT_TRUE(validated(selector, &toolTip)) << selector.toStdString();
        // Back to the item's own text.
        EXPECT_EQ(toolTip, u"Report"_s) << selector.toStdString();
    }
    Reports::setPresenter(nullptr);
    // Performing directly does not depend on the menu item having been validated, so the commands
    // must refuse by themselves. One options report and one stylesheet report are tried, as they
    // reach the presenter through different methods.
    window->tryToPerform(u"exportCodebookReport:"_s, nullptr);
    window->tryToPerform(u"exportTagsCloudReport:"_s, nullptr);
    // One beep for each of the two commands.
    EXPECT_EQ(beeps.count, 2);
    EXPECT_TRUE(presenter->requests.isEmpty());
    EXPECT_TRUE(presenter->actions.isEmpty());
}

// The stylesheet reports: the action gets the resource, the window's project and no options; a
// page that was written is previewed under the report's title, a failed or unchanged run shows
// nothing and leaves no file.
TEST_F(ReportCommands, StylesheetReportsPreviewOnlyAWrittenPage)
{
    const struct
    {
        const char *selector;
        const char *stylesheet;
        const char *title;
        // What the scripted performer answers for this row. Only Success also writes a page, so
        // the other two cover runs that end without one.
        VKTActionResult::Type answer;
        bool previewed;
    } cases[] = {
        { "exportTagsCloudReport:", "report_tagcloud.xsl", "Code Cloud", VKTActionResult::Success,
          true },
        { "exportTagsCloudColorReport:", "report_tagcloud_color.xsl", "Code Cloud with Code Colors",
          VKTActionResult::Failure, false },
        { "exportMemoLinksReport:", "report_memo_links.xsl",
          "List of Code-Code Links with Comments", VKTActionResult::Unchanged, false },
    };
    for (const auto &row : cases) {
        presenter->previews.clear();
        // The lambda stands in for running the action and reads the current row by reference. The
        // command has to call it before tryToPerform returns, because the checks below look at its
        // effects at once and the next round replaces it.
        Reports::setActionPerformer(
            [&](VKTProjectWindowController &, const VKTActionPtr &action) -> VKTActionResultPtr {
                // Any other kind of action is answered with a failure and writes nothing, so the
                // successful row would then fail for want of a preview.
                const auto *scripted = dynamic_cast<const ScriptedReportAction *>(action.get());
                if (!scripted)
                    return VKTActionResult::failureWithError(Platform::Error::posix(EINVAL));
                if (row.answer == VKTActionResult::Success) {
                    // The page goes to the URL the command itself chose and passed to the
                    // presenter. The file is closed when it leaves this block, so its bytes are on
                    // disk before the command gets the answer and reads them.
                    QFile page(scripted->url.toLocalFile());
                    EXPECT_TRUE(page.open(QIODevice::WriteOnly));
                    // The two bytes c3 a9 are one é in UTF-8. The preview is expected to hold the
                    // single character U+00E9; read as Latin-1, the page would show two characters
                    // instead.
                    page.write("<html><body>Cloud \xc3\xa9</body></html>");
                    return VKTActionResult::success();
                }
                if (row.answer == VKTActionResult::Failure)
                    return VKTActionResult::failureWithError(Platform::Error::posix(EACCES));
                return VKTActionResult::unchanged();
            });
        ASSERT_TRUE(window->tryToPerform(QString::fromLatin1(row.selector), nullptr));
        ASSERT_FALSE(presenter->actions.isEmpty());
        // The last action belongs to this row, since the list keeps those of the earlier rows.
        const auto &action = presenter->actions.constLast();
        // Only the end of the URL is compared, as the folder that holds the resources depends on
        // where the suite runs.
        EXPECT_TRUE(action->stylesheetURL.toString().endsWith(
            u"/Stylesheets/"_s + QString::fromLatin1(row.stylesheet)))
            << action->stylesheetURL.toString().toStdString();
        EXPECT_EQ(action->project, projectRecord);
        EXPECT_EQ(action->options, 0u);
        // The performer and the checks on the file use toLocalFile(), which gives an empty path
        // for a URL that is not local.
        EXPECT_TRUE(action->url.isLocalFile());
        if (row.previewed) {
            ASSERT_EQ(presenter->previews.size(), 1) << row.selector;
            EXPECT_EQ(presenter->previews.first().first, QString::fromUtf8(row.title));
            EXPECT_EQ(presenter->previews.first().second,
                      u"<html><body>Cloud \u00e9</body></html>"_s);
        } else {
            EXPECT_TRUE(presenter->previews.isEmpty()) << row.selector;
        }
        // A shown page stays for its preview; the file of one not shown is not left behind.
        EXPECT_EQ(QFile::exists(action->url.toLocalFile()), row.previewed) << row.selector;
        // Removes the page kept for the preview, so that the test leaves nothing behind. In the
        // other rows there is no file and the call merely returns false.
        QFile::remove(action->url.toLocalFile());
    }
}

// A copy of an entity option: the same title, flags, kind and relationship, the same children
// (still the original's), and no parent.
TEST(ReportOptions, ACopyOfAnEntityOptionSharesItsChildrenButNotItsParent)
{
    // Three levels, parent, option and child, so that the copied middle one has both a parent to
    // lose and a child to share.
    auto parent = std::make_shared<VKTReportOption>(u"Codes"_s);
    auto option = std::make_shared<VKTEntityReportOption>(u"Groups"_s);
    // The two flags get opposite values, so a copy that mixed them up would be noticed.
    option->setActive(true);
    option->setEnabled(false);
    option->setResultType({ 11, 8, 0, 0 });
    option->setRelationship(8);
    auto child = std::make_shared<VKTEntityReportOption>(u"Members"_s);
    option->addOption(child);
    parent->addOption(option);
    ASSERT_EQ(option->parentOption(), parent);
    ASSERT_EQ(child->parentOption(), option);

    // The cast succeeds only if copy() made an entity option; a copy of the base kind would give
    // null here.
    const auto copied = std::dynamic_pointer_cast<VKTEntityReportOption>(option->copy());
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, option);
    EXPECT_EQ(copied->title(), u"Groups"_s);
    EXPECT_TRUE(copied->isActive());
    EXPECT_FALSE(copied->isEnabled());
    EXPECT_TRUE(copied->resultType() == (VKTResultType { 11, 8, 0, 0 }));
    EXPECT_EQ(copied->relationship(), 8u);
    ASSERT_EQ(copied->options().size(), 1);
    EXPECT_EQ(copied->options().first(), child);
    // Sharing works in one direction: the copy lists the child, but going up from the child leads
    // to the original and never to the copy.
    EXPECT_EQ(child->parentOption(), option);
    EXPECT_EQ(copied->parentOption(), nullptr);
    // The base copies as the base.
    const auto base = parent->copy();
    // The parent was made as a plain option, so its copy must not turn into an entity option and
    // the cast has to give null.
    EXPECT_EQ(std::dynamic_pointer_cast<VKTEntityReportOption>(base), nullptr);
    // The lists hold pointers, so being equal means holding the same option objects, not merely
    // similar ones.
    EXPECT_EQ(base->options(), parent->options());
    EXPECT_EQ(VKTReportInfoForRelationship(8), 0x200u);
    // Relationship 0, meaning none, adds no info bit, so the result can be combined with other
    // infos without changing them.
    EXPECT_EQ(VKTReportInfoForRelationship(0), 0u);
}
