// The text document editor: the maker refuses documents it cannot show (and says why), opens a
// text document with its table and loads the text; the first layout, the restorable state
// (collapsed margin, positions outside the view, the quotation filter) and the layer it shows.

#include "Areas/VKTAreaHost.h"
#include "EditorsUI/VKTCommentPopover.h"
#include "EditorsUI/VKTEditorsUI.h"
#include "EditorsUI/VKTTextDocumentEditorArea.h"
#include "PreviewsUI/VKTFindPanel.h"
#include "PreviewsUI/VKTFindSearchField.h"
#include "PreviewsUI/VKTPreviewPopoverContentController.h"

#include "../Library/ContentActionFixture.h"
#include "RecordingSynchroEditor.h"
#include "TestSupport/KeyValueChangeCounter.h"

#include "../QueryEditorsUI/FilterEditorUser.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Externals/WZFoundation/ActionBar/WZActionBar.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Externals/WZFoundation/SplitView/WZPrioritySplitViewItem.h"
#include "InterfaceUI/Pasteboard/VKTManagedObjectPasteboardSupport.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "Margin/VKTSynchroListEntryTextOverlay.h"
#include "Margin/VKTTextOverlay.h"
#include "MarginUI/VKTAnnotationView.h"
#include "MarginUI/VKTMarginView.h"
#include "MarginUI/VKTOverlayView.h"
#include "MarginUI/VKTTextOverlayView.h"
#include "ModelKit/Model/VKTEntityAssociation.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "NetworksUI/VKTScrollWheelZoomForwardingClipView.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/ClipView.h"
#include "Platform/AppKit/DraggingSession.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/ScrollView.h"
#include "Platform/AppKit/ToolbarItem.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "ProjectControllerUI/VKTEditorAreas.h"
#include "ProjectControllerUI/VKTPopoverController.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Query/VKTEntityFilter.h"
#include "Shell/VKTApplicationState.h"
#include "Shell/VKTConstants.h"
#include "TextViewUI/VKTTextActionBar.h"
#include "TextViewUI/VKTTextInputView.h"
#include "TextViewUI/VKTTextWebView.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QNativeGestureEvent>
#include <QPointer>
#include <QPointingDevice>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUuid>
#include <QWheelEvent>

#include <cmath>
#include <limits>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

constexpr std::chrono::seconds pageWait(30);

const QString html
    = u"<html><body><p id=\"1\">Hello brave new world</p><p id=\"2\">Second line</p></body></html>"_s;

class Project : public VKTWindowedProjectController
{
public:
    Project()
        : VKTWindowedProjectController(nullptr, 0)
    { }
};

class TextDocumentEditor : public LibraryTest::ContentActionFixture
{
protected:
    void SetUp() override
    {
        ContentActionFixture::SetUp();
        VKTEditorsUI::install();
        // Find bars share their search through the find pasteboard: each test starts without one.
        Platform::Pasteboard::pasteboardWithName(Platform::PasteboardNameFind)->clearContents();
        Platform::UserDefaults::standardUserDefaults().setBool(
            false, VKTRecreateMissingTextLookupTablesUserDefaultsKey);
    }
    void TearDown() override
    {
        delete editor.data();
        VKTEditorAreas::registerDocumentEditorMaker(VKTRendererTypeText, {});
        VKTEditorAreas::registerMemoEditorMaker({});
    }

    VKTArea *open(VKTDocument *document, Platform::Error *error)
    {
        const VKTEditorAreas::DocumentEditorMaker *maker
            = VKTEditorAreas::documentEditorMaker(VKTRendererTypeText);
        EXPECT_TRUE(maker);
        return maker ? (*maker)(document, project.get(), error) : nullptr;
    }
    // An editor of a new text document, its view loaded and its text shown.
    VKTTextDocumentEditorArea *loadedEditor(const QString &text = html)
    {
        Platform::Error error;
        editor = qobject_cast<VKTTextDocumentEditorArea *>(open(textDocument(text), &error));
        EXPECT_TRUE(editor) << error.debugDescription().toStdString();
        if (!editor)
            return nullptr;
        editor->view();
        EXPECT_TRUE(editor->isLoadingText());
        EXPECT_TRUE(
            TavrelTest::processEventsUntil([&] { return editor->hasLoadedText(); }, pageWait));
        return editor;
    }

    // A transcript of the editor's document and a recording (a text of the same length), its
    // timestamps at these positions in the one and the other.
    VKTSynchroList *transcript(std::initializer_list<std::pair<quint64, quint64>> positions)
    {
        auto *list = VKTSynchroList::insertInManagedObjectContext(stores.project());
        list->setDocuments({ editor->document(), textDocument(transcriptText) });
        for (const auto &[first, second] : positions) {
            auto *entry = VKTSynchroListEntry::insertInManagedObjectContext(stores.project());
            entry->setLocator1Object(textLocator(*editor->lookupTable(), first, 0).get());
            entry->setLocator2Object(textLocator(*editor->lookupTable(), second, 0).get());
            entry->setSynchroList(list);
        }
        stores.project()->processPendingChanges();
        return list;
    }

    const QString transcriptText
        = u"<html><body><p id=\"1\">"_s + QString(300, u'x') + u"</p></body></html>"_s;
    std::shared_ptr<Project> project = std::make_shared<Project>();
    QPointer<VKTTextDocumentEditorArea> editor;
};

TEST_F(TextDocumentEditor, TheMakerRefusesDocumentsItCannotShow)
{
    VKTDocument *plain = textDocument(html);
    plain->medium()->contentHandle()->mainContent()->setType(u"public.plain-text"_s);
    Platform::Error error;
    EXPECT_FALSE(open(plain, &error));
    EXPECT_TRUE(error.hasDomainAndCode(VKTErrorDomain, 141));
    EXPECT_EQ(error.localizedDescription(), u"Unable to open document."_s);
    EXPECT_FALSE(error.localizedRecoverySuggestion().isEmpty());

    // Content of its own: documents of the same bytes share their content.
    VKTDocument *withoutTable = textDocument(u"<html><body><p id=\"1\">Other</p></body></html>"_s);
    stores.project()->deleteObject(
        withoutTable->medium()->metadatumWithName(VKTMediumMetadatumNameTextLookupTable));
    stores.project()->processPendingChanges();
    error = Platform::Error();
    EXPECT_FALSE(open(withoutTable, &error));
    EXPECT_EQ(error.localizedDescription(),
              u"No text lookup table exists for document \"%1\""_s.arg(withoutTable->name()));
}

TEST_F(TextDocumentEditor, OpensWithTheTableAndLaysOutTheFirstDivision)
{
    ASSERT_TRUE(loadedEditor());
    EXPECT_EQ(editor->title(), u"Interview 1"_s);
    EXPECT_EQ(editor->minSize(), QSizeF(401, 100));
    EXPECT_TRUE(editor->isCloseable());
    EXPECT_TRUE(editor->isActivatable());
    ASSERT_TRUE(editor->lookupTable());
    EXPECT_EQ(editor->lookupTable()->string(), tableFor(html)->string());
    EXPECT_FALSE(editor->isLoadingText());
    EXPECT_EQ(editor->documentView()->frame().size.width, 500.0);
    EXPECT_EQ(editor->marginView()->frame().size.width, 100.0);
    EXPECT_EQ(editor->documentView(), editor->textView());
    EXPECT_EQ(editor->textView()->textWebView()->objectName(), u"VKTDocumentEditor"_s);
    EXPECT_FALSE(editor->isDirectQuoting());
    // The placeholder waits hidden, of no size, over the split view.
    VKTPlaceholderView *placeholder = editor->placeholderView();
    ASSERT_TRUE(placeholder);
    EXPECT_TRUE(placeholder->isHidden());
    EXPECT_TRUE(placeholder->geometry().isEmpty());
    EXPECT_EQ(placeholder->parentWidget(), editor->view());
    const QObjectList children = editor->view()->children();
    EXPECT_GT(children.indexOf(placeholder), children.indexOf(editor->splitView()));
    // The first line stands 20 points below the top of the page, lower than the page alone puts
    // it (12).
    VKTTextView *textView = editor->textView();
    Platform::Rect first;
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        first = textView->scrollRectForNaturalRange(VKTNaturalRangeMake(0, 1));
        return first != Platform::Rect();
    }));
    EXPECT_EQ(first.origin.y, 20.0);

    bool ran = false;
    editor->performAfterLoading([&] { ran = true; });
    EXPECT_TRUE(ran) << "no load pending: at once";
}

// The formatting bar formats the text view and stands above the text only in edit mode.
// A text that cannot be shown any more says so over the split view, following its frame; the
// next completed load takes the message away.
TEST_F(TextDocumentEditor, ATextThatCannotBeLoadedShowsTheProblemOverTheText)
{
    ASSERT_TRUE(loadedEditor());
    VKTPlaceholderView *placeholder = editor->placeholderView();
    ASSERT_TRUE(placeholder);
    QWidget *view = editor->view();
    view->resize(800, 500);
    view->show();
    EXPECT_TRUE(placeholder->isHidden());
    EXPECT_FALSE(placeholder->showProgress());

    VKTContent *content = editor->document()->medium()->contentHandle()->mainContent();
    const QString type = content->type();
    content->setType(u"public.plain-text"_s);
    editor->reloadText();
    EXPECT_FALSE(placeholder->isHidden());
    EXPECT_EQ(placeholder->string(), u"Could not load document."_s);
    EXPECT_FALSE(placeholder->image().isNull());
    EXPECT_FALSE(placeholder->showProgress());
    EXPECT_FALSE(editor->splitView()->geometry().isEmpty());
    EXPECT_EQ(placeholder->geometry(), editor->splitView()->geometry());
    view->resize(900, 640);
    QCoreApplication::processEvents();
    EXPECT_EQ(placeholder->geometry(), editor->splitView()->geometry())
        << "it follows the split view";

    content->setType(type);
    editor->reloadText();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !editor->isLoadingText(); }, pageWait));
    EXPECT_TRUE(placeholder->isHidden());
    EXPECT_TRUE(placeholder->string().isEmpty());
    EXPECT_TRUE(placeholder->image().isNull());
}

TEST_F(TextDocumentEditor, TheFormattingBarShowsInEditMode)
{
    ASSERT_TRUE(loadedEditor());
    VKTTextActionBar *bar = editor->textActionBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->target(), editor->textView());
    EXPECT_FALSE(bar->isCompact());
    // The bar fills its place above the text; the place shows in edit mode only.
    QWidget *place = editor->textActionBarContainer();
    EXPECT_EQ(bar->parentWidget(), place);
    EXPECT_TRUE(place->isHidden());
    editor->setContentEditable(true);
    EXPECT_TRUE(editor->textView()->isContentEditable());
    EXPECT_FALSE(place->isHidden());
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return place->maximumHeight() == 22; }));
    editor->setContentEditable(false);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return place->isHidden(); }))
        << "the place slides away";
    EXPECT_FALSE(editor->isContentEditable());
}

TEST_F(TextDocumentEditor, RestorableState)
{
    ASSERT_TRUE(loadedEditor());
    QVariantMap state = editor->stateDataForRestoration().value();
    EXPECT_EQ(state.value(u"MarginCollapsed"_s), QVariant(false));
    EXPECT_TRUE(state.contains(u"MarginPosition"_s));
    EXPECT_EQ(state.value(u"ShowOnlySelectedQuotations"_s), QVariant(true));
    EXPECT_EQ(state.value(u"Margin"_s).toMap().value(u"ShowMemoLinks"_s),
              QVariant(editor->marginView()->showMemoLinks()))
        << "the margin's own state";

    // Positions that are not a number or lie outside the view leave the divider where it is.
    const double before = editor->splitView()->positionOfDividerAtIndex(0);
    for (const QVariant &position : { QVariant(std::numeric_limits<double>::quiet_NaN()),
                                      QVariant(-5.0), QVariant(1e9), QVariant(u"400"_s) }) {
        editor->restoreStateWithData({ { u"MarginPosition"_s, position } });
        EXPECT_EQ(editor->splitView()->positionOfDividerAtIndex(0), before)
            << position.toString().toStdString();
    }

    const bool memoLinks = editor->marginView()->showMemoLinks();
    editor->restoreStateWithData({ { u"Margin"_s, u"not a map"_s } });
    EXPECT_EQ(editor->marginView()->showMemoLinks(), memoLinks);
    editor->restoreStateWithData(
        { { u"MarginCollapsed"_s, true },
          { u"MarginPosition"_s, 300.0 },
          { u"Margin"_s, QVariantMap { { u"ShowMemoLinks"_s, !memoLinks } } },
          { u"ShowOnlySelectedQuotations"_s, false } });
    EXPECT_TRUE(editor->isMarginCollapsed());
    EXPECT_EQ(editor->marginView()->showMemoLinks(), !memoLinks)
        << "a collapsed margin takes its own state too";
    EXPECT_FALSE(editor->showOnlySelectedQuotations());
    state = editor->stateDataForRestoration().value();
    EXPECT_EQ(state.value(u"MarginCollapsed"_s), QVariant(true));
    EXPECT_FALSE(state.contains(u"MarginPosition"_s)) << "no position while collapsed";

    editor->restoreStateWithData({ { u"ShowOnlySelectedQuotations"_s, u"no"_s } });
    EXPECT_FALSE(editor->showOnlySelectedQuotations()) << "a value of the wrong type is ignored";
}

// The strip above the split view shows the concrete filters of the project's global filters, as
// high as its rows and of no height without filters; the margin shows what the enabled ones let
// through, and a filter disabled in the strip stays the editor's.
TEST_F(TextDocumentEditor, TheFilterStripShowsTheGlobalFilters)
{
    ASSERT_TRUE(loadedEditor());
    Platform::Window window;
    auto *host = new VKTAreaHost(QRect(0, 0, 600, 250));
    window.setContentView(host);
    window.resize(600, 250);
    host->setArea(editor);
    window.show();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return editor->viewInstalled(); }));
    VKTConcreteEntityFilterEditorArea *strip = editor->globalFilterEditorArea();
    ASSERT_TRUE(strip);
    QWidget *separator = editor->globalFilterEditorSeparator();
    ASSERT_TRUE(separator);
    const auto layoutHeight = [&] {
        TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
        return strip->view()->height();
    };
    EXPECT_TRUE(editor->concreteEntityFilters().isEmpty());
    EXPECT_EQ(layoutHeight(), 0) << "no filters, no strip";
    EXPECT_TRUE(separator->isHidden());
    const double fullHeight = editor->splitView()->height();

    auto *alpha = VKTTag::insertInManagedObjectContext(stores.project());
    alpha->setName(u"Alpha"_s);
    stores.project()->processPendingChanges();
    project->setGlobalFilters({ VKTEntityFilter::make({ alpha }, VKTResultTypeWithEntityType(8),
                                                      VKTEntityFilterModeAny) });
    const QList<VKTConcreteEntityFilterPointer> filters = editor->concreteEntityFilters();
    ASSERT_FALSE(filters.isEmpty()) << "the global filters' change reached the editor";
    EXPECT_EQ(strip->concreteEntityFilters(), filters);
    EXPECT_EQ(editor->marginView()->concreteEntityFilters(), filters);
    // The strip takes its rows' height once they are laid out.
    const int shownHeight = layoutHeight();
    EXPECT_EQ(shownHeight, int(strip->minSize().height()));
    EXPECT_GT(strip->view()->height(), 0);
    EXPECT_FALSE(separator->isHidden());
    EXPECT_LT(editor->splitView()->height(), fullHeight) << "the text stands below the strip";

    FilterEditorUser::setEnabled(strip, filters.first(), false);
    EXPECT_EQ(editor->concreteEntityFilters(), filters) << "a disabled filter stays the editor's";
    EXPECT_EQ(editor->marginView()->concreteEntityFilters(), filters.mid(1));
    FilterEditorUser::setEnabled(strip, filters.first(), true);
    EXPECT_EQ(editor->marginView()->concreteEntityFilters(), filters);

    // Removed in the strip: the project's global filters lose it, and the strip goes.
    FilterEditorUser::remove(strip, filters.first());
    EXPECT_TRUE(project->globalFilters().isEmpty());
    EXPECT_TRUE(editor->concreteEntityFilters().isEmpty());
    EXPECT_TRUE(editor->marginView()->concreteEntityFilters().isEmpty());
    EXPECT_EQ(layoutHeight(), 0);
    EXPECT_TRUE(separator->isHidden());

    // Uninstalled, the editor no longer follows the global filters.
    host->setArea(nullptr);
    editor->setParent(&window);
    project->setGlobalFilters({ VKTEntityFilter::make({ alpha }, VKTResultTypeWithEntityType(8),
                                                      VKTEntityFilterModeAny) });
    EXPECT_TRUE(editor->concreteEntityFilters().isEmpty());
    project->setGlobalFilters({});

    // Closed, it leaves no observation of the strip behind.
    Platform::CapturingDiagnosticsSink sink;
    delete editor.data();
    for (const Platform::CapturingDiagnosticsSink::LogLine &line : sink.lines())
        EXPECT_FALSE(line.message.contains(u"Observation is not cancelled"_s))
            << line.message.toStdString();
}

// A double click in the margin: on a bar, the quotation's comment popover; on a label, a preview
// of the quotation or memo it names, else the comment popover of the code. Each popover replaces
// the one before.
TEST_F(TextDocumentEditor, DoubleClicksInTheMarginShowPopovers)
{
    ASSERT_TRUE(loadedEditor());
    VKTQuotation *hello = quotation(editor->document(), *textLocator(*tableFor(html), 0, 5));
    VKTQuotation *brave = quotation(editor->document(), *textLocator(*tableFor(html), 6, 5));
    auto *code = VKTTag::insertInManagedObjectContext(stores.project());
    code->setName(u"Alpha"_s);
    auto *memo = VKTMemo::insertInManagedObjectContext(stores.project());
    memo->setName(u"Note"_s);
    stores.project()->processPendingChanges();
    VKTMarginView *margin = editor->marginView();
    ASSERT_TRUE(editor->answersDoubleClickOnQuotation());
    ASSERT_TRUE(editor->answersDoubleClickOnQuotationAssociation());

    const auto shownEntity = [&]() -> VKTEntity * {
        VKTPopoverController *popover = editor->popoverController();
        Platform::ViewController *content = popover ? popover->contentViewController() : nullptr;
        if (auto *comment = qobject_cast<VKTCommentPopover *>(content))
            return comment->entity();
        if (auto *preview = qobject_cast<VKTPreviewPopoverContentController *>(content))
            return preview->entity();
        return nullptr;
    };
    editor->marginViewDidDoubleClickQuotation(margin, hello);
    EXPECT_EQ(shownEntity(), hello);
    EXPECT_TRUE(
        qobject_cast<VKTCommentPopover *>(editor->popoverController()->contentViewController()));

    struct Case
    {
        const char *name;
        Platform::ManagedObject *target;
        bool preview;
    };
    for (const Case &c : { Case { "a code: its comment", code, false },
                           Case { "a quotation: a preview", brave, true },
                           Case { "a memo: a preview", memo, true } }) {
        SCOPED_TRACE(c.name);
        const auto label = std::make_shared<VKTEntityAssociation>(hello, c.target);
        editor->marginViewDidDoubleClickQuotationAssociation(margin, label);
        EXPECT_EQ(shownEntity(), c.target);
        auto *preview = qobject_cast<VKTPreviewPopoverContentController *>(
            editor->popoverController()->contentViewController());
        EXPECT_EQ(bool(preview), c.preview);
        if (preview) {
            preview->view();
            EXPECT_EQ(preview->openButton()->text(),
                      c.target == brave ? u"Go to Quotation"_s : u"Open Memo"_s);
            EXPECT_TRUE(preview->titleLabel()->text().contains(
                dynamic_cast<VKTEntity *>(c.target)->name()));
        }
    }
}

TEST_F(TextDocumentEditor, ShowsTheLayerWithQuotations)
{
    ASSERT_TRUE(loadedEditor());
    VKTDocument *document = editor->document();
    VKTLayer *first = document->layers().first();
    editor->updateSelectedLayer();
    EXPECT_EQ(editor->selectedLayer(), first);
    EXPECT_TRUE(editor->currentQuotations().isEmpty());

    VKTQuotation *quoted = quotation(document, *textLocator(*tableFor(html), 0, 5));
    editor->updateCurrentQuotations();
    EXPECT_EQ(editor->currentQuotations(), QList<VKTQuotation *> { quoted });

    editor->setSelectedQuotations({ quoted });
    stores.project()->deleteObject(first);
    stores.project()->processPendingChanges();
    editor->updateSelectedLayer();
    EXPECT_EQ(editor->selectedLayer(), nullptr) << "no layers, none";
    EXPECT_TRUE(editor->currentQuotations().isEmpty());
    EXPECT_TRUE(editor->selectedQuotations().isEmpty());
}

// The overlays the view shows: which quotations, their colours, reuse between updates.
TEST_F(TextDocumentEditor, QuotationOverlays)
{
    ASSERT_TRUE(loadedEditor());
    VKTDocument *document = editor->document();
    auto table = tableFor(html);
    VKTQuotation *hello = quotation(document, *textLocator(*table, 0, 5));
    VKTQuotation *brave = quotation(document, *textLocator(*table, 6, 5));
    editor->updateSelectedLayer();
    ASSERT_EQ(editor->currentQuotations().size(), 2);

    // Only the selected ones by default: nothing selected, nothing shown.
    editor->updateView();
    EXPECT_TRUE(editor->textView()->overlays().isEmpty());

    editor->setHighlightedQuotation(brave);
    editor->updateView();
    ASSERT_EQ(editor->textView()->overlays().size(), 1) << "the highlighted one is shown";
    EXPECT_EQ(VKTTextDocumentEditorArea::quotationForOverlay(
                  editor->textView()->overlays().first().get()),
              brave);
    EXPECT_EQ(editor->textView()->highlightedOverlays(),
              VKTOverlayList { editor->textOverlayForQuotation(brave) });

    // A quotation without a colour of its own: the light blue fill and the dark border.
    const auto overlay = editor->textOverlayForQuotation(brave);
    EXPECT_EQ(overlay->naturalRange(), VKTNaturalRangeMake(6, 5));
    EXPECT_NEAR(overlay->fillColor().redF(), 0.737, 0.002);
    EXPECT_NEAR(overlay->fillColor().greenF(), 0.835, 0.002);
    EXPECT_NEAR(overlay->fillColor().blueF(), 0.933, 0.002);
    EXPECT_NEAR(overlay->fillColor().alphaF(), 0.3, 0.002);
    EXPECT_NEAR(overlay->highlightFillColor().alphaF(), 0.6, 0.002);
    EXPECT_NEAR(overlay->borderColor().redF(), 0.384, 0.002);
    EXPECT_EQ(overlay->borderColor(), overlay->highlightBorderColor());

    // All quotations, in the order of the current quotations, every update the same list and
    // the same overlay objects (an update without changes hands nothing new to the view).
    editor->setShowOnlySelectedQuotations(false);
    editor->setSelectedQuotations({ hello });
    editor->updateView();
    const VKTOverlayList shown = editor->textView()->overlays();
    ASSERT_EQ(VKTTextDocumentEditorArea::quotationsForOverlays(shown), editor->currentQuotations());
    EXPECT_EQ(shown.at(1), overlay) << "reused by quotation";
    EXPECT_EQ(editor->textView()->selectedOverlays(),
              VKTOverlayList { editor->textOverlayForQuotation(hello) });
    EXPECT_EQ(editor->marginView()->selectedQuotations(), QList<VKTQuotation *> { hello });
    for (int i = 0; i < 5; ++i) {
        editor->updateView();
        EXPECT_EQ(editor->textView()->overlays(), shown);
    }
    // A quotation moved: its overlay follows, every overlay object stays.
    hello->setLocatorObject(textLocator(*table, 0, 4).get());
    stores.project()->processPendingChanges();
    editor->updateView();
    EXPECT_EQ(editor->textView()->overlays(), shown);
    EXPECT_EQ(editor->textOverlayForQuotation(hello)->naturalRange(), VKTNaturalRangeMake(0, 4));
    EXPECT_EQ(overlay->naturalRange(), VKTNaturalRangeMake(6, 5));

    // Changes of the selection schedule one update.
    editor->updateViewInvocation()->cancel();
    editor->setSelectedQuotations({ brave });
    EXPECT_TRUE(editor->updateViewInvocation()->isPending());
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return editor->textView()->selectedOverlays() == VKTOverlayList { overlay }; },
        pageWait));

    // Overlays map back to their quotations; anything else gives nothing.
    EXPECT_EQ(editor->locatorForOverlay(overlay.get())->naturalRange(), VKTNaturalRangeMake(6, 5));
    EXPECT_EQ(VKTTextDocumentEditorArea::quotationForOverlay(nullptr), nullptr);
    EXPECT_FALSE(editor->overlayForSynchroListEntry(nullptr));
}

// What the overlay view draws of an overlay.
QStringList drawnOverlayKeys()
{
    return { u"range"_s, u"fillColor"_s, u"borderColor"_s, u"highlightFillColor"_s,
             u"highlightBorderColor"_s };
}

// An update over a thousand shown quotations hands the text view nothing when nothing changed,
// and touches only the overlay of the one quotation that moved.
TEST_F(TextDocumentEditor, AnUpdateOverAThousandQuotationsTouchesOnlyWhatChanged)
{
    constexpr int Paragraphs = 200;
    constexpr int PerParagraph = 5;
    QString markup = u"<html><body>"_s;
    const QString line = u"We talked about the work, the town and the people who came by."_s;
    for (int p = 0; p < Paragraphs; ++p)
        markup += u"<p id=\"%1\">%2</p>"_s.arg(p + 1).arg(line);
    markup += u"</body></html>"_s;
    ASSERT_TRUE(loadedEditor(markup));
    const auto table = editor->lookupTable();
    ASSERT_TRUE(table);
    VKTLayer *layer = editor->document()->layers().first();
    const quint64 stride = quint64(line.size()) + 1;
    QList<VKTQuotation *> quotations;
    for (int q = 0; q < Paragraphs * PerParagraph; ++q) {
        auto *quotation = VKTQuotation::insertInManagedObjectContext(stores.project());
        quotation->setLayer(layer);
        quotation->setNumberValue(quint64(q + 1));
        quotation->setLocatorObject(
            textLocator(*table, quint64(q / PerParagraph) * stride + quint64(q % PerParagraph) * 10,
                        8)
                .get());
        quotations.append(quotation);
    }
    stores.project()->processPendingChanges();
    editor->updateSelectedLayer();
    ASSERT_EQ(editor->currentQuotations().size(), Paragraphs * PerParagraph);
    editor->setShowOnlySelectedQuotations(false);
    editor->updateView();
    VKTOverlayView *overlayView = editor->textView()->overlayView();
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] {
            return !editor->updateViewInvocation()->isPending()
                && !overlayView->isUpdateScheduled();
        },
        pageWait));
    const VKTOverlayList shown = editor->textView()->overlays();
    ASSERT_EQ(shown.size(), Paragraphs * PerParagraph);

    {
        KeyValueChangeCounter counter(shown, drawnOverlayKeys());
        editor->updateView();
        EXPECT_FALSE(overlayView->isUpdateScheduled()) << "no list handed to the text view";
        EXPECT_EQ(counter.changedObjects(), 0);
        EXPECT_EQ(editor->textView()->overlays(), shown);
    }
    {
        KeyValueChangeCounter counter(shown, drawnOverlayKeys());
        VKTQuotation *moved = quotations.at(517);
        moved->setLocatorObject(textLocator(*table, 103 * stride + 41, 12).get());
        stores.project()->processPendingChanges();
        editor->updateView();
        EXPECT_EQ(counter.changedObjects(), 1);
        EXPECT_EQ(editor->textOverlayForQuotation(moved)->naturalRange(),
                  VKTNaturalRangeMake(103 * stride + 41, 12));
        EXPECT_EQ(editor->textView()->overlays(), shown) << "the same overlay objects";
        // The update the change scheduled finds nothing more to do.
        EXPECT_TRUE(TavrelTest::processEventsUntil(
            [&] { return !editor->updateViewInvocation()->isPending(); }, pageWait));
        EXPECT_EQ(counter.changedObjects(), 1);
    }
}

// The update that hands the text view a new quotation's overlay also has it drawn: no further
// turn is needed before the next paint shows it.
TEST_F(TextDocumentEditor, AnUpdateDrawsTheOverlaysItHandsOver)
{
    ASSERT_TRUE(loadedEditor());
    const auto table = editor->lookupTable();
    ASSERT_TRUE(table);
    editor->view()->resize(800, 500);
    editor->view()->show();
    VKTOverlayView *overlayView = editor->textView()->overlayView();
    // The first quotation shown, once the text view draws overlays at all.
    VKTQuotation *hello = quotation(editor->document(), *textLocator(*table, 0, 5));
    VKTQuotation *brave = quotation(editor->document(), *textLocator(*table, 6, 5));
    editor->updateSelectedLayer();
    ASSERT_EQ(editor->currentQuotations().size(), 2);
    editor->setSelectedQuotations({ hello });
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] {
            const auto overlay = editor->textOverlayForQuotation(hello);
            return overlay && !overlayView->overlayViewsForOverlay(overlay.get()).isEmpty()
                && !editor->updateViewInvocation()->isPending()
                && !overlayView->isUpdateScheduled();
        },
        pageWait));

    // Only the selected quotations are shown: selecting the other one, as a coding selects the
    // quotation it made, hands the text view a new overlay.
    ASSERT_FALSE(editor->textOverlayForQuotation(brave));
    editor->setSelectedQuotations({ brave });
    editor->updateView();
    const std::shared_ptr<VKTTextOverlay> overlay = editor->textOverlayForQuotation(brave);
    ASSERT_TRUE(overlay);
    EXPECT_FALSE(overlayView->overlayViewsForOverlay(overlay.get()).isEmpty());
    EXPECT_FALSE(overlayView->isUpdateScheduled());
}

TEST_F(TextDocumentEditor, FindOverlays)
{
    QString words;
    for (int i = 0; i < 250; ++i)
        words += u"ab "_s;
    ASSERT_TRUE(loadedEditor(u"<html><body><p id=\"1\">%1</p></body></html>"_s.arg(words)));
    editor->setFindPanelVisible(true);
    editor->setFindIgnoresCase(true);
    editor->setFindSearchString(u"AB"_s);
    editor->updateFindLocators();
    EXPECT_EQ(editor->findLocators().size(), 250) << "case folded";
    EXPECT_EQ(editor->findStatusText(), u"1/250"_s);

    editor->setFindIndex(180);
    editor->updateFindLocators();
    EXPECT_EQ(editor->findStatusText(), u"181/250"_s);
    const VKTOverlayList found = editor->findOverlays();
    ASSERT_EQ(found.size(), 101);
    EXPECT_EQ(editor->textView()->overlays(), found);
    const auto *current = static_cast<const VKTTextOverlay *>(found.last().get());
    EXPECT_EQ(current->naturalRange(), VKTNaturalRangeMake(180 * 3, 2));
    // The matches lie over the text: a glyph beneath a match stays dark, and white paper shows
    // the find colours (the current match darker).
    const auto drawnOver = [](const VKTOverlay &match, const QColor &beneath) {
        VKTTextOverlayView view(Platform::Rect(0, 0, 8, 8));
        view.setBackgroundColor(match.fillColor());
        QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
        image.fill(beneath);
        view.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return image.pixelColor(4, 4);
    };
    const struct
    {
        const VKTOverlay *match;
        double red, green, blue;
    } findColours[]
        = { { current, 0.863, 0.830, 0.453 }, { found.first().get(), 0.980, 0.966, 0.784 } };
    for (const auto &expected : findColours) {
        const QColor onPaper = drawnOver(*expected.match, Qt::white);
        EXPECT_NEAR(onPaper.redF(), expected.red, 0.01);
        EXPECT_NEAR(onPaper.greenF(), expected.green, 0.01);
        EXPECT_NEAR(onPaper.blueF(), expected.blue, 0.01);
        EXPECT_LT(drawnOver(*expected.match, Qt::black).lightnessF(), 0.5)
            << "the found text stays readable through " << expected.red;
    }
    EXPECT_FALSE(found.first()->canBecomeSelected());
    EXPECT_FALSE(found.first()->canBeChanged());

    editor->setFindIndex(0);
    editor->updateFindLocators();
    EXPECT_EQ(editor->findOverlays().first(), found.first()) << "reused by position";

    editor->setFindSearchString(u"zz"_s);
    editor->updateFindLocators();
    EXPECT_EQ(editor->findStatusText(), u"0"_s);
    EXPECT_TRUE(editor->findOverlays().isEmpty());
    editor->setFindSearchString(QString());
    editor->updateFindLocators();
    EXPECT_EQ(editor->findStatusText(), QString());

    // Clicking into the text removes the matches.
    editor->setFindSearchString(u"ab"_s);
    editor->updateFindLocators();
    editor->setShouldRemoveFindLocatorsOnNextUpdate(true);
    editor->updateFindLocators();
    EXPECT_TRUE(editor->findLocators().isEmpty());
    EXPECT_EQ(editor->findStatusText(), QString());
    editor->updateView();
    EXPECT_TRUE(editor->textView()->overlays().isEmpty());
}

TEST_F(TextDocumentEditor, TimestampOverlaysOnlyWhileTheTranscriptIsEdited)
{
    ASSERT_TRUE(loadedEditor());
    VKTDocument *document = editor->document();
    VKTDocument *other = textDocument(u"<html><body><p id=\"1\">Other text</p></body></html>"_s);
    auto *list = VKTSynchroList::insertInManagedObjectContext(stores.project());
    list->setDocuments({ document, other });
    auto *entry = VKTSynchroListEntry::insertInManagedObjectContext(stores.project());
    entry->setLocator1Object(textLocator(*tableFor(html), 6, 0).get());
    entry->setSynchroList(list);
    stores.project()->processPendingChanges();

    editor->setCurrentSynchroList(list);
    editor->updateView();
    EXPECT_TRUE(editor->textView()->overlays().isEmpty()) << "not editable";

    editor->setSynchroListEditable(true);
    editor->updateView();
    ASSERT_EQ(editor->textView()->overlays().size(), 1);
    const auto overlay = editor->overlayForSynchroListEntry(entry);
    ASSERT_TRUE(overlay);
    EXPECT_EQ(VKTTextDocumentEditorArea::synchroListEntryForOverlay(overlay.get()), entry);
    EXPECT_EQ(overlay->time(), Platform::MediaTime::zero()) << "no other side: time zero";
    EXPECT_EQ(editor->locatorForOverlay(overlay.get())->naturalRange(), VKTNaturalRangeMake(6, 0));

    editor->setSelectedSynchroListEntries({ entry });
    editor->updateView();
    EXPECT_EQ(editor->textView()->selectedOverlays(), VKTOverlayList { overlay });
}

TEST_F(TextDocumentEditor, WorkAfterLoadingWaitsForThePendingUpdates)
{
    ASSERT_TRUE(loadedEditor());
    VKTQuotation *hello = quotation(editor->document(), *textLocator(*tableFor(html), 0, 5));
    editor->updateSelectedLayer();
    editor->setShowOnlySelectedQuotations(false);

    QStringList ran;
    editor->reloadText();
    ASSERT_TRUE(editor->isLoadingText());
    editor->updateViewInvocation()->schedule();
    editor->performAfterLoading([&] {
        ran << u"first"_s;
        EXPECT_FALSE(editor->updateViewInvocation()->isPending());
        EXPECT_EQ(VKTTextDocumentEditorArea::quotationsForOverlays(editor->textView()->overlays()),
                  QList<VKTQuotation *> { hello })
            << "the view was updated first";
        editor->performAfterLoading([&] { ran << u"at once"_s; });
    });
    editor->performAfterLoading([&] { ran << u"second"_s; });
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return !editor->isLoadingText(); }, pageWait));
    EXPECT_EQ(ran, (QStringList { u"first"_s, u"at once"_s, u"second"_s }));
}

TEST_F(TextDocumentEditor, LocatorsOfTheText)
{
    ASSERT_TRUE(loadedEditor());
    EXPECT_EQ(editor->locatorAtStartOfDocument()->naturalRange(), VKTNaturalRangeMake(0, 1));
    EXPECT_EQ(editor->locatorAtEndOfDocument()->naturalRange(),
              editor->lookupTable()->naturalRangeForInsertionPointAtEndOfDocument());
    EXPECT_FALSE(editor->locatorsForText(QString(), false)) << "empty string: nothing";
    const auto hits = editor->locatorsForText(u"e"_s, false).value();
    ASSERT_FALSE(hits.isEmpty());
    EXPECT_EQ(hits.first()->naturalRange(), VKTNaturalRangeMake(1, 1));
    EXPECT_FALSE(VKTHTMLRangeEqualsNone(hits.first()->HTMLRange()));
    EXPECT_EQ(editor->naturalRangeForLocator(hits.first().get()), VKTNaturalRangeMake(1, 1));
    EXPECT_FALSE(editor->naturalRangeForLocator(nullptr));

    EXPECT_FALSE(editor->hasTemporarySelection());
    EXPECT_FALSE(editor->temporarySelectionLocator());
    editor->textView()->setSelectedRange(VKTNaturalRangeMake(6, 5));
    ASSERT_TRUE(editor->hasTemporarySelection());
    EXPECT_EQ(editor->naturalRangeForLocator(editor->temporarySelectionLocator().get()),
              VKTNaturalRangeMake(6, 5));
    editor->textView()->setSelectedRange(VKTNaturalRangeMake(6, 0));
    EXPECT_FALSE(editor->hasTemporarySelection()) << "a caret is no selection";
}

class Item : public Platform::UserInterfaceItem
{
public:
    explicit Item(const QString &action, qint64 tag = 0)
        : m_action(action)
        , m_tag(tag)
    { }
    QString action() const override { return m_action; }
    qint64 tag() const override { return m_tag; }
    void setHidden(bool hidden) override { this->hidden = hidden; }
    void setTitle(const QString &title) override { this->title = title; }
    bool hidden = false;
    QString title;

private:
    QString m_action;
    qint64 m_tag;
};

// Which commands the selection enables, and what the editor answers as active entities.
TEST_F(TextDocumentEditor, CommandsFollowTheSelection)
{
    ASSERT_TRUE(loadedEditor());
    VKTDocument *document = editor->document();
    auto table = tableFor(html);
    VKTQuotation *hello = quotation(document, *textLocator(*table, 0, 5));
    VKTQuotation *brave = quotation(document, *textLocator(*table, 6, 5));
    auto *tag = VKTTag::insertInManagedObjectContext(stores.project());
    tag->setName(u"Alpha"_s);
    stores.project()->processPendingChanges();
    editor->updateSelectedLayer();
    const auto label = std::make_shared<VKTEntityAssociation>(brave, tag);

    struct Case
    {
        const char *name;
        VKTNaturalRange textSelection;
        QList<VKTQuotation *> quotations;
        VKTMarginView::LabelObjects labels;
        QStringList enabled;
    };
    const QStringList actions {
        u"delete:"_s,      u"deselectAll:"_s,       u"newQuotationFromSelection:"_s,
        u"assignTags:"_s,  u"assignTagInVivo:"_s,   u"copy:"_s,
        u"editComment:"_s, u"toggleSynchroList:"_s, u"addSynchroListEntry:"_s
    };
    const Case cases[] = {
        { "nothing selected", VKTNaturalRangeMakeNone(), {}, {}, {} },
        { "a passage of the text",
          VKTNaturalRangeMake(6, 5),
          {},
          {},
          { u"newQuotationFromSelection:"_s, u"assignTags:"_s, u"assignTagInVivo:"_s,
            u"copy:"_s } },
        { "a passage of spaces only: no in-vivo name",
          VKTNaturalRangeMake(5, 1),
          {},
          {},
          { u"newQuotationFromSelection:"_s, u"assignTags:"_s, u"copy:"_s } },
        { "one quotation",
          VKTNaturalRangeMakeNone(),
          { hello },
          {},
          { u"delete:"_s, u"deselectAll:"_s, u"assignTags:"_s, u"assignTagInVivo:"_s, u"copy:"_s,
            u"editComment:"_s } },
        { "two quotations",
          VKTNaturalRangeMakeNone(),
          { hello, brave },
          {},
          { u"delete:"_s, u"deselectAll:"_s, u"assignTags:"_s, u"copy:"_s } },
        { "one label",
          VKTNaturalRangeMakeNone(),
          {},
          { label },
          { u"delete:"_s, u"deselectAll:"_s, u"copy:"_s, u"editComment:"_s } },
    };
    for (const Case &c : cases) {
        editor->textView()->setSelectedRange(c.textSelection);
        editor->setSelectedQuotations(c.quotations);
        editor->setSelectedQuotationAssociations(c.labels);
        QStringList enabled;
        for (const QString &action : actions) {
            Item item(action);
            if (editor->validateUserInterfaceItem(item))
                enabled << action;
        }
        EXPECT_EQ(enabled, c.enabled) << c.name;
    }

    // A label chosen while a passage is selected ends that selection.
    editor->setSelectedQuotationAssociations({});
    editor->textView()->setSelectedRange(VKTNaturalRangeMake(6, 5));
    editor->setSelectedQuotationAssociations({ label });
    EXPECT_FALSE(editor->hasTemporarySelection());

    // The label stands for its quotation and its code.
    EXPECT_EQ(editor->activeQuotations(), QList<VKTQuotation *> { brave });
    EXPECT_EQ(editor->activeTags(), QList<VKTTag *> { tag });
    editor->setSelectedQuotations({ hello });
    EXPECT_EQ(editor->activeQuotations(), QList<VKTQuotation *> { hello });
    editor->deselectAll(nullptr);
    EXPECT_TRUE(editor->selectedQuotations().isEmpty());
    EXPECT_TRUE(editor->selectedQuotationAssociations().isEmpty());
    EXPECT_TRUE(editor->activeQuotations().isEmpty());
    EXPECT_TRUE(editor->activeTags().isEmpty());

    // The margin toggle needs the key window; its title says what it will do.
    Item toggle(u"toggleMargin:"_s);
    EXPECT_FALSE(editor->validateUserInterfaceItem(toggle));
    EXPECT_TRUE(toggle.hidden);
    EXPECT_EQ(toggle.title, u"Hide Margin"_s);
    editor->toggleMargin(nullptr);
    EXPECT_TRUE(editor->isMarginCollapsed());
    editor->validateUserInterfaceItem(toggle);
    EXPECT_EQ(toggle.title, u"Show Margin"_s);
    editor->toggleMargin(nullptr);
    EXPECT_FALSE(editor->isMarginCollapsed());
}

// The margin places each label beside its passage: the quotation's bounds in the text.
TEST_F(TextDocumentEditor, MarginLabelsStandBesideTheirPassages)
{
    ASSERT_TRUE(loadedEditor());
    VKTDocument *document = editor->document();
    VKTQuotation *first
        = quotation(document, *editor->locatorsForText(u"brave"_s, false).value().first());
    VKTQuotation *second
        = quotation(document, *editor->locatorsForText(u"Second"_s, false).value().first());
    editor->view()->resize(600, 400);
    editor->view()->show();
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return editor->textView()->textWebView()->hasCurrentGeometry(); }, pageWait));
    const VKTLocationRange a
        = editor->marginViewLocationRangeForQuotation(editor->marginView(), first);
    const VKTLocationRange b
        = editor->marginViewLocationRangeForQuotation(editor->marginView(), second);
    EXPECT_GT(a.maximum, a.minimum);
    EXPECT_GT(b.maximum, b.minimum);
    EXPECT_GE(b.minimum, a.maximum) << "the second paragraph's label lies below the first's";

    // While an edit moves the quotation, its shadow locator decides.
    editor->setShadowLocatorForQuotation(editor->locatorsForText(u"line"_s, false).value().first(),
                                         first);
    const VKTLocationRange moved
        = editor->marginViewLocationRangeForQuotation(editor->marginView(), first);
    EXPECT_DOUBLE_EQ(moved.minimum, b.minimum);
    editor->removeShadowLocators();
}

// A long page is measured around its view port first and the rest in slices. The margin lays
// out every quotation at once: it takes the quotations measured so far and leaves the others out
// until the rest has come, and then lays them out again. It waited for the whole measurement
// (seconds for a long text with thousands of quotations) before the first screen could be used.
TEST_F(TextDocumentEditor, TheMarginDoesNotWaitForTheRestOfALongPage)
{
    ASSERT_TRUE(loadedEditor());
    VKTDocument *document = editor->document();
    VKTQuotation *first
        = quotation(document, *editor->locatorsForText(u"brave"_s, false).value().first());
    VKTQuotation *second
        = quotation(document, *editor->locatorsForText(u"Second"_s, false).value().first());
    Platform::Window window;
    auto *host = new VKTAreaHost(QRect(0, 0, 600, 400));
    window.setContentView(host);
    window.resize(600, 400);
    host->setArea(editor);
    window.show();
    const auto removed = qScopeGuard([&] { host->setArea(nullptr); });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return editor->viewInstalled(); }));
    VKTTextWebView *web = editor->textView()->textWebView();
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return web->hasCurrentGeometry(); }, pageWait));

    // The two paragraphs as the page would measure them, ten px a unit, the second 40 px down.
    const auto text = [](int element, int top, int units) {
        QJsonArray xs;
        for (int unit = 0; unit <= units; ++unit)
            xs.append(unit * 10);
        return QJsonArray { element, 0, QJsonArray { QJsonArray { top, 10, 0, units * 10 } }, xs };
    };
    const QJsonArray texts { text(1, 0, 21), text(2, 40, 11) };
    const auto part = [&](qsizetype from, qsizetype to) {
        QJsonObject snapshot { { u"generation"_s, double(web->loadGeneration()) },
                               { u"layout"_s, double(web->layoutGeneration()) },
                               { u"from"_s, double(from) },
                               { u"to"_s, double(to) },
                               { u"count"_s, double(texts.size()) } };
        snapshot.insert(u"texts"_s,
                        QJsonArray::fromVariantList(texts.toVariantList().mid(from, to - from)));
        return snapshot;
    };
    QJsonObject measuredFirst = part(0, 1);
    measuredFirst.insert(u"band"_s, QJsonArray { -1000, 20 });
    web->takeGeometrySnapshot(measuredFirst);
    ASSERT_TRUE(web->hasCurrentGeometry());
    ASSERT_FALSE(web->hasWholeGeometry());

    // A wait would run the event loop. The timer goes with its guard, so that it never fires
    // after this test.
    bool waited = false;
    QObject timerGuard;
    QTimer::singleShot(0, &timerGuard, [&] { waited = true; });
    const double zoom = editor->textView()->textWebView()->zoomFactor();
    const VKTLocationRange measured
        = editor->marginViewLocationRangeForQuotation(editor->marginView(), first);
    const VKTLocationRange notYet
        = editor->marginViewLocationRangeForQuotation(editor->marginView(), second);
    EXPECT_FALSE(waited) << "the margin waited for the rest of the measurement";
    EXPECT_DOUBLE_EQ(measured.minimum, 0);
    EXPECT_DOUBLE_EQ(measured.maximum, 10 * zoom);
    EXPECT_DOUBLE_EQ(notYet.minimum, notYet.maximum) << "a passage not measured yet takes no room";

    // The rest comes: the margin is laid out again, with the second passage where it is.
    const quint64 layouts = editor->marginView()->counters().layouts;
    QJsonObject rest = part(1, 2);
    rest.insert(u"more"_s, true);
    web->takeGeometrySnapshot(rest);
    ASSERT_TRUE(web->hasWholeGeometry());
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return editor->marginView()->counters().layouts > layouts; }, pageWait));
    const VKTLocationRange now
        = editor->marginViewLocationRangeForQuotation(editor->marginView(), second);
    EXPECT_DOUBLE_EQ(now.minimum, 40 * zoom);
    EXPECT_DOUBLE_EQ(now.maximum, 50 * zoom);
}

// The same with the real page: a long text opened at its top, quotations near and far, one made
// and one deleted while the page is measured again. Once the rest has come every quotation the
// margin shows stands where the text view draws its passage, none left out.
TEST_F(TextDocumentEditor, TheMarginPlacesEveryQuotationOnceALongPageIsMeasured)
{
    QString text = u"<html><body>"_s;
    for (int p = 1; p <= 3000; ++p)
        text += u"<p id=\"%1\">Paragraph %1 of the long text, with words enough for a line.</p>"_s
                    .arg(p);
    ASSERT_TRUE(loadedEditor(text + u"</body></html>"_s));
    VKTDocument *document = editor->document();
    const auto at = [&](int paragraph) {
        return editor->locatorsForText(u"Paragraph %1 of"_s.arg(paragraph), false).value().first();
    };
    VKTQuotation *near = quotation(document, *at(2));
    quotation(document, *at(2900));
    Platform::Window window;
    auto *host = new VKTAreaHost(QRect(0, 0, 600, 400));
    window.setContentView(host);
    window.resize(600, 400);
    host->setArea(editor);
    window.show();
    const auto removed = qScopeGuard([&] { host->setArea(nullptr); });
    VKTTextWebView *web = editor->textView()->textWebView();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return web->hasWholeGeometry(); }, pageWait));

    // Measured again: a quotation made and one deleted before the rest has come.
    bool came = false;
    const auto connection = QObject::connect(web, &VKTTextWebView::geometryDidChange, [&] {
        if (came || !web->hasCurrentGeometry() || web->hasWholeGeometry())
            return;
        came = true;
        quotation(document, *at(2500));
        stores.project()->deleteObject(near);
        stores.project()->processPendingChanges();
    });
    web->setTextSizeMultiplier(1.0);
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return came && web->hasWholeGeometry(); }, pageWait));
    QObject::disconnect(connection);

    const double zoom = web->zoomFactor();
    const auto expected = [&] {
        QList<std::pair<double, double>> ranges;
        for (const int paragraph : { 2500, 2900 }) {
            const Platform::Rect bounds = editor->boundsForLocator(at(paragraph).get());
            ranges.append(
                { bounds.origin.y * zoom, (bounds.origin.y + bounds.size.height) * zoom });
        }
        return ranges;
    }();
    ASSERT_GT(expected.first().second, expected.first().first);
    const auto shown = [&] {
        QList<std::pair<double, double>> ranges;
        if (const auto &layout = editor->marginView()->layout())
            for (size_t i = 0; i < layout->minLocations.size(); ++i)
                ranges.append({ layout->minLocations[i], layout->maxLocations[i] });
        std::sort(ranges.begin(), ranges.end());
        return ranges;
    };
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return shown() == expected; }, pageWait))
        << "the margin shows " << shown().size() << " quotations";
}

// The page draws its coordinates at the text's zoom: the margin's label must stand where the
// text view draws its passage, and a scroll of the margin must bring the text along, zoomed in as
// at the normal size. The margin took the page's coordinates for its own, and zoomed in, a
// passage's label stood higher than its passage, the more the further down.
TEST_F(TextDocumentEditor, MarginLabelsStandBesideTheirPassagesAtEveryZoom)
{
    QString text = u"<html><body>"_s;
    for (int line = 0; line < 30; ++line)
        text += u"<p id=\"%1\">line %2</p>"_s.arg(line + 1).arg(line);
    text += u"<p id=\"31\">Second line</p></body></html>"_s;
    ASSERT_TRUE(loadedEditor(text));
    VKTDocument *document = editor->document();
    const VKTLocatorPtr locator = editor->locatorsForText(u"Second"_s, false).value().first();
    VKTQuotation *second = quotation(document, *locator);
    editor->view()->resize(600, 400);
    editor->view()->show();
    VKTTextWebView *web = editor->textView()->textWebView();
    VKTOverlayView *overlay = editor->textView()->overlayView();
    for (const double zoom : { 1.0, 2.0 }) {
        SCOPED_TRACE(zoom);
        web->setTextSizeMultiplier(zoom);
        ASSERT_TRUE(TavrelTest::processEventsUntil(
            [&] {
                return web->hasCurrentGeometry()
                    && editor->marginView()->scrollRange().maximum
                    > editor->marginView()->scrollRange().minimum;
            },
            pageWait));
        TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(200));
        // Where the text view draws the passage, from the top of the text.
        const Platform::Rect passage
            = overlay->convertRectFromLocation(editor->boundsForLocator(locator.get()));
        const double drawnTop = passage.origin.y - overlay->bounds().origin.y;
        const VKTLocationRange label
            = editor->marginViewLocationRangeForQuotation(editor->marginView(), second);
        EXPECT_NEAR(label.minimum - editor->marginView()->scrollLocation(), drawnTop, 1.0)
            << "the label stands beside its passage";
        EXPECT_NEAR(label.maximum - label.minimum, passage.size.height, 1.0);
        EXPECT_NEAR(editor->marginView()->scrollRange().maximum,
                    editor->textView()->documentFrame().height() * zoom, 1.0)
            << "the margin is as tall as the text drawn";
        EXPECT_NEAR(editor->marginView()->scrollView()->height(),
                    editor->textView()->viewPortBounds().height() * zoom, 1.0)
            << "the margin shows as much as the text beside it";

        // A scroll of the margin scrolls the text by as much on the screen.
        editor->marginViewDidChangeScrollLocation(editor->marginView(), 100 * zoom);
        EXPECT_NEAR(editor->textView()->viewPortBounds().origin.y, 100, 1e-6);
        editor->textView()->scrollToPoint(Platform::Point(0, 0));
    }
    web->setTextSizeMultiplier(1.0);
}

// In a long text the margin keeps in step with the text both ways, with one vertical scroll bar
// beside them, the text's: the page scrolled (as its wheel, keys and scroll bar scroll it) brings
// the margin along, and the wheel over the margin scrolls the text, also at the very end, where
// the margin, a horizontal scroll bar shorter than the text, could go further than the text.
// The text with or without a line longer than its view port, which shows the page's horizontal
// scroll bar under the text: the margin beside it shows no more than the text above that bar.
class TextDocumentEditorMarginScrolling : public TextDocumentEditor,
                                          public ::testing::WithParamInterface<bool>
{
};

TEST_P(TextDocumentEditorMarginScrolling, TheMarginAndTheTextScrollTogether)
{
    const bool longLine = GetParam();
    QString text = u"<html><body>"_s;
    for (int line = 0; line < 200; ++line) {
        if (longLine && line == 100)
            text += u"<p id=\"%1\" style=\"white-space: nowrap\">%2</p>"_s.arg(line + 1).arg(
                QStringList(300, u"long"_s).join(u' '));
        else
            text += u"<p id=\"%1\">line %2</p>"_s.arg(line + 1).arg(line);
    }
    text += u"<p id=\"201\">The passage far down</p>"_s;
    for (int line = 0; line < 50; ++line)
        text += u"<p id=\"%1\">after %2</p>"_s.arg(line + 202).arg(line);
    ASSERT_TRUE(loadedEditor(text + u"</body></html>"_s));
    const VKTLocatorPtr locator = editor->locatorsForText(u"passage"_s, false).value().first();
    VKTQuotation *far = quotation(editor->document(), *locator);
    auto *code = VKTTag::insertInManagedObjectContext(stores.project());
    // Wider than the margin: the margin shows its horizontal scroll bar.
    code->setName(u"Student engagement in the morning group"_s);
    auto *coding = VKTTagQuotationLink::insertInManagedObjectContext(stores.project());
    coding->setSource(code);
    coding->setTarget(far);
    stores.project()->processPendingChanges();
    editor->setShowOnlySelectedQuotations(false);
    Platform::Window window;
    auto *host = new VKTAreaHost(QRect(0, 0, 600, 400));
    window.setContentView(host);
    window.resize(600, 400);
    host->setArea(editor);
    window.show();
    VKTTextWebView *web = editor->textView()->textWebView();
    VKTMarginView *margin = editor->marginView();
    Platform::ClipView *clip = margin->clipView();
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] {
            return web->hasCurrentGeometry()
                && margin->scrollRange().maximum - margin->scrollRange().minimum > 2000
                && margin->layout() && margin->layout()->maxWidth > margin->bounds().width();
        },
        pageWait));
    EXPECT_FALSE(margin->scrollView()->verticalScrollBar()->isVisible())
        << "the text's scroll bar is the one beside text and margin";
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return margin->scrollView()->horizontalScrollBar()->isVisible(); }));
    const double shownText = editor->textView()->viewPortBounds().height();
    if (longLine)
        ASSERT_LT(shownText, margin->height() - 5) << "the text shows its horizontal scroll bar";
    EXPECT_NEAR(margin->scrollView()->height(), shownText, 1.0)
        << "the margin is as tall as the text above its scroll bar";

    const auto textTop = [&] { return editor->textView()->viewPortBounds().origin.y; };
    // Where the margin shows the passage's bar, against where the text view draws the passage,
    // both from the top of what shows.
    const auto inStep = [&] {
        const VKTAnnotationView *bar = margin->annotationViewForQuotation(far);
        if (!bar)
            return false;
        const double barTop = bar->frame().origin.y;
        const Platform::Rect passage = editor->textView()->overlayView()->convertRectFromLocation(
            editor->boundsForLocator(locator.get()));
        return std::abs(clip->bounds().origin.y - textTop()) < 0.5
            && std::abs((barTop - clip->bounds().origin.y)
                        - (passage.origin.y - editor->textView()->overlayView()->bounds().origin.y))
            < 1.0;
    };

    // The page scrolled by itself, as by its wheel, its keys or its scroll bar, to a little above
    // the passage.
    const double passageTop = editor->boundsForLocator(locator.get()).origin.y;
    ASSERT_GT(passageTop, 2000);
    const double top = std::floor(passageTop - 300);
    web->runScript(u"window.scrollTo(0, %1); ''"_s.arg(top));
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return textTop() == top; }, pageWait));
    EXPECT_TRUE(inStep()) << "margin at " << clip->bounds().origin.y << ", text at " << textTop();

    // The margin tells where it stands after every layout and resize too: standing where the
    // text put it, it leaves the text where the page has scrolled it meanwhile.
    web->runScript(u"window.scrollTo(0, %1); ''"_s.arg(top + 50));
    editor->marginViewDidChangeScrollLocation(margin, margin->scrollLocation());
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return textTop() == top + 50; }, pageWait))
        << "text at " << textTop();
    EXPECT_TRUE(inStep()) << "margin at " << clip->bounds().origin.y << ", text at " << textTop();

    // The wheel over the margin: the text follows.
    const auto wheel = [&](int steps) {
        QWheelEvent event({ 10, 10 }, margin->mapToGlobal(QPointF(10, 10)), {}, { 0, -120 * steps },
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(clip, &event);
    };
    wheel(3);
    EXPECT_GT(clip->bounds().origin.y, top);
    EXPECT_TRUE(inStep()) << "margin at " << clip->bounds().origin.y << ", text at " << textTop();

    // To the end: the margin stops where the text stops.
    for (int step = 0; step < 40; ++step)
        wheel(5);
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_NEAR(textTop(),
                editor->textView()->documentFrame().height()
                    - editor->textView()->viewPortBounds().height(),
                1.0)
        << "the text is at its end";
    EXPECT_TRUE(inStep()) << "margin at " << clip->bounds().origin.y << ", text at " << textTop();
    host->setArea(nullptr);
    editor->setParent(&window);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextDocumentEditorMarginScrolling, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "UnderALongLine" : "ShortLines");
                         });

TEST_F(TextDocumentEditor, DraggedOverlays)
{
    const QString text
        = u"<html><body><p id=\"1\">"_s + QString(200, u'x') + u"</p></body></html>"_s;
    ASSERT_TRUE(loadedEditor(text));
    VKTDocument *document = editor->document();
    auto *list = VKTSynchroList::insertInManagedObjectContext(stores.project());
    list->setDocuments({ document, textDocument(html) });
    QList<VKTSynchroListEntry *> entries;
    for (const quint64 position : { 40, 80, 120 }) {
        auto *entry = VKTSynchroListEntry::insertInManagedObjectContext(stores.project());
        entry->setLocator1Object(textLocator(*editor->lookupTable(), position, 0).get());
        entry->setLocator2Object(textLocator(*tableFor(html), 0, 0).get());
        entry->setSynchroList(list);
        entries.append(entry);
    }
    stores.project()->processPendingChanges();
    editor->setCurrentSynchroList(list);
    editor->setSynchroListEditable(true);
    editor->updateView();
    const auto middle = editor->overlayForSynchroListEntry(entries[1]);
    ASSERT_TRUE(middle);
    const auto valid = [&](VKTOverlay *overlay, VKTNaturalRange proposed) {
        return editor->validRange(editor->textView(), QVariant::fromValue(proposed), overlay)
            .value<VKTNaturalRange>();
    };
    EXPECT_EQ(valid(middle.get(), VKTNaturalRangeMake(30, 0)), VKTNaturalRangeMake(41, 0));
    EXPECT_EQ(valid(middle.get(), VKTNaturalRangeMake(150, 0)), VKTNaturalRangeMake(119, 0));
    EXPECT_EQ(valid(middle.get(), VKTNaturalRangeMake(100, 2)), VKTNaturalRangeMake(100, 2));

    // Quotations are not bounded by each other; during a drag their shadow locators follow.
    VKTQuotation *q = quotation(document, *textLocator(*editor->lookupTable(), 10, 5));
    editor->setSelectedQuotations({ q });
    editor->updateView();
    const auto overlay = editor->textOverlayForQuotation(q);
    ASSERT_TRUE(overlay);
    EXPECT_EQ(valid(overlay.get(), VKTNaturalRangeMake(130, 9)), VKTNaturalRangeMake(130, 9));
    overlay->setNaturalRange(VKTNaturalRangeMake(12, 8));
    editor->changingOverlays(editor->textView(), { overlay, middle });
    ASSERT_TRUE(editor->hasShadowLocators());
    EXPECT_EQ(editor->naturalRangeForLocator(editor->locatorForQuotation(q).get()),
              VKTNaturalRangeMake(12, 8));
    EXPECT_EQ(editor->naturalRangeForLocator(editor->locatorForSynchroListEntry(entries[1]).get()),
              VKTNaturalRangeMake(80, 0))
        << "timestamps are not mirrored during the drag";
}

TEST_F(TextDocumentEditor, ContextMenuOfAnOverlay)
{
    ASSERT_TRUE(loadedEditor());
    const auto titles = [&](VKTOverlay *overlay) {
        std::unique_ptr<Platform::Menu> menu(
            editor->menuForOverlay(editor->textView(), overlay).value());
        QStringList list;
        for (Platform::MenuItem *item : menu->items())
            list.append(item->title().isEmpty() ? u"-"_s : item->title());
        return list.join(u", "_s);
    };
    const QString coding = u"Create Quotation, Add Coding, Add Last Used Codes, Code In Vivo, "
                           u"Delete Quotation, -, Copy, -, Show All Quotations, Show Margin"_s;
    EXPECT_EQ(titles(nullptr), u"Show All Quotations, Show Margin"_s) << "plain text";
    editor->textView()->setSelectedRange(VKTNaturalRangeMake(6, 5));
    EXPECT_EQ(titles(nullptr), coding) << "a selection";
    editor->textView()->setSelectedRange(VKTNaturalRangeMake(6, 0));

    VKTQuotation *q = quotation(editor->document(), *textLocator(*editor->lookupTable(), 0, 5));
    editor->setSelectedQuotations({ q });
    editor->updateView();
    ASSERT_TRUE(editor->textOverlayForQuotation(q));
    EXPECT_EQ(titles(editor->textOverlayForQuotation(q).get()), coding) << "a quotation";

    auto *list = VKTSynchroList::insertInManagedObjectContext(stores.project());
    list->setDocuments({ editor->document(), textDocument(html) });
    auto *entry = VKTSynchroListEntry::insertInManagedObjectContext(stores.project());
    entry->setLocator1Object(textLocator(*editor->lookupTable(), 6, 0).get());
    entry->setSynchroList(list);
    stores.project()->processPendingChanges();
    auto controller = VKTSynchroListController::make(list);
    controller->attachDocumentEditor(editor);
    EXPECT_EQ(editor->currentSynchroList(), list);
    editor->setSynchroListEditable(true);
    editor->updateView();
    ASSERT_TRUE(editor->overlayForSynchroListEntry(entry));
    EXPECT_EQ(titles(editor->overlayForSynchroListEntry(entry).get()), u"Delete"_s);
    EXPECT_EQ(titles(editor->textOverlayForQuotation(q).get()),
              QString(coding).replace(u"Copy, "_s, u"Copy, Play, "_s))
        << "Play while a transcript controller is attached";

    controller->detachAllEditors();
    EXPECT_FALSE(editor->currentSynchroListController());
    EXPECT_FALSE(editor->currentSynchroList());
    EXPECT_FALSE(editor->isSynchroListEditable());
}

// The text selection's place between the timestamps goes to the controller, which moves the
// recording to the same place between the same timestamps.
TEST_F(TextDocumentEditor, SynchronizedScrollingReportsTheSelection)
{
    ASSERT_TRUE(loadedEditor(transcriptText));
    VKTSynchroList *list = transcript({ { 0, 0 }, { 100, 10 }, { 200, 30 } });
    VKTDocument *media = list->documents().at(1);
    const QString &text = transcriptText;
    EditorsUITest::RecordingEditor recording(media, tableFor(text), true);
    auto controller = VKTSynchroListController::make(list);
    controller->attachDocumentEditor(editor);
    controller->attachDocumentEditor(&recording);
    controller->attachDocumentEditor(editor);
    EXPECT_EQ(controller->attachedDocumentEditors().size(), 2) << "attaching twice: one entry";

    struct Case
    {
        quint64 selection;
        double position;
        quint64 from;
        quint64 to;
    };
    const Case cases[] = {
        { 120, 0.2, 10, 30 },
        { 50, 0.5, 0, 10 }, // an entry at 0 is never the one before: from the start
        { 250, 0.5, 30, 300 }, // behind the last: to the end
    };
    for (const Case &c : cases) {
        recording.scrolls.clear();
        editor->textView()->setSelectedRange(VKTNaturalRangeMake(c.selection, 0));
        editor->updateSynchronizedDocumentEditor();
        ASSERT_FALSE(recording.scrolls.isEmpty()) << c.selection;
        EXPECT_NEAR(recording.scrolls.last().position, c.position, 0.02) << c.selection;
        EXPECT_EQ(recording.scrolls.last().from, c.from) << c.selection;
        EXPECT_EQ(recording.scrolls.last().to, c.to) << c.selection;
    }

    controller->setSynchronized(false);
    recording.scrolls.clear();
    editor->updateSynchronizedDocumentEditor();
    EXPECT_TRUE(recording.scrolls.isEmpty()) << "not synchronised";
    controller->detachAllEditors();
}

// Closing either editor of a transcript leaves no editor pointing at the other.
TEST_F(TextDocumentEditor, ClosingAnEditorOfATranscript)
{
    ASSERT_TRUE(loadedEditor(transcriptText));
    VKTSynchroList *list = transcript({ { 100, 10 }, { 200, 30 } });
    VKTDocument *media = list->documents().at(1);
    const QString &text = transcriptText;
    std::weak_ptr<VKTSynchroListController> weak;
    auto recording = std::make_unique<EditorsUITest::RecordingEditor>(media, tableFor(text), true);
    {
        auto controller = VKTSynchroListController::make(list);
        weak = controller;
        controller->attachDocumentEditor(editor);
        controller->attachDocumentEditor(recording.get());
    }

    // The recording's editor goes while attached: the text editor reports to no one.
    recording.reset();
    editor->textView()->setSelectedRange(VKTNaturalRangeMake(150, 0));
    editor->updateSynchronizedDocumentEditor();
    ASSERT_FALSE(weak.expired());
    EXPECT_EQ(weak.lock()->attachedDocumentEditors(),
              QList<VKTSynchroListControllerDelegate *> { editor.data() });

    // The text editor goes while attached: the other editor lets go of the controller too.
    recording = std::make_unique<EditorsUITest::RecordingEditor>(media, tableFor(text), true);
    weak.lock()->attachDocumentEditor(recording.get());
    delete editor.data();
    EXPECT_FALSE(recording->controller);
    EXPECT_TRUE(weak.expired());
}

class CountingBeeps : public Platform::BeepSink
{
public:
    CountingBeeps() { Platform::Application::shared().setBeepSink(this); }
    ~CountingBeeps() override { Platform::Application::shared().setBeepSink(nullptr); }
    void beep() override { ++count; }
    int count = 0;
};

QStringList identifiers(const QList<Platform::ToolbarItem *> &items)
{
    QStringList names;
    for (const Platform::ToolbarItem *item : items)
        names << item->itemIdentifier();
    return names;
}

// The toolbar's items in their order, "Edit Text" only where text editing is enabled, and the
// bars above the text following the edit mode and the find bar.
TEST_F(TextDocumentEditor, ToolbarAndTheBarsAboveTheText)
{
    ASSERT_TRUE(loadedEditor());
    const QStringList transcriptItems { u"SynchroLists"_s, u"ToggleSynchronizedScrolling"_s,
                                        u"ToggleEditSynchroList"_s, u"AddSynchroPoint"_s };
    const QStringList codingItems { u"QuotationFromSelection"_s, u"AddCoding"_s, u"CodeInVivo"_s,
                                    u"QuickCoding"_s };
    EXPECT_EQ(identifiers(editor->toolbarItems()),
              codingItems
                  + (VKTConstants::isTextEditingEnabled()
                         ? QStringList { u"ToggleContentEditable"_s }
                         : QStringList {})
                  + transcriptItems);
    editor->configureToolbar(false);
    EXPECT_EQ(identifiers(editor->toolbarItems()), codingItems + transcriptItems);
    EXPECT_FALSE(editor->editableButton());
    editor->configureToolbar(true);
    EXPECT_EQ(identifiers(editor->toolbarItems()),
              codingItems + QStringList { u"ToggleContentEditable"_s } + transcriptItems);
    ASSERT_TRUE(editor->editableButton());
    EXPECT_EQ(editor->editableButton()->text(), u"Edit Text"_s);
    EXPECT_FALSE(editor->editableButton()->isChecked());
    auto *quickCoding = editor->toolbarItemWithIdentifier(u"QuickCoding"_s);
    ASSERT_TRUE(quickCoding);
    EXPECT_EQ(quickCoding->label(), u"QuickCoding"_s);
    auto *quickButton = dynamic_cast<WZValidatedButton *>(quickCoding->view());
    ASSERT_TRUE(quickButton);
    EXPECT_EQ(quickButton->text(), u"Quick Coding"_s);
    EXPECT_EQ(quickButton->action(), u"assignTagsAgain:"_s);
    EXPECT_EQ(quickButton->weakTarget(), editor.data());

    // The button switches the edit mode; the formatting bar's place opens above the text.
    WZView *formatting = editor->textActionBarContainer();
    WZView *find = editor->findPanelContainer();
    ASSERT_TRUE(formatting && find);
    EXPECT_EQ(formatting->maximumHeight(), 0);
    EXPECT_TRUE(formatting->isHidden());
    editor->editableButton()->click();
    EXPECT_TRUE(editor->contentEditable());
    EXPECT_TRUE(editor->textView()->isContentEditable());
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return formatting->maximumHeight() == 22; }));
    EXPECT_FALSE(formatting->isHidden());
    EXPECT_TRUE(find->isHidden()) << "the find bar stays away";
    editor->setContentEditable(false);
    EXPECT_FALSE(editor->editableButton()->isChecked());
    EXPECT_FALSE(editor->textView()->isContentEditable());
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return formatting->isHidden(); }));
    EXPECT_EQ(formatting->maximumHeight(), 0);

    editor->setFindPanelVisible(true);
    editor->updateFramesAnimated(false);
    EXPECT_EQ(find->maximumHeight(), 22);
    EXPECT_FALSE(find->isHidden());
    editor->setFindPanelVisible(false);
    editor->updateFramesAnimated(false);
    EXPECT_TRUE(find->isHidden());

    // No transcripts: the pull-down and the transcript controls do not show.
    QToolButton *transcripts = editor->synchroListsButton();
    ASSERT_TRUE(transcripts);
    EXPECT_EQ(transcripts->text(), u"Transcripts"_s);
    EXPECT_EQ(transcripts->width(),
              QFontMetrics(transcripts->font()).horizontalAdvance(u"Transcripts"_s) + 28);
    EXPECT_TRUE(transcripts->isHidden());
    EXPECT_TRUE(editor->synchronizedScrollingButton()->isHidden());
    EXPECT_TRUE(editor->editSynchroListButton()->isHidden());
    EXPECT_TRUE(editor->addSynchroListEntryButton()->isHidden());
}

QStringList menuTitles(QToolButton *button)
{
    QStringList titles;
    for (QAction *action : button->menu()->actions())
        titles << (action->isSeparator()
                       ? u"-"_s
                       : action->text() + (action->isChecked() ? u" *"_s : QString()));
    return titles;
}

// The transcripts pull-down names the open transcript and offers the document's transcripts
// and "None"; the transcript's buttons follow its controller; choosing "None" closes it, a
// transcript that no longer exists beeps.
TEST_F(TextDocumentEditor, TheTranscriptsPullDownAndItsControls)
{
    ASSERT_TRUE(loadedEditor(transcriptText));
    VKTDocument *document = editor->document();
    document->setName(u"Interview with Anna"_s);
    document->setNumberValue(2);
    VKTSynchroList *list = transcript({ { 100, 10 }, { 200, 30 } });
    VKTDocument *media = list->documents().at(1);
    media->setName(u"Recording"_s);
    media->setNumberValue(7);
    stores.project()->processPendingChanges();
    EditorsUITest::RecordingEditor recording(media, tableFor(transcriptText), true);
    QToolButton *transcripts = editor->synchroListsButton();
    ASSERT_TRUE(transcripts);
    EXPECT_FALSE(transcripts->isHidden()) << "the document has a transcript";
    EXPECT_EQ(menuTitles(transcripts),
              (QStringList { u"7 Recording \u2013 2 Interview w\u2026"_s, u"-"_s, u"None *"_s }));

    auto controller = VKTSynchroListController::make(list);
    controller->attachDocumentEditor(editor);
    controller->attachDocumentEditor(&recording);
    const QString title = u"Transcript: 7 Recording \u2013 2 Interview w\u2026"_s;
    EXPECT_EQ(transcripts->text(), title);
    EXPECT_EQ(transcripts->width(),
              QFontMetrics(transcripts->font()).horizontalAdvance(title) + 28);
    EXPECT_EQ(menuTitles(transcripts),
              (QStringList { u"7 Recording \u2013 2 Interview w\u2026 *"_s, u"-"_s, u"None"_s }));
    EXPECT_FALSE(editor->synchronizedScrollingButton()->isHidden());
    EXPECT_FALSE(editor->editSynchroListButton()->isHidden());
    QWidget *addTimestamp = editor->addSynchroListEntryButton();
    EXPECT_TRUE(addTimestamp->isHidden()) << "only while the transcript is edited";

    // The buttons show the controller's state after validation, and set it.
    Item synchronized(u"toggleSynchronizedScrolling:"_s);
    Item editing(u"toggleEditSynchroList:"_s);
    controller->setSynchronized(false);
    EXPECT_TRUE(editor->validateUserInterfaceItem(synchronized));
    EXPECT_FALSE(editor->synchronizedScrollingButton()->isChecked());
    editor->synchronizedScrollingButton()->click();
    EXPECT_TRUE(controller->isSynchronized());
    editor->editSynchroListButton()->click();
    EXPECT_TRUE(editor->isSynchroListEditable());
    EXPECT_TRUE(recording.editable);
    EXPECT_FALSE(addTimestamp->isHidden());
    editor->setSynchroListEditable(false);
    EXPECT_TRUE(editor->validateUserInterfaceItem(editing));
    EXPECT_FALSE(editor->editSynchroListButton()->isChecked());

    // A menu item of a transcript that is gone: a beep, nothing changes.
    CountingBeeps beeps;
    Platform::MenuItem gone(u"Gone"_s, u"switchSynchroList:"_s);
    gone.setRepresentedObject(QVariant::fromValue(QUuid::createUuid()));
    editor->switchSynchroList(&gone);
    EXPECT_EQ(beeps.count, 1);
    EXPECT_EQ(editor->currentSynchroListController(), controller);

    // "None" closes the transcript: every editor lets go.
    QAction *none = transcripts->menu()->actions().last();
    ASSERT_EQ(none->text(), u"None"_s);
    none->trigger();
    EXPECT_FALSE(editor->currentSynchroListController());
    EXPECT_FALSE(editor->currentSynchroList());
    EXPECT_FALSE(recording.controller);
    EXPECT_EQ(transcripts->text(), u"Transcripts"_s);
    EXPECT_TRUE(editor->synchronizedScrollingButton()->isHidden());
    EXPECT_FALSE(editor->validateUserInterfaceItem(synchronized)) << "no transcript";
    EXPECT_FALSE(editor->validateUserInterfaceItem(editing));

    // Show All Quotations shows its state.
    Item showAll(u"toggleShowAllQuotations:"_s);
    EXPECT_TRUE(editor->validateUserInterfaceItem(showAll));
    editor->toggleShowAllQuotations(nullptr);
    EXPECT_FALSE(editor->showOnlySelectedQuotations());
}

// The passage of the recording between the timestamps around the selected text is played in
// the attached recording's editor; the space bar toggles the playback while a transcript is open.
TEST_F(TextDocumentEditor, PlayingTheSelectedText)
{
    const QString text
        = u"<html><body><p id=\"1\">"_s + QString(500, u'x') + u"</p></body></html>"_s;
    ASSERT_TRUE(loadedEditor(text));
    // Text positions 100 and 300, the recording's 10 and 30 (its end at 300).
    VKTSynchroList *list = transcript({ { 100, 10 }, { 300, 30 } });
    VKTDocument *media = list->documents().at(1);
    EditorsUITest::RecordingEditor recording(media, tableFor(transcriptText), true);
    auto controller = VKTSynchroListController::make(list);
    controller->attachDocumentEditor(editor);
    controller->attachDocumentEditor(&recording);
    CountingBeeps beeps;

    struct Case
    {
        const char *name;
        VKTNaturalRange selection;
        double startPosition;
        quint64 startFrom, startTo;
        double endPosition;
        quint64 endFrom, endTo;
    };
    const Case cases[] = {
        { "between the timestamps", VKTNaturalRangeMake(150, 100), 0.25, 10, 30, 0.75, 10, 30 },
        { "after the last", VKTNaturalRangeMake(400, 50), 0.5, 30, 300, 0.75, 30, 300 },
        { "before the first", VKTNaturalRangeMake(50, 25), 0.5, 0, 10, 0.75, 0, 10 },
        { "a caret on a timestamp", VKTNaturalRangeMake(100, 0), 0.0, 10, 30, 0.0, 10, 30 },
    };
    for (const Case &c : cases) {
        recording.played.clear();
        editor->textView()->setSelectedRange(c.selection);
        editor->playSelectedText(nullptr);
        ASSERT_EQ(recording.played.size(), 1) << c.name;
        const auto &[start, end] = recording.played.first();
        EXPECT_DOUBLE_EQ(start.position, c.startPosition) << c.name;
        EXPECT_EQ(start.from, c.startFrom) << c.name;
        EXPECT_EQ(start.to, c.startTo) << c.name;
        EXPECT_DOUBLE_EQ(end.position, c.endPosition) << c.name;
        EXPECT_EQ(end.from, c.endFrom) << c.name;
        EXPECT_EQ(end.to, c.endTo) << c.name;
    }
    EXPECT_EQ(beeps.count, 0);

    // Not synchronised: nothing, not even a beep. No selection, or no recording that plays:
    // a beep.
    recording.played.clear();
    controller->setSynchronized(false);
    editor->playSelectedText(nullptr);
    EXPECT_EQ(beeps.count, 0);
    controller->setSynchronized(true);
    editor->textView()->setSelectedRange(VKTNaturalRangeMakeNone());
    editor->playSelectedText(nullptr);
    EXPECT_EQ(beeps.count, 1);
    recording.plays = false;
    editor->textView()->setSelectedRange(VKTNaturalRangeMake(150, 10));
    editor->playSelectedText(nullptr);
    EXPECT_EQ(beeps.count, 2);
    EXPECT_TRUE(recording.played.isEmpty());
    recording.plays = true;

    // The space bar's release toggles the playback and goes no further.
    QWidget *input = editor->textView()->textInputView();
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, u" "_s);
    EXPECT_TRUE(QCoreApplication::sendEvent(input, &release) && release.isAccepted());
    EXPECT_EQ(recording.playbackToggles, 1);
    controller->detachAllEditors();
    QKeyEvent again(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, u" "_s);
    QCoreApplication::sendEvent(input, &again);
    EXPECT_EQ(recording.playbackToggles, 1) << "no transcript: the key reaches the text";

    // Positions: the last selection as a locator; none without one.
    editor->textView()->setSelectedRange(VKTNaturalRangeMake(20, 5));
    const auto locator = editor->currentLocator();
    const auto *current = dynamic_cast<const VKTTextLocator *>(locator.get());
    ASSERT_TRUE(current);
    EXPECT_EQ(current->naturalRange(), VKTNaturalRangeMake(20, 5));
    editor->textView()->setSelectedRange(VKTNaturalRangeMakeNone());
    EXPECT_FALSE(editor->currentLocator());
}

// Stepping through the matches, with and without wrap-around, and the find commands by tag.
TEST_F(TextDocumentEditor, FindCommands)
{
    ASSERT_TRUE(loadedEditor());
    VKTApplicationState &state = VKTApplicationState::sharedInstance();
    const bool wrapped = state.findWrapAround();
    const auto restore = qScopeGuard([&] { state.setFindWrapAround(wrapped); });
    CountingBeeps beeps;
    const auto command = [](qint64 tag) {
        auto *item = new Platform::MenuItem(QString(), u"performFindPanelAction:"_s);
        item->setTag(tag);
        return std::unique_ptr<Platform::MenuItem>(item);
    };
    const auto enabled = [this](const char *action, qint64 tag) {
        Item item(QString::fromLatin1(action), tag);
        return editor->validateUserInterfaceItem(item);
    };

    // "o" in "Hello brave new world" / "Second line": three matches.
    editor->setFindSearchString(u"o"_s);
    editor->performFindPanelAction(command(1).get());
    EXPECT_TRUE(editor->isFindPanelVisible());
    ASSERT_EQ(editor->findLocators().size(), 3);
    EXPECT_EQ(editor->findStatusText(), u"1/3"_s);

    struct Case
    {
        bool wrapAround;
        qsizetype from;
        qint64 tag; // 2 next, 3 previous
        qsizetype to;
        const char *status;
        int beeps;
    };
    const Case cases[] = {
        { true, 2, 2, 0, "1/3", 0 },  { false, 2, 2, 2, "3/3", 1 }, { true, 0, 3, 2, "3/3", 0 },
        { false, 0, 3, 0, "1/3", 1 }, { false, 1, 2, 2, "3/3", 0 },
    };
    for (const Case &c : cases) {
        state.setFindWrapAround(c.wrapAround);
        editor->setFindIndex(c.from);
        editor->updateFindLocators();
        const int before = beeps.count;
        EXPECT_EQ(enabled("performFindPanelAction:", c.tag),
                  c.wrapAround || c.from != (c.tag == 2 ? 2 : 0))
            << c.from << " " << c.tag;
        editor->performFindPanelAction(command(c.tag).get());
        EXPECT_EQ(editor->findIndex(), c.to) << c.from << " " << c.tag;
        EXPECT_EQ(editor->findStatusText(), QString::fromLatin1(c.status)) << c.from;
        EXPECT_EQ(beeps.count - before, c.beeps) << c.from;
    }

    // Use the selection for find: only with selected text.
    editor->textView()->setSelectedRange(VKTNaturalRangeMakeNone());
    EXPECT_FALSE(enabled("performFindPanelAction:", 7));
    editor->textView()->setSelectedRange(VKTNaturalRangeMake(6, 5));
    EXPECT_TRUE(enabled("performTextFinderAction:", 7));
    editor->performFindPanelAction(command(7).get());
    EXPECT_EQ(editor->findSearchString(), u"brave"_s);
    EXPECT_EQ(editor->findStatusText(), u"1/1"_s);

    // Hiding is the text finder's tag 11 only; unknown tags do nothing and are disabled.
    EXPECT_FALSE(enabled("performFindPanelAction:", 11));
    EXPECT_TRUE(enabled("performTextFinderAction:", 11));
    editor->performFindPanelAction(command(11).get());
    EXPECT_TRUE(editor->isFindPanelVisible());
    auto hide = command(11);
    hide->setSelector(u"performTextFinderAction:"_s);
    editor->performTextFinderAction(hide.get());
    EXPECT_FALSE(editor->isFindPanelVisible());
    EXPECT_TRUE(editor->findLocators().isEmpty());
    EXPECT_EQ(editor->findStatusText(), QString());
    EXPECT_FALSE(enabled("performFindPanelAction:", 4));
}

// Jump to Selection scrolls the selected text into the middle, else the first selected
// quotation, else beeps; it is enabled exactly when there is something to jump to.
TEST_F(TextDocumentEditor, JumpToSelection)
{
    QString paragraphs;
    for (int i = 1; i <= 80; ++i)
        paragraphs += u"<p id=\"%1\">Line %1</p>"_s.arg(i);
    const QString text = u"<html><body>%1</body></html>"_s.arg(paragraphs);
    ASSERT_TRUE(loadedEditor(text));
    editor->view()->resize(600, 250);
    editor->view()->show();
    CountingBeeps beeps;
    VKTTextView *textView = editor->textView();
    const QString string = editor->lookupTable()->string();
    const auto at = [&](const QString &line) { return quint64(string.indexOf(line)); };
    // Shown, the text is measured again at its width: far taller than the view.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return textView->documentBounds().size.height > 3 * textView->viewPortBounds().size.height
            && textView->scrollRectForNaturalRange(VKTNaturalRangeMake(at(u"Line 70"_s), 7))
            != Platform::Rect();
    }));
    const auto jumpable = [this] {
        Item item(u"centerSelectionInVisibleArea:"_s);
        return editor->validateUserInterfaceItem(item);
    };
    const auto jumpFromTheTop = [&] {
        textView->scrollToPoint(Platform::Point(0, 0));
        editor->centerSelectionInVisibleArea(nullptr);
        return TavrelTest::processEventsUntil(
            [&] { return textView->viewPortBounds().origin.y > 0; });
    };

    // Nothing selected: disabled, and a beep.
    textView->setSelectedRange(VKTNaturalRangeMakeNone());
    EXPECT_FALSE(jumpable());
    editor->centerSelectionInVisibleArea(nullptr);
    EXPECT_EQ(beeps.count, 1);

    // The selected text.
    textView->setSelectedRange(VKTNaturalRangeMake(at(u"Line 60"_s), 7));
    EXPECT_TRUE(jumpable());
    ASSERT_TRUE(jumpFromTheTop());
    const Platform::Rect shown = textView->viewPortBounds();
    const Platform::Rect selected = textView->scrollRectForNaturalRange(textView->selectedRange());
    EXPECT_LT(shown.origin.y, selected.origin.y);
    EXPECT_GT(shown.origin.y + shown.size.height, selected.origin.y + selected.size.height);

    // Without text selected, the first selected quotation.
    VKTQuotation *late
        = quotation(editor->document(), *textLocator(*tableFor(text), at(u"Line 70"_s), 7));
    textView->setSelectedRange(VKTNaturalRangeMake(0, 0));
    editor->updateSelectedLayer();
    editor->setSelectedQuotations({ late });
    // Selecting it may scroll to it by itself; let that end first.
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(jumpable());
    ASSERT_TRUE(jumpFromTheTop());
    EXPECT_EQ(beeps.count, 1);
}

// The bottom action bar: "Text Zoom:", the slider and its value, "Show All Quotations" (the
// inverse of showing only the selected quotations) and the margin toggle, each following its
// state both ways.
TEST_F(TextDocumentEditor, TheBottomActionBar)
{
    ASSERT_TRUE(loadedEditor());
    WZActionBar *bar = editor->actionBar();
    ASSERT_TRUE(bar);
    ASSERT_EQ(bar->items().size(), 7);
    EXPECT_EQ(bar->items().at(3)->type(), WZActionBarItemTypeSeparator);
    EXPECT_EQ(bar->height(), 21);
    EXPECT_EQ(editor->zoomFactorLabel()->text(), u"100\u00a0%"_s);
    QSlider *slider = editor->zoomSlider();
    EXPECT_EQ(slider->minimum(), 500);
    EXPECT_EQ(slider->maximum(), 3000);
    EXPECT_EQ((slider->maximum() - slider->minimum()) / slider->tickInterval() + 1, 11);
    EXPECT_EQ(slider->value(), 1000);

    QCheckBox *showAll = editor->showOnlySelectedQuotationsButton();
    EXPECT_EQ(showAll->text(), u"Show All Quotations"_s);
    EXPECT_FALSE(showAll->isChecked()) << "a new editor shows only the selected quotations";
    showAll->click();
    EXPECT_FALSE(editor->showOnlySelectedQuotations());
    editor->toggleShowAllQuotations(nullptr);
    EXPECT_FALSE(showAll->isChecked());
    editor->restoreStateWithData({ { u"ShowOnlySelectedQuotations"_s, false } });
    EXPECT_TRUE(showAll->isChecked());

    // The margin toggle is on while the margin shows, and collapses it.
    QToolButton *margin = editor->marginButton();
    EXPECT_FALSE(margin->icon().isNull()) << "its image is among the program's resources";
    EXPECT_EQ(margin->toolTip(), u"Show/Hide Margin"_s);
    EXPECT_TRUE(margin->isChecked());
    margin->click();
    EXPECT_TRUE(editor->isMarginCollapsed());
    EXPECT_FALSE(margin->isChecked());
    editor->toggleMargin(nullptr);
    EXPECT_FALSE(editor->isMarginCollapsed());
    EXPECT_TRUE(margin->isChecked());
}

// The zoom: one tick per command, snapped to the ticks, held at the ends; a gesture leaves the
// ticks until it ends; the text takes the slider's value on the next turn of the loop.
TEST_F(TextDocumentEditor, ZoomCommandsAndGestures)
{
    ASSERT_TRUE(loadedEditor());
    const auto zoomTo = [this](double value) {
        editor->setZoomFactor(value);
        return TavrelTest::processEventsUntil([&] { return editor->zoomFactor() == value; });
    };
    struct Case
    {
        const char *name;
        double from;
        std::function<void(VKTTextDocumentEditorArea &)> zoom;
        double expected;
    };
    const Case cases[] = {
        { "in", 1.0, [](auto &e) { e.zoomIn(nullptr); }, 1.25 },
        { "out", 1.0, [](auto &e) { e.zoomOut(nullptr); }, 0.75 },
        { "in at the top", 3.0, [](auto &e) { e.zoomIn(nullptr); }, 3.0 },
        { "out at the bottom", 0.5, [](auto &e) { e.zoomOut(nullptr); }, 0.5 },
        { "actual size", 2.25, [](auto &e) { e.zoomToActualSize(nullptr); }, 1.0 },
        { "six ticks", 1.0, [](auto &e) { e.zoomBySliderTickMarks(6); }, 2.25 },
        { "four ticks", 1.0, [](auto &e) { e.zoomBySliderTickMarks(4); }, 2.0 },
        { "between ticks", 1.5, [](auto &e) { e.setZoomFactor(1.1); }, 1.0 },
        { "beyond the range", 1.0, [](auto &e) { e.setZoomFactor(9.0); }, 3.0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(zoomTo(c.from));
        c.zoom(*editor);
        EXPECT_EQ(editor->zoomSliderValue(), c.expected) << "the slider at once";
        EXPECT_TRUE(
            TavrelTest::processEventsUntil([&] { return editor->zoomFactor() == c.expected; }));
        EXPECT_EQ(editor->zoomSlider()->value(), qRound(c.expected * 1000));
    }
    ASSERT_TRUE(zoomTo(1.0));

    // A pinch from 1.0 to 1.37: the text changes once, at its end, off the ticks.
    const QPointingDevice *device = QPointingDevice::primaryPointingDevice();
    const auto pinch = [&](Qt::NativeGestureType type, double value) {
        QNativeGestureEvent event(type, device, 2, {}, {}, {}, value, {});
        QCoreApplication::sendEvent(editor->textView()->overlayView(), &event);
    };
    pinch(Qt::BeginNativeGesture, 0);
    EXPECT_FALSE(editor->zoomSliderAllowsTickMarkValuesOnly());
    pinch(Qt::ZoomNativeGesture, 0.37);
    EXPECT_DOUBLE_EQ(editor->zoomSliderValue(), 1.37);
    EXPECT_EQ(editor->zoomFactorLabel()->text(), u"137\u00a0%"_s);
    EXPECT_EQ(editor->zoomFactor(), 1.0) << "the text waits for the end";
    pinch(Qt::EndNativeGesture, 0);
    EXPECT_TRUE(editor->zoomSliderAllowsTickMarkValuesOnly());
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return std::abs(editor->zoomFactor() - 1.37) < 1e-9; }));

    // Shift-scrolling over the text: precise deltas as a gesture (-30 gives 1.1), whole wheel
    // steps as ticks, reversed when the direction is inverted.
    ASSERT_TRUE(zoomTo(1.0));
    const auto scroll = [&](QPoint pixels, QPoint angle, Qt::ScrollPhase phase, bool inverted) {
        QWheelEvent event({ 10, 10 }, { 10, 10 }, pixels, angle, Qt::NoButton, Qt::ShiftModifier,
                          phase, inverted);
        QCoreApplication::sendEvent(editor->textView()->overlayView(), &event);
    };
    scroll({ 0, -30 }, { 0, -30 }, Qt::ScrollBegin, false);
    EXPECT_DOUBLE_EQ(editor->zoomSliderValue(), 1.1);
    EXPECT_FALSE(editor->zoomSliderAllowsTickMarkValuesOnly());
    scroll({}, {}, Qt::ScrollEnd, false);
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return std::abs(editor->zoomFactor() - 1.1) < 1e-9; }));
    ASSERT_TRUE(zoomTo(1.0));
    scroll({}, { 120, 0 }, Qt::NoScrollPhase, false);
    EXPECT_EQ(editor->zoomSliderValue(), 1.25);
    ASSERT_TRUE(zoomTo(1.0));
    scroll({}, { 120, 0 }, Qt::NoScrollPhase, true);
    EXPECT_EQ(editor->zoomSliderValue(), 0.75);
    ASSERT_TRUE(zoomTo(1.0));
    scroll({}, { 0, -120 }, Qt::NoScrollPhase, false);
    EXPECT_EQ(editor->zoomSliderValue(), 0.75) << "a vertical wheel step";
    // Over the margin as over the text.
    ASSERT_TRUE(zoomTo(1.0));
    QWheelEvent overMargin({ 10, 10 }, { 10, 10 }, {}, { 120, 0 }, Qt::NoButton, Qt::ShiftModifier,
                           Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(editor->marginView()->clipView(), &overMargin);
    EXPECT_EQ(editor->zoomSliderValue(), 1.25);

    // The slider let go between ticks lands on one.
    ASSERT_TRUE(zoomTo(1.0));
    editor->zoomSlider()->setValue(1400);
    EXPECT_EQ(editor->zoomSliderValue(), 1.5);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return editor->zoomFactor() == 1.5; }));

    // A new load of the text (as after a save) keeps its zoom, so the slider stays right.
    editor->reloadText();
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return editor->hasLoadedText() && !editor->isLoadingText(); }, pageWait));
    EXPECT_EQ(editor->zoomFactor(), 1.5);
    EXPECT_EQ(editor->zoomSliderValue(), 1.5);

    // The zoom is the text's; the saved state leaves it out.
    EXPECT_FALSE(editor->stateDataForRestoration().value().keys().join(u' ').contains(u"oom"_s));
}

// Each text has a zoom of its own: zooming one leaves another editor's text as it is, also
// across a new load of either.
TEST_F(TextDocumentEditor, EachTextHasItsOwnZoom)
{
    ASSERT_TRUE(loadedEditor());
    const QPointer<VKTTextDocumentEditorArea> first = editor;
    Platform::Error error;
    std::unique_ptr<VKTTextDocumentEditorArea> second(
        qobject_cast<VKTTextDocumentEditorArea *>(open(textDocument(html), &error)));
    ASSERT_TRUE(second);
    second->view();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return second->hasLoadedText(); }, pageWait));
    first->setZoomFactor(2.0);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return first->zoomFactor() == 2.0; }));
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(second->zoomFactor(), 1.0);
    second->reloadText();
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return second->hasLoadedText() && !second->isLoadingText(); }, pageWait));
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(second->zoomFactor(), 1.0);
    EXPECT_EQ(second->zoomSliderValue(), 1.0);
    EXPECT_EQ(first->zoomFactor(), 2.0);
}

// The find bar: typed text is searched as it changes, the arrows step through the matches, the
// field shows the count or "0", Escape and "Done" close the bar, and the bar takes the
// selection to find.
TEST_F(TextDocumentEditor, TheFindBar)
{
    ASSERT_TRUE(loadedEditor());
    CountingBeeps beeps;
    VKTFindPanel *panel = editor->findPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->parentWidget(), editor->findPanelContainer());
    EXPECT_EQ(panel->delegate(), editor.data());
    auto show = std::make_unique<Platform::MenuItem>(QString(), u"performFindPanelAction:"_s);
    show->setTag(1);
    editor->performFindPanelAction(show.get());
    EXPECT_TRUE(editor->isFindPanelVisible());
    EXPECT_TRUE(panel->searchField()->isEnabled());

    // "o" in "Hello brave new world" / "Second line": three matches.
    QTest::keyClicks(panel->searchField(), u"o"_s);
    EXPECT_EQ(editor->findSearchString(), u"o"_s);
    ASSERT_EQ(editor->findLocators().size(), 3);
    EXPECT_EQ(panel->statusText(), u"1/3"_s);
    EXPECT_EQ(panel->statusLabel()->text(), u"1/3"_s);
    EXPECT_FALSE(panel->statusLabel()->isHidden());
    EXPECT_GT(panel->searchField()->textMargins().right(), 2) << "the status narrows the text";

    panel->nextButton()->click();
    panel->nextButton()->click();
    EXPECT_EQ(editor->findIndex(), 2);
    EXPECT_EQ(panel->statusText(), u"3/3"_s);
    panel->previousButton()->click();
    EXPECT_EQ(panel->statusText(), u"2/3"_s);
    // The arrows go around the end while wrapping; Return, with or without Shift, searches
    // again from the first match and never steps.
    VKTApplicationState &state = VKTApplicationState::sharedInstance();
    const bool wrapped = state.findWrapAround();
    const auto restore = qScopeGuard([&] { state.setFindWrapAround(wrapped); });
    state.setFindWrapAround(true);
    panel->nextButton()->click();
    EXPECT_EQ(panel->statusText(), u"3/3"_s);
    panel->nextButton()->click();
    EXPECT_EQ(panel->statusText(), u"1/3"_s);
    panel->previousButton()->click();
    EXPECT_EQ(panel->statusText(), u"3/3"_s);
    QTest::keyClick(panel->searchField(), Qt::Key_Return);
    EXPECT_EQ(panel->statusText(), u"1/3"_s);
    panel->nextButton()->click();
    QTest::keyClick(panel->searchField(), Qt::Key_Enter, Qt::ShiftModifier);
    EXPECT_EQ(panel->statusText(), u"1/3"_s);
    // The text taking the focus drops the matches; Return then searches again, from the first.
    editor->textViewShouldBecomeFirstResponder(editor->textView());
    ASSERT_TRUE(editor->findLocators().isEmpty());
    QTest::keyClick(panel->searchField(), Qt::Key_Return);
    EXPECT_EQ(editor->findLocators().size(), 3);
    EXPECT_EQ(panel->statusText(), u"1/3"_s);
    EXPECT_EQ(beeps.count, 0);

    // Nothing found: "0" in the field, the arrows beep.
    QTest::keyClicks(panel->searchField(), u"zz"_s);
    EXPECT_EQ(editor->findSearchString(), u"ozz"_s);
    EXPECT_EQ(panel->statusText(), u"0"_s);
    EXPECT_TRUE(editor->findOverlays().isEmpty());
    const int before = beeps.count;
    panel->nextButton()->click();
    panel->previousButton()->click();
    EXPECT_EQ(beeps.count - before, 2);
    panel->searchField()->clear();
    panel->search(panel->searchField());
    EXPECT_EQ(panel->statusText(), QString()) << "an empty search says nothing";
    EXPECT_TRUE(panel->statusLabel()->isHidden());

    // Escape closes the bar and leaves the field disabled; showing it again enables it.
    QTest::keyClicks(panel->searchField(), u"brave"_s);
    ASSERT_EQ(editor->findLocators().size(), 1);
    QTest::keyClick(panel->searchField(), Qt::Key_Escape);
    EXPECT_FALSE(editor->isFindPanelVisible());
    EXPECT_FALSE(panel->searchField()->isEnabled());
    EXPECT_TRUE(editor->findLocators().isEmpty());
    EXPECT_EQ(panel->searchField()->text(), u"brave"_s) << "Escape does not clear the field";
    editor->showFindPanel(nullptr);
    EXPECT_TRUE(panel->searchField()->isEnabled());
    EXPECT_EQ(panel->searchField()->selectedText(), u"brave"_s);
    EXPECT_EQ(panel->statusText(), u"1/1"_s);
    panel->doneButton()->click();
    EXPECT_FALSE(editor->isFindPanelVisible());

    // Use the selection for find: the bar opens with the selected text, its first match current.
    editor->textView()->setSelectedRange(VKTNaturalRangeMake(0, 5));
    auto useSelection
        = std::make_unique<Platform::MenuItem>(QString(), u"performFindPanelAction:"_s);
    useSelection->setTag(7);
    editor->performFindPanelAction(useSelection.get());
    EXPECT_TRUE(editor->isFindPanelVisible());
    EXPECT_EQ(panel->searchField()->text(), u"Hello"_s);
    EXPECT_EQ(panel->statusText(), u"1/1"_s);
}

// A match found while the find bar slides in shows inside the text below the bar once the bar
// has taken its room: in the middle of a long text and on its last line, which cannot be
// scrolled into the centre (the bar's height, and the relayout's line kept at the top, hid it
// below the view port's bottom), and on the last line of a text that fits the whole view but not
// the view less the bar (nothing could scroll when it was found, and nothing kept the end).
struct FoundMatchCase
{
    const char *name;
    int lines;
    int markedLine;
    // The window is made as tall as the text, a few points to spare.
    bool fitsTheWholeView;
};

class TextDocumentEditorFoundMatch : public TextDocumentEditor,
                                     public ::testing::WithParamInterface<FoundMatchCase>
{
};

TEST_P(TextDocumentEditorFoundMatch, ShowsBelowTheFindBar)
{
    const FoundMatchCase &c = GetParam();
    const QString mark = u"ZQXMARK"_s;
    QString text = u"<html><body>"_s;
    for (int line = 1; line <= c.lines; ++line)
        text += u"<p id=\"%1\">%2</p>"_s.arg(line).arg(
            line == c.markedLine ? mark : u"line %1"_s.arg(line));
    ASSERT_TRUE(loadedEditor(text + u"</body></html>"_s));
    Platform::Window window;
    auto *host = new VKTAreaHost(QRect(0, 0, 600, 400));
    window.setContentView(host);
    window.resize(600, 400);
    host->setArea(editor);
    window.show();
    VKTTextView *view = editor->textView();
    VKTTextWebView *web = view->textWebView();
    WZView *bar = editor->findPanelContainer();
    VKTFindPanel *panel = editor->findPanel();
    ASSERT_TRUE(bar && panel);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return web->hasCurrentGeometry() && view->documentBounds().height() > 0; },
        pageWait));
    if (c.fitsTheWholeView) {
        // The last line's bottom and the body's margin below it.
        const auto last = VKTTextLocatorHTMLLookupTable::locatorWithNaturalRange(
            VKTNaturalRangeMake(view->naturalLength() - 1, 1), *view->lookupTable());
        const Platform::Rect lastLine = editor->boundsForLocator(last.get());
        ASSERT_GT(lastLine.height(), 0);
        const double textHeight = lastLine.origin.y + lastLine.height() + 10;
        const double wanted = std::ceil(textHeight) + 4;
        const int grow = int(wanted - view->viewPortBounds().height());
        window.resize(600, window.height() + grow);
        ASSERT_TRUE(TavrelTest::processEventsUntil(
            [&] {
                return web->hasCurrentGeometry()
                    && std::abs(view->viewPortBounds().height() - wanted) < 1;
            },
            pageWait));
        ASSERT_LE(view->documentBounds().height(), view->viewPortBounds().height())
            << "the whole text fits";
        ASSERT_GT(lastLine.origin.y + lastLine.height(), view->viewPortBounds().height() - 22)
            << "but not beside the bar";
    } else {
        ASSERT_TRUE(TavrelTest::processEventsUntil(
            [&] { return view->documentBounds().height() > 4 * view->viewPortBounds().height(); },
            pageWait));
    }
    const double fullHeight = view->viewPortBounds().height();
    view->scrollToPoint(Platform::Point(0, 0));
    editor->showFindPanel(nullptr);
    QTest::keyClicks(panel->searchField(), mark);
    EXPECT_EQ(panel->statusText(), u"1/1"_s);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] {
            return bar->height() == 22 && view->viewPortBounds().height() <= fullHeight - 21
                && web->hasCurrentGeometry();
        },
        pageWait));
    // The page may answer the bar's room a turn after it has taken it.
    const auto locators = editor->findLocators();
    ASSERT_EQ(locators.size(), 1);
    const auto inView = [&] {
        const Platform::Rect match = editor->boundsForLocator(locators.first().get());
        const Platform::Rect shown = view->viewPortBounds();
        return match.height() > 0 && match.origin.y >= shown.origin.y
            && match.origin.y + match.height() <= shown.origin.y + shown.height();
    };
    EXPECT_TRUE(TavrelTest::processEventsUntil(inView, std::chrono::seconds(2)))
        << "the match at " << editor->boundsForLocator(locators.first().get()).origin.y
        << " shown from " << view->viewPortBounds().origin.y << " to "
        << view->viewPortBounds().origin.y + view->viewPortBounds().height();
}

INSTANTIATE_TEST_SUITE_P(Cases, TextDocumentEditorFoundMatch,
                         ::testing::Values(FoundMatchCase { "MiddleOfALongText", 300, 150, false },
                                           FoundMatchCase { "EndOfALongText", 300, 300, false },
                                           FoundMatchCase { "EndOfATextThatFits", 12, 12, true }),
                         [](const ::testing::TestParamInfo<FoundMatchCase> &info) {
                             return std::string(info.param.name);
                         });

// Keys typed into the bar search the text searched for the key before (folded once for all of
// them) while the case option stays: a change of it is searched anew, and every key is searched
// as it is typed. (A new load of the text: TextEditorInProjectWindow's find bar test.)
TEST_F(TextDocumentEditor, TheFindBarSearchesEachKeyInTheTextAsItIs)
{
    ASSERT_TRUE(loadedEditor());
    editor->showFindPanel(nullptr);
    VKTFindPanel *panel = editor->findPanel();
    ASSERT_TRUE(panel);
    const struct
    {
        bool ignoreCase;
        const char16_t *typed;
        const char *statuses; // after each key
    } cases[] = {
        { true, u"lo", "1/4 1/1" }, { false, u"Se", "1/1 1/1" }, { false, u"sE", "0 0" },
        { true, u"sE", "1/1 1/1" }, { false, u"h", "0" },        { true, u"h", "1/1" },
    };
    for (const auto &c : cases) {
        editor->setFindIgnoresCase(c.ignoreCase);
        panel->searchField()->clear();
        QStringList statuses;
        for (const QChar key : QString::fromUtf16(c.typed)) {
            QTest::keyClicks(panel->searchField(), QString(key));
            statuses << panel->statusText();
        }
        EXPECT_EQ(statuses.join(u' '), QString::fromLatin1(c.statuses))
            << c.ignoreCase << " " << QString::fromUtf16(c.typed).toStdString();
    }
}

// A search goes to the find pasteboard, and a bar shown later takes the last search made in any
// bar: the searches of another editor's bar come along, not the bar's own older one.
TEST_F(TextDocumentEditor, FindBarsShareTheirSearch)
{
    ASSERT_TRUE(loadedEditor());
    Platform::Pasteboard *find
        = Platform::Pasteboard::pasteboardWithName(Platform::PasteboardNameFind);
    VKTFindPanel *panel = editor->findPanel();
    ASSERT_TRUE(panel);

    editor->showFindPanel(nullptr);
    EXPECT_EQ(panel->searchField()->text(), QString()) << "nothing searched yet";
    QTest::keyClicks(panel->searchField(), u"brave"_s);
    EXPECT_EQ(find->stringForType(), u"brave"_s);
    editor->hideFindPanel(nullptr);

    // Another bar searched meanwhile: its notice brings the search along.
    find->declareTypes({ Platform::PasteboardTypeString });
    find->setString(u"o"_s);
    Platform::NotificationCenter::defaultCenter().post(VKTFindPasteboardHasChangedNotification);
    EXPECT_EQ(panel->searchField()->text(), u"o"_s);
    editor->showFindPanel(nullptr);
    EXPECT_EQ(panel->searchField()->selectedText(), u"o"_s);
    EXPECT_EQ(editor->findSearchString(), u"o"_s);
    EXPECT_EQ(editor->findLocators().size(), 3);
    EXPECT_EQ(panel->statusText(), u"1/3"_s);
    // The search of another bar while this one is shown drops the matches; the next arrow
    // searches it first, then steps.
    find->declareTypes({ Platform::PasteboardTypeString });
    find->setString(u"l"_s);
    Platform::NotificationCenter::defaultCenter().post(VKTFindPasteboardHasChangedNotification);
    EXPECT_TRUE(editor->findLocators().isEmpty());
    EXPECT_EQ(panel->statusText(), QString());
    panel->nextButton()->click();
    EXPECT_EQ(editor->findSearchString(), u"l"_s);
    EXPECT_EQ(panel->statusText(), u"2/4"_s);
    // Find Next of the menu and the keys does the same, and Find Previous.
    const auto findCommand = [&](int tag) {
        Platform::MenuItem command(QString(), u"performFindPanelAction:"_s);
        command.setTag(tag);
        editor->performFindPanelAction(&command);
    };
    for (const auto &[searched, tag, status] :
         { std::tuple { u"o"_s, 2, u"2/3"_s }, std::tuple { u"l"_s, 3, u"4/4"_s } }) {
        SCOPED_TRACE(searched.toStdString());
        find->declareTypes({ Platform::PasteboardTypeString });
        find->setString(searched);
        Platform::NotificationCenter::defaultCenter().post(VKTFindPasteboardHasChangedNotification);
        ASSERT_TRUE(editor->findLocators().isEmpty());
        Item command(u"performFindPanelAction:"_s, tag);
        EXPECT_TRUE(editor->validateUserInterfaceItem(command)) << "the menu item stays enabled";
        findCommand(tag);
        EXPECT_EQ(editor->findSearchString(), searched);
        EXPECT_EQ(panel->statusText(), status);
    }
    findCommand(3);
    EXPECT_EQ(panel->statusText(), u"3/4"_s) << "then only steps";
    // Case counts until the bar's "Ignore Case" says otherwise; the editor takes the option.
    panel->searchField()->selectAll();
    QTest::keyClicks(panel->searchField(), u"s"_s);
    EXPECT_EQ(panel->statusText(), u"0"_s);
    Platform::MenuItem *ignoreCase = nullptr;
    for (Platform::MenuItem *item : panel->searchMenu()->items())
        if (item->selector() == u"selectIgnoreCase:"_s)
            ignoreCase = item;
    ASSERT_TRUE(ignoreCase);
    ignoreCase->trigger();
    EXPECT_TRUE(editor->findIgnoresCase());
    EXPECT_EQ(panel->statusText(), u"1/1"_s);
    EXPECT_TRUE(find->propertyListForType(Platform::PasteboardTypeFindPanelSearchOptions)
                    .toMap()
                    .value(Platform::FindPanelCaseInsensitiveSearch)
                    .toBool());
    ignoreCase->trigger();

    // A search cleared is the last one made: the bar shown again stays empty.
    panel->searchField()->selectAll();
    QTest::keyClick(panel->searchField(), Qt::Key_Backspace);
    ASSERT_EQ(panel->searchField()->text(), QString());
    editor->hideFindPanel(nullptr);
    editor->showFindPanel(nullptr);
    EXPECT_EQ(panel->searchField()->text(), QString());
    EXPECT_TRUE(editor->findLocators().isEmpty());
    editor->hideFindPanel(nullptr);

    // Use Selection for Find writes the selected text.
    editor->textView()->setSelectedRange(VKTNaturalRangeMake(0, 5));
    auto useSelection
        = std::make_unique<Platform::MenuItem>(QString(), u"performFindPanelAction:"_s);
    useSelection->setTag(7);
    editor->performFindPanelAction(useSelection.get());
    EXPECT_EQ(find->stringForType(), u"Hello"_s);
}

// The context menu of an overlay is made for one click; nothing keeps it.
TEST_F(TextDocumentEditor, ContextMenuGoesWhenItCloses)
{
    ASSERT_TRUE(loadedEditor());
    QPointer<Platform::Menu> menu = editor->menuForOverlay(editor->textView(), nullptr).value();
    ASSERT_TRUE(menu);
    menu->popUpContextMenu(QPoint(10, 10));
    menu->close();
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return menu.isNull(); }, std::chrono::seconds(5)));
}

} // namespace

namespace {

// The overlay view's widget point in the middle of the line at natural location \a location.
QPoint pointInText(VKTTextView *textView, quint64 location)
{
    VKTOverlayView *overlay = textView->overlayView();
    const Platform::Rect caret = textView->textWebView()->rectForNaturalLocation(location, 1);
    const Platform::Point inView = overlay->convertPointFromLocation(
        { caret.origin.x + 1, caret.origin.y + caret.size.height / 2 });
    return overlay->boundsTransform().map(inView.toQPointF()).toPoint();
}

} // namespace

// A code dragged over the text: a quotation takes it, and so does the selected passage (which
// would become a quotation first); plain text, a caret and a passage without a layer to hold the
// quotation do not. Without a window the text view cannot become first responder and the drop is
// refused, leaving no quotation behind.
TEST_F(TextDocumentEditor, CodesDraggedOverTheText)
{
    ASSERT_TRUE(loadedEditor());
    VKTDocument *document = editor->document();
    VKTQuotation *hello = quotation(document, *textLocator(*editor->lookupTable(), 0, 5));
    auto *tag = VKTTag::insertInManagedObjectContext(stores.project());
    tag->setName(u"Alpha"_s);
    stores.project()->processPendingChanges();
    editor->updateSelectedLayer();
    editor->setShowOnlySelectedQuotations(false);
    editor->view()->resize(600, 400);
    editor->view()->show();
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return editor->textView()->textWebView()->hasCurrentGeometry(); }, pageWait));
    editor->updateView();
    ASSERT_TRUE(editor->textOverlayForQuotation(hello));

    Platform::Pasteboard *pasteboard = Platform::Pasteboard::pasteboardWithUniqueName();
    pasteboard->clearContents();
    VKTManagedObjectPasteboardSupport::putEntities({ tag }, pasteboard);
    VKTOverlayView *overlay = editor->textView()->overlayView();
    // "Hello brave new world": Hello 0–5, new 12–15, world 16–21.
    struct Case
    {
        const char *name;
        VKTNaturalRange selection;
        QString find; // the text searched for, whose matches are shown
        quint64 over;
        bool takes;
    };
    const Case cases[] = {
        { "OnAQuotation", VKTNaturalRangeMake(12, 3), {}, 2, true },
        { "OnTheSelectedPassage", VKTNaturalRangeMake(12, 3), {}, 13, true },
        { "OnPlainText", VKTNaturalRangeMake(12, 3), {}, 18, false },
        { "OnACaret", VKTNaturalRangeMake(13, 0), {}, 13, false },
        // A find match is never highlighted, so the overlay view offers it no drop.
        { "OnAFindMatch", VKTNaturalRangeMake(12, 3), u"world"_s, 18, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        editor->setFindPanelVisible(!c.find.isEmpty());
        editor->setFindSearchString(c.find);
        editor->updateFindLocators();
        editor->updateView();
        ASSERT_EQ(editor->findOverlays().size(), c.find.isEmpty() ? 0 : 1);
        editor->textView()->setSelectedRange(c.selection);
        Platform::DraggingSession session(pasteboard, Platform::DragOperationEvery);
        session.begin(QPointF(overlay->mapToGlobal(QPoint(0, 0))));
        session.moveOver(overlay, overlay, pointInText(editor->textView(), c.over));
        EXPECT_EQ(session.currentOperation() != Platform::DragOperationNone, c.takes);
        session.cancel();
    }
    editor->setFindPanelVisible(false);
    editor->updateFindLocators();

    // Released over the selected passage outside any window: refused, nothing made.
    editor->textView()->setSelectedRange(VKTNaturalRangeMake(12, 3));
    Platform::DraggingSession session(pasteboard, Platform::DragOperationEvery);
    session.begin(QPointF(overlay->mapToGlobal(QPoint(0, 0))));
    session.moveOver(overlay, overlay, pointInText(editor->textView(), 13));
    session.release();
    EXPECT_EQ(session.endedOperation(), Platform::DragOperationNone);
    EXPECT_EQ(document->layers().first()->quotations().size(), 1);
}
