// The auto-coding window over real stores, as a window of no project (its searches run at
// once): the enabling rules of its four buttons as the controls change, the find pasteboard
// both ways, the recent searches in the search box, the saved frame, and a shown document
// deleted; as a window of an open project: the code pop-up under the global filters.

#include "CodingToolsUI/VKTAutoCodingWindowController.h"

#include "../Library/ContentActionFixture.h"
#include "../ProjectController/ProjectControllerFixture.h"

#include "CodingTools/VKTAutoCodingHistory.h"
#include "CodingTools/VKTAutoCodingSession.h"
#include "InterfaceUI/VKTWindowFrame.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/PasteboardTypes.h"
#include "Platform/AppKit/Window.h"
#include "PreviewsUI/VKTFindPanel.h"
#include "ProjectController/VKTProjectController.h"
#include "Query/VKTEntityFilter.h"

#include "TestSupport/TavrelTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

class AutoCodingWindowBeeps : public Platform::BeepSink
{
public:
    AutoCodingWindowBeeps() { Platform::Application::shared().setBeepSink(this); }
    ~AutoCodingWindowBeeps() override { Platform::Application::shared().setBeepSink(nullptr); }
    void beep() override { ++count; }
    int count = 0;
};

class AutoCodingWindow : public LibraryTest::ContentActionFixture
{
protected:
    void SetUp() override
    {
        LibraryTest::ContentActionFixture::SetUp();
        VKTRelation::createDefaultRelationsForManagedObjectContext(stores.project());
        auto *tag = VKTTag::insertInManagedObjectContext(stores.project());
        tag->setName(u"Cats"_s);
        tag->setProject(project);
        stores.project()->processPendingChanges();
        first = textDocument(u"<html><body><p id=\"1\"><span id=\"2\">A cat. A cat.</span></p>"
                             "</body></html>"_s);
        controller = std::make_unique<VKTAutoCodingWindowController>();
        controller->setManagedObjectContext(context);
        controller->showWindow(nullptr);
        ASSERT_TRUE(controller->session());
    }
    void TearDown() override
    {
        controller->close();
        controller.reset();
    }

    void type(const QString &text)
    {
        QLineEdit *field = controller->searchBox()->lineEdit();
        field->selectAll();
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, text);
    }
    // Enabled: previous, next, code, code all.
    QList<bool> enabled() const
    {
        QList<bool> flags;
        for (const QString &selector : { u"previous:"_s, u"next:"_s, u"code:"_s, u"codeAll:"_s })
            flags.append(controller->button(selector)->isEnabled());
        return flags;
    }
    void chooseTag(int index)
    {
        controller->tagButton()->setCurrentIndex(index);
        controller->tagButton()->activated(index);
    }
    Platform::Pasteboard *findPasteboard() const
    {
        return Platform::Pasteboard::pasteboardWithName(Platform::PasteboardNameFind);
    }

    std::shared_ptr<VKTManagedObjectContext> context { stores.project(),
                                                       [](VKTManagedObjectContext *) {} };
    std::unique_ptr<VKTAutoCodingWindowController> controller;
    VKTDocument *first = nullptr;
};

} // namespace

TEST_F(AutoCodingWindow, TheButtonsFollowTheControls)
{
    const QList<bool> none { false, false, false, false };
    const QList<bool> steps { true, true, false, false };
    EXPECT_EQ(enabled(), none) << "no search string";
    EXPECT_EQ(controller->scopeButton(0)->text(), u"Document: None"_s);
    type(u"cat"_s);
    EXPECT_EQ(enabled(), none) << "the active document's scope without one";
    controller->scopeButton(1)->click();
    EXPECT_EQ(enabled(), steps) << "all documents, no code";
    ASSERT_EQ(controller->offeredTags().size(), 2);
    EXPECT_EQ(controller->tagButton()->itemText(0), u"No codes"_s);
    chooseTag(1);
    EXPECT_EQ(enabled(), (QList<bool> { true, true, false, true })) << "a code, no step yet";
    controller->button(u"next:"_s)->click();
    EXPECT_EQ(enabled(), (QList<bool> { true, true, true, true })) << "after a step";
    controller->scopeButton(2)->click();
    EXPECT_EQ(enabled(), none) << "a group's scope without a group";
    EXPECT_EQ(controller->documentGroupButton()->itemText(0), u"No document groups"_s);
    controller->scopeButton(1)->click();
    type(QString());
    EXPECT_EQ(enabled(), none) << "the string emptied";
    // The regular expression option names what the box holds.
    controller->regularExpressionButton()->click();
    EXPECT_EQ(controller->searchBox()->lineEdit()->placeholderText(), u"Regular Expression"_s);
    controller->regularExpressionButton()->click();
    EXPECT_EQ(controller->searchBox()->lineEdit()->placeholderText(), u"String Matching"_s);
}

TEST_F(AutoCodingWindow, TheFindPasteboardBothWays)
{
    // Typing writes the pasteboard and tells the others, without reading its own write back.
    int told = 0;
    const auto token = Platform::NotificationCenter::defaultCenter().addObserver(
        VKTFindPasteboardHasChangedNotification, nullptr,
        [&told](const Platform::Notification &) { ++told; });
    controller->scopeButton(1)->click();
    type(u"cat"_s);
    EXPECT_EQ(findPasteboard()->stringForType(Platform::PasteboardTypeString), u"cat"_s);
    EXPECT_EQ(told, 3);
    controller->button(u"next:"_s)->click();
    ASSERT_TRUE(controller->session()->results());

    // Another window's write: the box shows it and the results are gone.
    findPasteboard()->declareTypes({ Platform::PasteboardTypeString });
    findPasteboard()->setString(u"dog"_s);
    Platform::NotificationCenter::defaultCenter().post(VKTFindPasteboardHasChangedNotification,
                                                       this);
    EXPECT_EQ(controller->searchBox()->currentText(), u"dog"_s);
    EXPECT_EQ(controller->session()->searchString(), u"dog"_s);
    EXPECT_FALSE(controller->session()->results());

    // A write nobody announced is read when the window becomes key.
    findPasteboard()->declareTypes({ Platform::PasteboardTypeString });
    findPasteboard()->setString(u"bird"_s);
    EXPECT_EQ(controller->session()->searchString(), u"dog"_s);
    controller->window()->makeKeyAndOrderFront();
    Platform::NotificationCenter::defaultCenter().post(Platform::WindowDidBecomeKeyNotification,
                                                       controller->window());
    ASSERT_EQ(Platform::Application::shared().keyWindow(), controller->window());
    EXPECT_EQ(controller->session()->searchString(), u"bird"_s);
    EXPECT_EQ(controller->searchBox()->currentText(), u"bird"_s);
    Platform::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(AutoCodingWindow, TheSearchBoxListsTheTenNewestSearches)
{
    for (int n = 1; n <= 11; ++n) {
        type(u"s%1"_s.arg(n));
        controller->session()->hooks().storeSettingsInHistory();
    }
    QStringList listed;
    for (int index = 0; index < controller->searchBox()->count(); ++index)
        listed.append(controller->searchBox()->itemText(index));
    QStringList expected { QString() };
    for (int n = 11; n >= 2; --n)
        expected.append(u"s%1"_s.arg(n));
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(controller->searchBox()->currentText(), u"s11"_s);

    // Choosing an entry brings its settings back; the empty one the defaults.
    controller->scopeButton(2)->click();
    controller->searchBox()->setCurrentIndex(3);
    controller->searchBox()->activated(3);
    EXPECT_EQ(controller->session()->searchString(), u"s9"_s);
    EXPECT_EQ(controller->session()->scopeType(), 0u);
    EXPECT_TRUE(controller->scopeButton(0)->isChecked());
}

TEST_F(AutoCodingWindow, TheSavedFrame)
{
    const QRectF frame(100, 120, 500, 320);
    controller->restoreStateWithData({ { u"Frame"_s, VKTStringFromRect(frame) } });
    const auto state = controller->stateDataForRestoration();
    ASSERT_TRUE(state);
    EXPECT_EQ(VKTRectFromString(state->value(u"Frame"_s).toString()).size(), frame.size());
    // No width, one under a point, no string, or not a rectangle at all: the window stays where
    // it is.
    for (const QVariant &bad :
         { QVariant(VKTStringFromRect(QRectF(10, 10, 0, 300))),
           QVariant(u"{{10, 10}, {0.4, 300}}"_s), QVariant(42), QVariant(u"wide"_s) }) {
        controller->restoreStateWithData({ { u"Frame"_s, bad } });
        EXPECT_EQ(controller->window()->geometry().size(), frame.size().toSize());
    }
}

TEST_F(AutoCodingWindow, DeletingTheShownDocument)
{
    AutoCodingWindowBeeps beeps;
    controller->scopeButton(1)->click();
    type(u"cat"_s);
    controller->button(u"next:"_s)->click();
    ASSERT_EQ(controller->session()->currentDocument(), first);
    stores.project()->deleteObject(first->medium());
    stores.project()->deleteObject(first);
    stores.project()->processPendingChanges();
    EXPECT_EQ(controller->session()->currentDocument(), nullptr);
    EXPECT_FALSE(controller->button(u"code:"_s)->isEnabled());
    EXPECT_FALSE(controller->button(u"next:"_s)->isEnabled()) << "no documents left";
    controller->next(nullptr);
    EXPECT_EQ(beeps.count, 1);
}

// A window of an open project: the code pop-up follows the project's global filters of codes,
// and a chosen code they hide is let go, so Code All never codes with a code the pop-up does
// not show.
TEST(AutoCodingProjectWindow, ACodeTheGlobalFiltersHideIsLetGo)
{
    ProjectControllerTest::ProjectControllerFixture fixture;
    fixture.makeSavedProject(2);
    const std::shared_ptr<VKTProjectController> project = fixture.open();
    ASSERT_TRUE(project);
    VKTAutoCodingWindowController controller;
    controller.setProjectController(project);
    controller.setManagedObjectContext(project->managedObjectContext());
    controller.showWindow(nullptr);
    ASSERT_TRUE(controller.session());
    ASSERT_EQ(controller.offeredTags().size(), 3);
    VKTTag *chosen = controller.offeredTags()[1];
    VKTTag *other = controller.offeredTags()[2];
    controller.tagButton()->setCurrentIndex(1);
    controller.tagButton()->activated(1);
    ASSERT_EQ(controller.session()->tag(), chosen);

    // A filter of a code group that holds the other code: the chosen one is no longer offered.
    const std::shared_ptr<VKTManagedObjectContext> context = project->managedObjectContext();
    auto *group = VKTEntityGroup::insertInManagedObjectContext(context.get());
    group->setItemEntityTypeValue(VKTEntityTypeTag);
    group->setIncludedTags({ other });
    context->processPendingChanges();
    // The query pass reads the data folder through the library context.
    VKTModel::setDataURL(VKTModel::libraryManagedObjectContext(context.get()).get(),
                         fixture.dataURL());
    project->setGlobalFilters({ VKTEntityFilter::make(
        { group }, VKTResultTypeWithItemEntityType(VKTEntityTypeTag), VKTEntityFilterModeAny) });
    EXPECT_EQ(controller.offeredTags(), (QList<VKTTag *> { nullptr, other }));
    EXPECT_EQ(controller.tagButton()->currentIndex(), 0);
    EXPECT_EQ(controller.session()->tag(), nullptr);

    // A code the filter keeps stays chosen when the filters change again.
    controller.tagButton()->setCurrentIndex(1);
    controller.tagButton()->activated(1);
    project->setGlobalFilters({});
    EXPECT_EQ(controller.offeredTags().size(), 3);
    EXPECT_EQ(controller.session()->tag(), other);
    controller.close();
    project->close(true);
}
