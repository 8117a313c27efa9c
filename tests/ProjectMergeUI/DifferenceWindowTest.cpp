// The review sheet of a merge: the tree in order with its titles, disclosure only where a node
// has children and an empty row for a node without title; the strategy choice (keep at first,
// tag 1 takes over, tag 0 keeps again) and how the sheet ends (Merge, Cancel, Escape); the
// report's save panel (the type follows the format), its exports on one queue, and a report that
// cannot be written showing its error on the sheet, which stays open.

#include "ProjectMergeUI/VKTProjectDifferenceWindowController.h"

#include "InterfaceUI/Tables/VKTOutlineView.h"
#include "InterfaceUI/Views/Export/VKTWordExportAccessoryView.h"
#include "Platform/AppKit/AnimationContext.h"
#include "Platform/AppKit/FilePanel.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/OperationQueue.h"
#include "ProjectMerge/VKTObjectChangeNode.h"

#include "TestSupport/TavrelTest.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

using NodePtr = std::shared_ptr<VKTObjectChangeNode>;

NodePtr node(const QString &title, const QList<NodePtr> &children = {})
{
    auto made = std::make_shared<VKTObjectChangeNode>();
    made->setTitle(title);
    made->setChildren(children);
    return made;
}

// "Codes (2)" with two changes, the second with a property line; an untitled leaf after it.
QList<NodePtr> sampleTree()
{
    return { node(u"Codes (2)"_s,
                  { node(u"Added code \"Trust\""_s),
                    node(u"Changed code \"Coping\""_s,
                         { node(u"Changed name from \"Coping\" to \"Coping strategies\""_s) }) }),
             node(QString()) };
}

struct SheetAnswer
{
    bool accepted;
    bool keep;
    friend bool operator==(const SheetAnswer &, const SheetAnswer &) = default;
};

class DifferenceSheet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Platform::AnimationContext::setDurationScale(0);
        parent.resize(700, 500);
        parent.makeKeyAndOrderFront();
    }
    void TearDown() override { VKTProjectDifferenceWindowController::setReportWriter({}); }

    // Shows the sheet, runs \a whileShown inside its modal loop, and answers the handler's values.
    std::optional<SheetAnswer> run(VKTProjectDifferenceWindowController &controller,
                                   std::function<void()> whileShown,
                                   const QList<NodePtr> &nodes = sampleTree())
    {
        std::optional<SheetAnswer> answer;
        QTimer::singleShot(0, &parent, whileShown);
        controller.showSheetWithNodes(nodes, &parent, [&](bool accepted, bool keep) {
            answer = SheetAnswer { accepted, keep };
        });
        TavrelTest::processEventsUntil([&] { return answer.has_value(); });
        return answer;
    }
    // The text of the cell view of \a row.
    static QString rowText(VKTProjectDifferenceWindowController &controller, qint64 row)
    {
        auto *label = qobject_cast<QLabel *>(controller.outlineView()->viewAtColumn(0, row, true));
        return label ? label->text() : u"<no cell view>"_s;
    }

    Platform::Window parent;
};

TEST_F(DifferenceSheet, TheTreeIsShownInOrderWithItsTitles)
{
    VKTProjectDifferenceWindowController controller;
    QStringList rows;
    QList<bool> expandable;
    run(controller, [&] {
        VKTOutlineView *outline = controller.outlineView();
        outline->expandItem(nullptr, true);
        for (qint64 row = 0; row < outline->numberOfRows(); ++row) {
            rows.append(QString(int(outline->levelForRow(row)) * 2, u' ')
                        + rowText(controller, row));
            expandable.append(outline->isExpandable(outline->itemAtRow(row)));
        }
        controller.done();
    });
    EXPECT_EQ(rows,
              (QStringList {
                  u"Codes (2)"_s, u"  Added code \"Trust\""_s, u"  Changed code \"Coping\""_s,
                  u"    Changed name from \"Coping\" to \"Coping strategies\""_s, QString() }));
    EXPECT_EQ(expandable, (QList<bool> { true, false, true, false, false }));
    EXPECT_EQ(controller.window()->windowTitle(), u"Merge Project"_s);
}

// Differences the tree does not show (a coding relation renamed) leave it empty: the sheet still
// asks, with no rows.
TEST_F(DifferenceSheet, AnEmptyTreeStillAsks)
{
    VKTProjectDifferenceWindowController controller;
    qint64 rows = -1;
    const auto answer = run(controller,
                            [&] {
                                rows = controller.outlineView()->numberOfRows();
                                controller.done();
                            },
                            {});
    EXPECT_EQ(answer, (SheetAnswer { true, true }));
    EXPECT_EQ(rows, 0);
}

// What the handler gets: keep starts chosen; the take-over choice (any tag but 0) clears it and
// the keep choice sets it again; Cancel and Escape end the sheet not accepted.
TEST_F(DifferenceSheet, TheChoiceAndTheEndReachTheHandler)
{
    const struct
    {
        const char *name;
        std::function<void(VKTProjectDifferenceWindowController &)> act;
        SheetAnswer answer;
    } cases[] = {
        { "merge at once", [](auto &c) { c.done(); }, { true, true } },
        { "take over",
          [](auto &c) {
              c.takeButton()->click();
              c.done();
          },
          { true, false } },
        { "take over, then keep",
          [](auto &c) {
              c.takeButton()->click();
              c.keepButton()->click();
              c.done();
          },
          { true, true } },
        { "a sender of another tag",
          [](auto &c) {
              QObject sender;
              sender.setProperty("tag", 7);
              c.switchStrategy(&sender);
              c.done();
          },
          { true, false } },
        { "cancel", [](auto &c) { c.cancelOperation(); }, { false, true } },
        { "escape",
          [](auto &c) {
              c.takeButton()->click();
              QTest::keyClick(c.outlineView(), Qt::Key_Escape);
          },
          { false, false } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        VKTProjectDifferenceWindowController controller;
        const auto answer = run(controller, [&] {
            EXPECT_TRUE(controller.keepButton()->isChecked());
            c.act(controller);
        });
        EXPECT_EQ(answer, c.answer);
        EXPECT_FALSE(controller.window()->isVisible());
    }
}

// The save panel of the report: its name and label, the type following the chosen format.
class ReportPanels : public Platform::FilePanelPresenter
{
public:
    ReportPanels() { Platform::SavePanel::setPresenter(this); }
    ~ReportPanels() override { Platform::SavePanel::setPresenter(nullptr); }
    Platform::ModalResponse runModal(Platform::SavePanel &panel) override
    {
        asked.append(u"%1 %2"_s.arg(panel.nameFieldLabel(), panel.nameFieldStringValue()));
        if (auto *view = qobject_cast<VKTWordExportAccessoryView *>(panel.accessoryView())) {
            view->setFormat(format);
            view->setOpenExternally(false);
            view->onChange()(*view);
        }
        types.append(panel.allowedFileTypes());
        if (target.isEmpty())
            return Platform::ModalResponseCancel;
        panel.setPaths({ target });
        return Platform::ModalResponseOK;
    }
    void beginSheet(Platform::SavePanel &panel, Platform::Window *,
                    std::function<void(Platform::ModalResponse)> done) override
    {
        done(runModal(panel));
    }
    QString target;
    quint64 format = 0;
    QStringList asked;
    QStringList types;
};

TEST_F(DifferenceSheet, TheReportIsWrittenInTheChosenFormatOnOneQueue)
{
    QTemporaryDir folder;
    struct Written
    {
        QByteArray page;
        QString target;
        quint64 format;
        Platform::OperationQueue *queue;
    };
    QList<Written> written;
    VKTProjectDifferenceWindowController *controller = nullptr;
    VKTProjectDifferenceWindowController::setReportWriter(
        [&](const QUrl &report, const QUrl &target, quint64 format, Platform::Error *) {
            QFile page(report.toLocalFile());
            EXPECT_TRUE(page.open(QIODevice::ReadOnly));
            written.append(Written { page.readAll(), target.toLocalFile(), format,
                                     controller->backgroundOperationQueue() });
            return true;
        });
    ReportPanels panels;
    VKTProjectDifferenceWindowController sheet;
    controller = &sheet;
    const auto answer = run(sheet, [&] {
        EXPECT_TRUE(sheet.exportButton()->isVisibleTo(sheet.window()));
        // Cancelled: nothing is written.
        panels.format = 1;
        sheet.exportMergeReport();
        // Each export ends before the sheet takes the next.
        for (const auto &[format, name] :
             { std::pair<quint64, QString> { 1, u"report.docx"_s }, { 3, u"report.odt"_s } }) {
            panels.format = format;
            panels.target = folder.filePath(name);
            const qsizetype before = written.size();
            sheet.exportMergeReport();
            TavrelTest::processEventsUntil([&] { return written.size() > before; });
        }
        sheet.done();
    });
    EXPECT_EQ(answer, (SheetAnswer { true, true })) << "the sheet stays open through exports";
    EXPECT_EQ(panels.asked, QStringList(3, u"Export as: Merge Report"_s));
    EXPECT_EQ(panels.types, (QStringList { u"docx"_s, u"docx"_s, u"odt"_s }));
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written.at(0).format, 1u);
    EXPECT_EQ(written.at(1).format, 3u);
    EXPECT_EQ(written.at(1).target, folder.filePath(u"report.odt"_s));
    EXPECT_EQ(written.at(0).page,
              VKTObjectChangeNode::generateReportForNodes(sampleTree()).toUtf8());
    ASSERT_TRUE(sheet.backgroundOperationQueue());
    EXPECT_EQ(sheet.backgroundOperationQueue()->maxConcurrentOperationCount(), 1);
    EXPECT_EQ(written.at(0).queue, sheet.backgroundOperationQueue());
    EXPECT_EQ(written.at(1).queue, sheet.backgroundOperationQueue());
}

// The sheet that records the errors it presents instead of showing them.
class RecordingDifferenceSheet : public VKTProjectDifferenceWindowController
{
public:
    void presentError(const Platform::Error &error, Platform::Window *window,
                      std::function<void(bool)> completion) override
    {
        presented.append(error.localizedDescription());
        onSheet = window == this->window();
        if (completion)
            completion(false);
    }
    using VKTProjectDifferenceWindowController::presentError;
    QStringList presented;
    bool onSheet = false;
};

TEST_F(DifferenceSheet, AReportThatCannotBeWrittenShowsItsErrorAndTheSheetStays)
{
    QTemporaryDir folder;
    VKTProjectDifferenceWindowController::setReportWriter(
        [](const QUrl &, const QUrl &, quint64, Platform::Error *error) {
            *error = Platform::Error::make(u"Test"_s, 1, u"The document cannot be written."_s);
            return false;
        });
    ReportPanels panels;
    panels.target = folder.filePath(u"report.docx"_s);
    RecordingDifferenceSheet sheet;
    const auto answer = run(sheet, [&] {
        sheet.exportMergeReport();
        TavrelTest::processEventsUntil([&] { return !sheet.presented.isEmpty(); });
        EXPECT_TRUE(sheet.window()->isVisible());
        sheet.done();
    });
    EXPECT_EQ(answer, (SheetAnswer { true, true }));
    EXPECT_EQ(sheet.presented, QStringList { u"The document cannot be written."_s });
    EXPECT_TRUE(sheet.onSheet);
}

TEST_F(DifferenceSheet, WithoutAWriterNoReportIsOffered)
{
    VKTProjectDifferenceWindowController controller;
    run(controller, [&] {
        EXPECT_FALSE(controller.exportButton()->isVisibleTo(controller.window()));
        controller.done();
    });
}

} // namespace
