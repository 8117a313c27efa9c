// The transcript controller between two editors: attaching and detaching from either side,
// synchronised scrolling (and that the scroll it causes is not passed back), and the timestamps'
// selection, highlight, opening, editing and playback spread to the attached editors. The second
// editor is a recording stand-in for an audio or video editor.

#include "EditorsUI/VKTSynchroListController.h"

#include "RecordingSynchroEditor.h"

#include "../Library/ContentActionFixture.h"

#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTTextLocator.h"

using namespace Qt::StringLiterals;

namespace {

using EditorsUITest::RecordingEditor;

const QString transcriptHtml
    = u"<html><body><p id=\"1\">"_s + QString(300, u'x') + u"</p></body></html>"_s;

class SynchroListController : public LibraryTest::ContentActionFixture
{
protected:
    void SetUp() override
    {
        ContentActionFixture::SetUp();
        table = tableFor(transcriptHtml);
        list = VKTSynchroList::insertInManagedObjectContext(stores.project());
        list->setDocuments({ textDocument(transcriptHtml), textDocument(transcriptHtml) });
        // Transcript positions 100 and 200, recording positions 10 and 30.
        for (const auto &[first, second] : { std::pair { 100, 10 }, std::pair { 200, 30 } }) {
            auto *entry = VKTSynchroListEntry::insertInManagedObjectContext(stores.project());
            entry->setLocator1Object(textLocator(*table, first, 0).get());
            entry->setLocator2Object(textLocator(*table, second, 0).get());
            entry->setSynchroList(list);
            entries.append(entry);
        }
        stores.project()->processPendingChanges();
        transcript = std::make_unique<RecordingEditor>(list->documents().at(0), table, false);
        recording = std::make_unique<RecordingEditor>(list->documents().at(1), table, true);
    }
    std::shared_ptr<VKTSynchroListController> attachedController()
    {
        auto controller = VKTSynchroListController::make(list);
        controller->attachDocumentEditor(transcript.get());
        controller->attachDocumentEditor(recording.get());
        return controller;
    }

    std::shared_ptr<VKTHTMLLookupTable> table;
    VKTSynchroList *list = nullptr;
    QList<VKTSynchroListEntry *> entries;
    std::unique_ptr<RecordingEditor> transcript;
    std::unique_ptr<RecordingEditor> recording;
};

TEST_F(SynchroListController, AttachingAndDetachingFromEitherSide)
{
    std::weak_ptr<VKTSynchroListController> weak;
    {
        auto controller = attachedController();
        weak = controller;
        controller->attachDocumentEditor(transcript.get());
        controller->attachDocumentEditor(nullptr);
        EXPECT_EQ(controller->attachedDocumentEditors(),
                  (QList<VKTSynchroListControllerDelegate *> { transcript.get(), recording.get() }))
            << "attaching twice leaves one entry";
        EXPECT_EQ(transcript->controller, controller);
        EXPECT_EQ(controller->otherEditorThan(transcript.get()), recording.get());

        transcript->detachFromSynchroListController(controller.get());
        EXPECT_EQ(controller->attachedDocumentEditors(),
                  QList<VKTSynchroListControllerDelegate *> { recording.get() });
        EXPECT_EQ(controller->otherEditorThan(recording.get()), nullptr);
        controller->detachDocumentEditor(transcript.get()); // not attached: nothing

        controller->attachDocumentEditor(transcript.get());
        controller->detachAllEditors();
        EXPECT_TRUE(controller->attachedDocumentEditors().isEmpty());
        EXPECT_FALSE(transcript->controller);
        EXPECT_FALSE(recording->controller);
    }
    EXPECT_TRUE(weak.expired()) << "the editors held it, nothing else";

    auto controller = attachedController();
    recording.reset();
    EXPECT_EQ(controller->attachedDocumentEditors(),
              QList<VKTSynchroListControllerDelegate *> { transcript.get() })
        << "an editor that went away drops out";
}

TEST_F(SynchroListController, ScrollingOneEditorMovesTheOther)
{
    auto controller = attachedController();

    controller->documentEditorDidScrollBetweenEntries(transcript.get(), 1.0 / 3, entries[0],
                                                      entries[1]);
    ASSERT_EQ(recording->scrolls.size(), 1);
    EXPECT_DOUBLE_EQ(recording->scrolls[0].position, 1.0 / 3);
    EXPECT_EQ(recording->scrolls[0].from, 10u);
    EXPECT_EQ(recording->scrolls[0].to, 30u);
    EXPECT_FALSE(recording->scrolls[0].animated);
    ASSERT_EQ(recording->selections.size(), 1);
    EXPECT_EQ(dynamic_cast<const VKTTextLocator &>(*recording->selections[0]).naturalRange(),
              VKTNaturalRangeMake(10, 20))
        << "the span between the timestamps is selected";
    EXPECT_TRUE(transcript->scrolls.isEmpty());

    controller->documentEditorDidScrollBetweenBeginningOfDocumentAndEntry(recording.get(), 0.5,
                                                                          entries[0]);
    ASSERT_EQ(transcript->scrolls.size(), 1);
    EXPECT_EQ(transcript->scrolls[0].from, 0u) << "from the other document's start";
    EXPECT_EQ(transcript->scrolls[0].to, 100u);

    controller->documentEditorDidScrollBetweenEntryAndEndOfDocument(transcript.get(), 0.25,
                                                                    entries[1]);
    ASSERT_EQ(recording->scrolls.size(), 2);
    EXPECT_EQ(recording->scrolls[1].from, 30u);
    EXPECT_EQ(recording->scrolls[1].to, 300u) << "to the other document's end";

    // The controller's own scroll is not echoed back.
    recording->echo = entries[1];
    controller->documentEditorDidScrollBetweenEntries(transcript.get(), 0.5, entries[0],
                                                      entries[1]);
    EXPECT_EQ(recording->scrolls.size(), 3);
    EXPECT_EQ(transcript->scrolls.size(), 1);
    EXPECT_FALSE(controller->isChangingScrollPosition());
    recording->echo = nullptr;

    controller->setSynchronized(false);
    controller->documentEditorDidScrollBetweenEntries(transcript.get(), 0.5, entries[0],
                                                      entries[1]);
    EXPECT_EQ(recording->scrolls.size(), 3) << "not synchronised";
    controller->setSynchronized(true);
    controller->documentEditorDidScrollBetweenEntries(transcript.get(), 0.5, entries[0],
                                                      entries[1]);
    EXPECT_EQ(recording->scrolls.size(), 4);

    recording->detachFromSynchroListController(controller.get());
    controller->documentEditorDidScrollBetweenEntries(transcript.get(), 0.5, entries[0],
                                                      entries[1]);
    EXPECT_EQ(recording->scrolls.size(), 4) << "one attached editor: nothing scrolls";
}

TEST_F(SynchroListController, TimestampsReachEveryEditor)
{
    auto controller = attachedController();

    transcript->selected = { entries[1] };
    controller->selectSynchroListEntries({ entries[1] });
    EXPECT_EQ(recording->selected, QList<VKTSynchroListEntry *> { entries[1] });
    EXPECT_EQ(transcript->selectionSets, 0) << "already equal: not set again";

    controller->highlightSynchroListEntry(entries[0]);
    controller->highlightSynchroListEntry(entries[0]);
    EXPECT_EQ(recording->highlighted, entries[0]);
    EXPECT_EQ(recording->highlightSets, 1);

    controller->openSynchroListEntry(entries[0]);
    EXPECT_EQ(transcript->selected, QList<VKTSynchroListEntry *> { entries[0] });
    EXPECT_EQ(recording->selected, QList<VKTSynchroListEntry *> { entries[0] });
    EXPECT_EQ(transcript->scrolledTo, QList<quint64> { 100 }) << "first document: locator1";
    EXPECT_EQ(recording->scrolledTo, QList<quint64> { 10 }) << "second document: locator2";

    controller->startEditingOfSynchroList();
    controller->startEditingOfSynchroList();
    EXPECT_TRUE(transcript->editable && recording->editable);
    EXPECT_EQ(recording->editableSets, 1);
    controller->endEditingOfSynchroList();
    EXPECT_FALSE(transcript->editable || recording->editable);

    controller->togglePlayback();
    EXPECT_EQ(recording->playbackToggles, 1);
    EXPECT_EQ(transcript->playbackToggles, 0) << "only editors that play";
}

} // namespace
