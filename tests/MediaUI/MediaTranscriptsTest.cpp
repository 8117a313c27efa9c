// The media editor's action bar and toolbar, the validation of its commands, and its transcripts:
// the transcripts' menu, the pane of timestamps, synchronised scrolling to and from the other
// editor of the transcript, and the timestamps' marks that move a timestamp while it is edited.
#include "MediaEditorInProject.h"

#include "Common/NSString+VKTAdditions.h"
#include "EditorsUI/VKTSynchroListController.h"
#include "EditorsUI/VKTSynchroListEditorArea.h"
#include "EntityListsUI/VKTEntitiesArea.h"
#include "Externals/WZFoundation/ActionBar/WZActionBar.h"
#include "Externals/WZFoundation/ActionBar/WZActionBarItem.h"
#include "Externals/WZFoundation/Views/WZValidatedButton.h"
#include "InterfaceUI/Tables/VKTTableView.h"
#include "MediaUI/VKTMultimediaResizingHandleView.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "Platform/AppKit/FilePanel.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/PopUpButton.h"
#include "Platform/AppKit/ToolbarItem.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "ProjectControllerUI/VKTProjectImportActions.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QToolButton>

namespace {

class CommandItem : public Platform::UserInterfaceItem
{
public:
    explicit CommandItem(const QString &action, QObject *sender = nullptr)
        : m_action(action)
        , m_sender(sender)
    { }
    QString action() const override { return m_action; }
    QObject *senderObject() override { return m_sender; }
    void setState(Platform::ControlState state) override { this->state = state; }
    std::optional<Platform::ControlState> state;

private:
    QString m_action;
    QObject *m_sender;
};

// The transcript's other editor: it answers a position of its own and records where it is sent.
class RecordingEditor : public VKTSynchroListControllerDelegate
{
public:
    explicit RecordingEditor(VKTDocument *document)
        : m_document(document)
    { }
    VKTDocument *synchroListDocument() const override { return m_document; }
    void setDocument(VKTDocument *document) { m_document = document; }
    VKTLocatorPtr synchroListLocatorAtStartOfDocument() const override { return at(0); }
    VKTLocatorPtr synchroListLocatorAtEndOfDocument() const override { return at(100); }
    VKTLocatorPtr synchroListCurrentLocator() const override { return current; }
    void selectWithLocator(const VKTLocatorPtr &) override { }
    void scrollToPosition(double position, const VKTLocatorPtr &from, const VKTLocatorPtr &to,
                          bool) override
    {
        scrolls.append({ position, seconds(from), seconds(to) });
    }
    void scrollToSynchroListLocator(const VKTLocatorPtr &, bool) override { }
    void attachToSynchroListController(VKTSynchroListController *controller) override
    {
        if (controller == m_controller.get())
            return;
        m_controller = controller->shared_from_this();
        controller->attachDocumentEditor(this);
    }
    void detachFromSynchroListController(VKTSynchroListController *controller) override
    {
        if (controller != m_controller.get())
            return;
        const auto held = std::exchange(m_controller, nullptr);
        controller->detachDocumentEditor(this);
    }
    bool isSynchroListEditable() const override { return m_editable; }
    void setSynchroListEditable(bool editable) override { m_editable = editable; }
    QList<VKTSynchroListEntry *> selectedSynchroListEntries() const override { return selected; }
    void setSelectedSynchroListEntries(const QList<VKTSynchroListEntry *> &entries) override
    {
        selected = entries;
    }
    VKTSynchroListEntry *highlightedSynchroListEntry() const override { return highlighted; }
    void setHighlightedSynchroListEntry(VKTSynchroListEntry *entry) override
    {
        highlighted = entry;
    }

    static VKTLocatorPtr at(double seconds)
    {
        return std::make_shared<VKTTimeLocator>(Platform::MediaTimeRange(
            VKTMultimediaTimeGeometry::timeWithSeconds(seconds), Platform::MediaTime::zero()));
    }
    static double seconds(const VKTLocatorPtr &locator)
    {
        const auto *time = dynamic_cast<const VKTTimeLocator *>(locator.get());
        return time ? time->timeRange().start().seconds() : -1;
    }

    struct Scroll
    {
        double position;
        double from;
        double to;
    };
    QList<Scroll> scrolls;
    VKTLocatorPtr current;
    QList<VKTSynchroListEntry *> selected;
    VKTSynchroListEntry *highlighted = nullptr;

private:
    VKTDocument *m_document;
    std::shared_ptr<VKTSynchroListController> m_controller;
    bool m_editable = false;
};

class MediaTranscripts : public MediaEditorInProject
{
protected:
    void SetUp() override
    {
        // The pane's list sorts timestamps by keys the application installs at its start.
        VKTPresentationModelHooks::install();
        MediaEditorInProject::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const auto context = controller->managedObjectContext();
        // The transcript's other document: a second recording, so that both ends are times.
        other = VKTDocument::insertInManagedObjectContext(context.get());
        other->setNumberValue(2);
        other->setName(u"Second interview"_s);
        other->setRendererType(VKTRendererTypeVideo);
        other->setProject(document->project());
        list = VKTSynchroList::insertInManagedObjectContext(context.get());
        list->setDocuments({ document, other });
        for (const double seconds : { 2.0, 4.0, 6.0 }) {
            auto *entry = VKTSynchroListEntry::insertInManagedObjectContext(context.get());
            entry->setLocator1Object(RecordingEditor::at(seconds).get());
            entry->setLocator2Object(RecordingEditor::at(seconds * 10).get());
            entry->setSynchroList(list);
            entries.append(entry);
        }
        context->processPendingChanges();
        partner.setDocument(other);
        ASSERT_EQ(list->entries(), entries);
        ASSERT_TRUE(TavrelTest::processEventsUntil(
            [&] { return editor->synchroListsButton()->menu()->actions().size() == 5; },
            std::chrono::seconds(2)))
            << "the new transcript in the menu";
    }
    void openTranscriptWithOtherEditor()
    {
        editor->openSynchroList(list);
        ASSERT_TRUE(editor->currentSynchroListController());
        editor->currentSynchroListController()->attachDocumentEditor(&partner);
    }
    bool validate(const QString &action, QObject *sender = nullptr)
    {
        CommandItem item(action, sender);
        return editor->validateUserInterfaceItem(item);
    }
    double seconds(const VKTLocatorPtr &locator) const { return RecordingEditor::seconds(locator); }
    bool addTimestampHidden() const
    {
        Platform::ToolbarItem *item = editor->addSynchroListEntryToolbarItem();
        const QList<QWidget *> inside = item && item->view()
            ? item->view()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)
            : QList<QWidget *>();
        return inside.isEmpty() || inside.first()->isHidden();
    }
    // The y in the editor's root view of \a time in the margin's present window.
    double rootYOf(double time)
    {
        return editor->marginCoordinateForTime(VKTMultimediaTimeGeometry::timeWithSeconds(time));
    }

    VKTDocument *other = nullptr;
    VKTSynchroList *list = nullptr;
    QList<VKTSynchroListEntry *> entries;
    RecordingEditor partner { nullptr };
};

QStringList controlNamesOf(WZActionBar *bar)
{
    QStringList names;
    for (const std::shared_ptr<WZActionBarItem> &item : bar->items()) {
        QString name;
        if (Platform::View *view = item->view()) {
            const QList<QWidget *> inside
                = view->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
            name = inside.isEmpty() ? QString() : inside.first()->objectName();
        }
        names.append(name);
    }
    return names;
}

} // namespace

// A fresh editor's bar: the thirteen controls in order, speed "1×" of twelve from "10.0×" down,
// magnification "100 %", mode 0, the margin's toggle on, the timestamps' toggle hidden. The
// toolbar of a video holds the snapshot command third.
TEST_F(MediaTranscripts, ActionBarAndToolbarOfAFreshEditor)
{
    ASSERT_TRUE(editor->actionBar());
    EXPECT_EQ(controlNamesOf(editor->actionBar()),
              QStringList({ u"mediaPositionLabel"_s, u"mediaPlaybackModeControl"_s,
                            u"mediaPlaybackSpeedButton"_s, QString(), u"mediaStopButton"_s,
                            u"mediaPlayButton"_s, QString(), u"mediaInPointButton"_s,
                            u"mediaOutPointButton"_s, u"mediaMagnificationButton"_s,
                            u"mediaDurationLabel"_s, u"mediaSynchroListButton"_s,
                            u"mediaMarginButton"_s }));
    Platform::PopUpButton *speed = editor->playbackSpeedButton();
    ASSERT_TRUE(speed);
    ASSERT_EQ(speed->numberOfItems(), 12);
    EXPECT_EQ(speed->itemAtIndex(0)->text(), u"10.0\u00D7"_s);
    EXPECT_EQ(speed->itemAtIndex(11)->text(), u"0.25\u00D7"_s);
    EXPECT_EQ(speed->titleOfSelectedItem(), u"1\u00D7"_s);
    EXPECT_EQ(editor->magnificationButton()->titleOfSelectedItem(), u"100 %"_s);
    EXPECT_TRUE(editor->playbackModeButtons().first()->isChecked());
    EXPECT_TRUE(editor->marginButton()->isChecked());
    EXPECT_TRUE(editor->synchroListButtonItem()->isHidden());
    EXPECT_EQ(editor->positionLabel()->text(), u"00:00.00"_s);

    speed->chooseItem(speed->itemAtIndex(speed->indexOfItemWithTag(75)));
    EXPECT_EQ(editor->playbackRate(), 0.75);
    editor->playbackModeButtons().at(2)->click();
    EXPECT_EQ(editor->playbackMode(), 2);
    Platform::PopUpButton *zoom = editor->magnificationButton();
    zoom->chooseItem(zoom->itemAtIndex(zoom->indexOfItemWithTag(200)));
    EXPECT_EQ(editor->magnificationFactor(), 2.0);
    editor->marginButton()->click();
    EXPECT_TRUE(editor->isMarginCollapsed());
    EXPECT_FALSE(editor->marginButton()->isChecked());

    QStringList identifiers;
    for (Platform::ToolbarItem *item : editor->toolbarItems())
        identifiers.append(item->itemIdentifier());
    EXPECT_EQ(identifiers,
              QStringList({ u"CodingFromSelection"_s, u"QuickCoding"_s, u"Snapshot"_s,
                            u"SynchroLists"_s, u"ToggleSynchronizedScrolling"_s,
                            u"ToggleEditSynchroList"_s, u"AddSynchroPoint"_s }));
}

// The editor's commands: zoom within the medium's 10 s, printing never, the transcript's
// commands only with a transcript, the import never (not done here).
TEST_F(MediaTranscripts, CommandValidation)
{
    CommandItem fit(u"zoomFitInSize:"_s);
    struct Row
    {
        double secondsInMargin;
        bool zoomIn;
        bool zoomOut;
        bool fit;
        Platform::ControlState fitState;
    };
    const double duration = editor->duration().seconds();
    for (const Row &row : { Row { duration, true, false, false, Platform::ControlState::On },
                            Row { 5, true, true, true, Platform::ControlState::Off },
                            Row { 1, false, true, true, Platform::ControlState::Off } }) {
        SCOPED_TRACE(row.secondsInMargin);
        editor->setSecondsInMargin(row.secondsInMargin);
        EXPECT_EQ(validate(u"zoomIn:"_s), row.zoomIn);
        EXPECT_EQ(validate(u"zoomOut:"_s), row.zoomOut);
        EXPECT_EQ(editor->validateUserInterfaceItem(fit), row.fit);
        EXPECT_EQ(fit.state, row.fitState);
    }
    for (const QString &action : { u"printDocument:"_s, u"importTranscript:"_s,
                                   u"synchroListButtonClicked:"_s, u"addSynchroListEntry:"_s,
                                   u"toggleSynchronizedScrolling:"_s, u"toggleEditSynchroList:"_s })
        EXPECT_FALSE(validate(action)) << action.toStdString();
}

// Without a transcript the menu offers the document's transcripts, "None" (on) and the import;
// opening one shows its pane, titles the button with this document first and the other's name
// cut to eleven characters and "…", and shows the transcript's toggles; "None" closes it.
TEST_F(MediaTranscripts, MenuPaneAndToggles)
{
    const auto titles = [&] {
        QStringList texts;
        for (QAction *action : editor->synchroListsButton()->menu()->actions())
            texts.append(action->isSeparator() ? u"-"_s : action->text());
        return texts;
    };
    EXPECT_EQ(titles(),
              QStringList({ u"1 Interview \u2013 2 Second inte\u2026"_s, u"-"_s, u"None"_s, u"-"_s,
                            u"Import Transcript\u2026"_s }));
    EXPECT_EQ(editor->synchroListsButton()->text(), u"Transcripts"_s);
    EXPECT_TRUE(editor->synchronizedScrollingButton()->isHidden());
    EXPECT_TRUE(editor->editSynchroListButton()->isHidden());
    EXPECT_FALSE(editor->isTranscriptPaneShown());

    // Chosen from the menu, as the user does.
    QAction *first = editor->synchroListsButton()->menu()->actions().first();
    auto *item = qobject_cast<Platform::MenuItem *>(first);
    ASSERT_TRUE(item);
    editor->switchSynchroList(item);
    ASSERT_EQ(editor->currentSynchroList(), list);
    EXPECT_TRUE(editor->isTranscriptPaneShown());
    EXPECT_EQ(editor->synchroListsButton()->text(),
              u"Transcript: 1 Interview \u2013 2 Second inte\u2026"_s);
    EXPECT_FALSE(editor->synchronizedScrollingButton()->isHidden());
    EXPECT_FALSE(editor->synchroListButtonItem()->isHidden());
    EXPECT_TRUE(addTimestampHidden()) << "not editable yet";
    EXPECT_TRUE(validate(u"synchroListButtonClicked:"_s));
    EXPECT_FALSE(validate(u"importTranscript:"_s));

    // The pane's toggle hides and shows it; validation keeps the button's state.
    editor->synchroListButtonClicked(nullptr);
    EXPECT_FALSE(editor->isTranscriptPaneShown());
    validate(u"synchroListButtonClicked:"_s, editor->synchroListButton());
    EXPECT_FALSE(editor->synchroListButton()->isChecked());
    editor->synchroListButtonClicked(nullptr);
    EXPECT_TRUE(editor->isTranscriptPaneShown());
    validate(u"synchroListButtonClicked:"_s, editor->synchroListButton());
    EXPECT_TRUE(editor->synchroListButton()->isChecked());

    // Editing from the toolbar's toggle: "Add Timestamp" shows.
    editor->editSynchroListButton()->setChecked(true);
    editor->toggleEditSynchroList(editor->editSynchroListButton());
    EXPECT_TRUE(editor->isSynchroListEditable());
    EXPECT_FALSE(addTimestampHidden());

    QAction *none = editor->synchroListsButton()->menu()->actions().at(2);
    editor->switchSynchroList(qobject_cast<Platform::MenuItem *>(none));
    EXPECT_FALSE(editor->currentSynchroList());
    EXPECT_FALSE(editor->isSynchroListEditable());
    EXPECT_FALSE(editor->isTranscriptPaneShown());
    EXPECT_TRUE(editor->synchronizedScrollingButton()->isHidden());
    EXPECT_TRUE(editor->synchroListButtonItem()->isHidden());
}

// With the transcript import in the build the editor's command is enabled: its panel's files go
// to the import for this editor's document, and the transcript the import made opens here.
TEST_F(MediaTranscripts, TheImportedTranscriptOpens)
{
    class ChosenFile : public Platform::FilePanelPresenter
    {
    public:
        ChosenFile() { Platform::SavePanel::setPresenter(this); }
        ~ChosenFile() override { Platform::SavePanel::setPresenter(nullptr); }
        Platform::ModalResponse runModal(Platform::SavePanel &panel) override
        {
            panel.setPaths({ u"/in/talk.txt"_s });
            return Platform::ModalResponseOK;
        }
        void beginSheet(Platform::SavePanel &panel, Platform::Window *,
                        std::function<void(Platform::ModalResponse)> done) override
        {
            done(runModal(panel));
        }
    } panel;
    // An import that lands without changing anything; its list is the fixture's.
    class LandedImport : public VKTProjectAction
    {
    public:
        QString className() const override { return u"LandedImport"_s; }
        VKTActionResultPtr performWithContext(VKTActionContext &) override
        {
            return VKTActionResult::unchanged();
        }
    };
    QList<VKTDocument *> importedFor;
    VKTProjectImportActions::setTranscriptMaker(
        [&](VKTProject *, const QList<QUrl> &, VKTDocument *media) -> VKTActionPtr {
            importedFor.append(media);
            return std::make_shared<LandedImport>();
        });
    VKTProjectImportActions::setTranscriptSynchroListReader(
        [this](const VKTAction &) { return list; });
    const auto restore = qScopeGuard([] {
        VKTProjectImportActions::setTranscriptMaker({});
        VKTProjectImportActions::setTranscriptSynchroListReader({});
    });
    EXPECT_TRUE(validate(u"importTranscript:"_s));
    ASSERT_FALSE(editor->currentSynchroList());
    editor->importTranscript(nullptr);
    EXPECT_EQ(importedFor, QList<VKTDocument *> { document });
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return editor->currentSynchroList() == list; },
                                               std::chrono::seconds(5)));
}

// A transcript deleted meanwhile and chosen from a menu made before: nothing opens, and the
// menu made anew no longer offers it.
TEST_F(MediaTranscripts, ATranscriptGoneMeanwhileOpensNothing)
{
    Platform::MenuItem stale(u"gone"_s, u"switchSynchroList:"_s);
    stale.setRepresentedObject(QVariant::fromValue(list->UUID()));
    controller->managedObjectContext()->deleteObject(list);
    controller->managedObjectContext()->processPendingChanges();
    editor->switchSynchroList(&stale);
    EXPECT_FALSE(editor->currentSynchroList());
    EXPECT_FALSE(editor->currentSynchroListController());
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return editor->synchroListsButton()->menu()->actions().size() == 4; },
        std::chrono::seconds(2)))
        << "\"None\" and the import left";
}

// The open transcript deleted (from the navigator, say): it is closed in both editors, its pane
// and marks go, editing ends; "None" is checked again.
TEST_F(MediaTranscripts, TheOpenTranscriptDeletedIsClosed)
{
    openTranscriptWithOtherEditor();
    editor->currentSynchroListController()->startEditingOfSynchroList();
    ASSERT_TRUE(editor->isTranscriptPaneShown());
    controller->managedObjectContext()->deleteObject(list);
    controller->managedObjectContext()->processPendingChanges();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !editor->currentSynchroList(); },
                                               std::chrono::seconds(2)));
    EXPECT_FALSE(editor->currentSynchroListController());
    EXPECT_FALSE(editor->isTranscriptPaneShown());
    EXPECT_FALSE(editor->isSynchroListEditable());
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !editor->marginViewForSynchroListEntry(entries.first()); },
        std::chrono::seconds(2)));
    const QList<QAction *> items = editor->synchroListsButton()->menu()->actions();
    ASSERT_EQ(items.size(), 4);
    auto *none = qobject_cast<Platform::MenuItem *>(items.at(1));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->state(), Platform::ControlState::On) << "None";
}

// The playhead moves the other editor to its place between the timestamps (2, 4, 6 s; the other
// document's at 20, 40, 60): before the first from its start, after the last to its end, and
// a timestamp at the very end gives the first place of the span, not a number that is none.
TEST_F(MediaTranscripts, PlayheadMovesTheOtherEditor)
{
    openTranscriptWithOtherEditor();
    struct Row
    {
        double t;
        double position;
        double from;
        double to;
        qsizetype selected;
    };
    for (const Row &row : { Row { 3, 0.5, 20, 40, 0 }, Row { 1, 0.5, 0, 20, 0 },
                            Row { 8, 0.5, 60, 100, 2 }, Row { 4, 0, 40, 60, 1 } }) {
        SCOPED_TRACE(row.t);
        partner.scrolls.clear();
        editor->setCurrentTime(VKTMultimediaTimeGeometry::timeWithSeconds(row.t));
        editor->updateSynchronizedDocumentEditor();
        ASSERT_EQ(partner.scrolls.size(), 1);
        // The clip's end lies a few hundredths after 10 s.
        EXPECT_NEAR(partner.scrolls.first().position, row.position, 0.01);
        EXPECT_DOUBLE_EQ(partner.scrolls.first().from, row.from);
        EXPECT_DOUBLE_EQ(partner.scrolls.first().to, row.to);
        EXPECT_EQ(editor->selectedSynchroListEntries(),
                  QList<VKTSynchroListEntry *>({ entries.at(row.selected) }));
    }

    // The last timestamp at the very end of the medium: a span of no length.
    entries.last()->setLocator1Object(RecordingEditor::at(editor->duration().seconds()).get());
    partner.scrolls.clear();
    editor->setCurrentTime(editor->duration());
    editor->updateSynchronizedDocumentEditor();
    ASSERT_EQ(partner.scrolls.size(), 1);
    EXPECT_EQ(partner.scrolls.first().position, 0.0);

    // Synchronised scrolling off: nothing moves.
    editor->synchronizedScrollingButton()->setChecked(false);
    editor->toggleSynchronizedScrolling(editor->synchronizedScrollingButton());
    partner.scrolls.clear();
    editor->updateSynchronizedDocumentEditor();
    EXPECT_TRUE(partner.scrolls.isEmpty());
}

// The pane of timestamps follows the playhead and leaves the keys with the editor: Space still
// plays and pauses there instead of choosing the pane's first row, which moved the playhead to
// 00:00.00.
TEST_F(MediaTranscripts, ThePaneFollowsThePlayheadLeavingTheKeys)
{
    openTranscriptWithOtherEditor();
    VKTSynchroListEditorArea *pane = editor->synchroListEditorArea();
    ASSERT_TRUE(pane);
    ASSERT_TRUE(window->makeFirstResponder(editor->mainView()));
    const Platform::MediaTime playhead = VKTMultimediaTimeGeometry::timeWithSeconds(3);
    editor->setCurrentTime(playhead);
    editor->updateSynchronizedDocumentEditor();
    ASSERT_EQ(pane->selectedSynchroListEntries(),
              QList<VKTSynchroListEntry *>({ entries.first() }));

    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] {
            VKTEntitiesArea *rows = pane->entitiesArea();
            return rows && !rows->isLoadingEntities()
                && rows->selectedEntities() == QList<VKTEntity *>({ entries.first() });
        },
        std::chrono::seconds(5)))
        << "the rows show the timestamp before the playhead";
    // The rows scroll to it a moment after they have loaded.
    TavrelTest::processEventsUntil([&] { return window->firstResponder() != editor->mainView(); },
                                   std::chrono::milliseconds(500));
    EXPECT_EQ(window->firstResponder(), editor->mainView()) << "the pane took the keys";
    EXPECT_EQ(editor->currentTime(), playhead);

    // Clicked into, the list has the keys: Space there plays and pauses too, and chooses no row
    // (the table's current row, 6 s, is not the one shown selected).
    VKTTableView *table = pane->entitiesArea()->tableView();
    ASSERT_TRUE(table);
    ASSERT_TRUE(window->makeFirstResponder(table));
    table->selectionModel()->setCurrentIndex(table->model()->index(2, 0),
                                             QItemSelectionModel::NoUpdate);
    const auto space = [&] {
        for (const QEvent::Type type : { QEvent::KeyPress, QEvent::KeyRelease }) {
            QKeyEvent event(type, Qt::Key_Space, Qt::NoModifier, u" "_s);
            QCoreApplication::sendEvent(table, &event);
        }
    };
    space();
    EXPECT_EQ(pane->selectedSynchroListEntries(),
              QList<VKTSynchroListEntry *>({ entries.first() }));
    EXPECT_LT(editor->currentTime().seconds(), 4.0) << "the playhead went to the table's row";
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return editor->player()->rate() != 0; },
                                               std::chrono::seconds(2)))
        << "Space in the list plays";
    space();
    EXPECT_EQ(editor->player()->rate(), 0.0);
}

// A place in the other document moves the playhead to the time between the timestamps, held
// within them and in either order; the other editor's position decides "Add Timestamp".
TEST_F(MediaTranscripts, OtherEditorMovesThePlayhead)
{
    openTranscriptWithOtherEditor();
    const auto at = RecordingEditor::at;
    for (const auto &[fraction, from, to, expected] :
         { std::tuple { 0.25, 2.0, 6.0, 3.0 }, std::tuple { 0.25, 6.0, 2.0, 3.0 },
           std::tuple { 2.0, 2.0, 6.0, 6.0 }, std::tuple { -1.0, 2.0, 6.0, 2.0 } }) {
        editor->scrollToPosition(fraction, at(from), at(to), false);
        EXPECT_NEAR(editor->currentTime().seconds(), expected, 1e-4)
            << fraction << " of " << from << "…" << to;
        EXPECT_EQ(editor->positionLabel()->text(),
                  VKTAdditions::vkt_stringForTime(editor->currentTime()));
    }
    EXPECT_FALSE(validate(u"addSynchroListEntry:"_s)) << "the other editor stands nowhere";
    partner.current = at(30);
    EXPECT_TRUE(validate(u"addSynchroListEntry:"_s));
}

// Marks only while the transcript is edited: one on the scrubber and one line in the margin per
// timestamp, a time label for the selected one. A line dragged onto its predecessor stops there;
// one dragged to 5 s is shown through a shadow locator and saved on release; undo takes it back.
TEST_F(MediaTranscripts, TimestampMarksMoveTimestamps)
{
    openTranscriptWithOtherEditor();
    const auto refreshed = [&](qsizetype lines) {
        return TavrelTest::processEventsUntil(
            [&] {
                qsizetype shown = 0;
                for (VKTSynchroListEntry *entry : entries)
                    shown += editor->marginViewForSynchroListEntry(entry) ? 1 : 0;
                return shown == lines;
            },
            std::chrono::seconds(2));
    };
    ASSERT_TRUE(refreshed(0)) << "not editable: no marks";
    EXPECT_FALSE(editor->scrubberViewForSynchroListEntry(entries.first()));
    editor->currentSynchroListController()->startEditingOfSynchroList();
    ASSERT_TRUE(refreshed(3));
    for (VKTSynchroListEntry *entry : entries)
        EXPECT_TRUE(editor->scrubberViewForSynchroListEntry(entry));
    EXPECT_FALSE(editor->marginLabelViewForSynchroListEntry(entries.at(1)));

    VKTMultimediaResizingHandleView *line = editor->marginViewForSynchroListEntry(entries.at(1));
    ASSERT_TRUE(line);
    EXPECT_EQ(editor->synchroListEntryForHandle(line), entries.at(1));
    EXPECT_NEAR(line->yPosition(), rootYOf(4) - 1, 1.0);

    // Onto the predecessor's time: refused, the furthest place is the predecessor's.
    const double height = editor->marginView()->frame().height();
    double furthest = 0;
    EXPECT_FALSE(editor->resizingHandleCanMoveToPosition(
        line, height - (editor->marginView()->frame().height() - rootYOf(2)), &furthest));
    EXPECT_NEAR(furthest, rootYOf(2), 1e-6);
    EXPECT_TRUE(editor->resizingHandleCanMoveToPosition(line, rootYOf(5), &furthest));

    const double point = 1.0 / editor->pixelsPerSecond();
    line->dragTo(rootYOf(5));
    EXPECT_EQ(editor->selectedSynchroListEntries(),
              QList<VKTSynchroListEntry *>({ entries.at(1) }));
    EXPECT_TRUE(editor->hasShadowLocators());
    EXPECT_NEAR(seconds(editor->locatorForSynchroListEntry(entries.at(1))), 5, 2 * point);
    EXPECT_NEAR(seconds(entries.at(1)->locator1Object()), 4, 1e-9) << "not saved while dragged";
    editor->resizingHandleDidEndResizing(line);
    EXPECT_FALSE(editor->hasShadowLocators());
    EXPECT_NEAR(seconds(entries.at(1)->locator1Object()), 5, 2 * point);
    EXPECT_NEAR(seconds(entries.at(1)->locator2Object()), 40, 1e-9) << "the other end kept";
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return editor->marginLabelViewForSynchroListEntry(entries.at(1)); },
        std::chrono::seconds(2)))
        << "the selected timestamp's label";

    controller->undoManager()->undo();
    EXPECT_NEAR(seconds(entries.at(1)->locator1Object()), 4, 1e-9);

    // Hovering highlights it in the other editor; clicking selects it there.
    editor->resizingHandleDidHighlight(line, true);
    EXPECT_EQ(partner.highlighted, entries.at(1));
    editor->resizingHandleDidHighlight(line, false);
    EXPECT_EQ(partner.highlighted, nullptr);
    editor->resizingHandleDidClickHandle(editor->marginViewForSynchroListEntry(entries.at(2)));
    EXPECT_EQ(partner.selected, QList<VKTSynchroListEntry *>({ entries.at(2) }));

    editor->currentSynchroListController()->endEditingOfSynchroList();
    ASSERT_TRUE(refreshed(0)) << "editing ended: the marks go";
    EXPECT_FALSE(editor->scrubberViewForSynchroListEntry(entries.first()));
}
