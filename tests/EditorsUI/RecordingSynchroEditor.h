// A recording stand-in for an editor attached to a transcript's controller (the audio and video
// editor's part): what it was asked to select, scroll to and play.

#pragma once

#include "EditorsUI/VKTSynchroListController.h"
#include "ModelKit/Model/VKTDocument.h"

#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTTextLocator.h"

namespace EditorsUITest {

inline quint64 location(const VKTLocatorPtr &locator)
{
    const auto *text = dynamic_cast<const VKTTextLocator *>(locator.get());
    return text ? text->naturalRange().location : quint64(-1);
}

class RecordingEditor : public VKTSynchroListControllerDelegate
{
public:
    RecordingEditor(VKTDocument *document, std::shared_ptr<VKTHTMLLookupTable> table, bool plays)
        : document(document)
        , table(std::move(table))
        , plays(plays)
    { }

    VKTDocument *synchroListDocument() const override { return document; }
    VKTLocatorPtr synchroListLocatorAtStartOfDocument() const override
    {
        return VKTTextLocatorHTMLLookupTable::locatorWithNaturalRange(VKTNaturalRangeMake(0, 1),
                                                                      *table);
    }
    VKTLocatorPtr synchroListLocatorAtEndOfDocument() const override
    {
        return VKTTextLocatorHTMLLookupTable::locatorWithNaturalRange(VKTNaturalRangeMake(300, 0),
                                                                      *table);
    }
    // The player's time: a position of the recording's text here.
    VKTLocatorPtr synchroListCurrentLocator() const override { return current; }
    void selectWithLocator(const VKTLocatorPtr &locator) override { selections.append(locator); }
    void scrollToPosition(double position, const VKTLocatorPtr &from, const VKTLocatorPtr &to,
                          bool animated) override
    {
        scrolls.append({ position, location(from), location(to), animated });
        // A real editor reports its own scroll; the controller must not pass it back.
        if (echo && controller)
            controller->documentEditorDidScrollBetweenEntryAndEndOfDocument(this, 0.5, echo);
    }
    void scrollToSynchroListLocator(const VKTLocatorPtr &locator, bool) override
    {
        scrolledTo.append(location(locator));
    }
    void attachToSynchroListController(VKTSynchroListController *c) override
    {
        if (controller.get() == c)
            return;
        if (controller)
            detachFromSynchroListController(controller.get());
        controller = c->shared_from_this();
        c->attachDocumentEditor(this);
    }
    void detachFromSynchroListController(VKTSynchroListController *c) override
    {
        if (controller.get() != c)
            return;
        const auto keep = controller;
        controller.reset();
        c->detachDocumentEditor(this);
        editable = false;
    }
    bool isSynchroListEditable() const override { return editable; }
    void setSynchroListEditable(bool value) override
    {
        editable = value;
        ++editableSets;
    }
    QList<VKTSynchroListEntry *> selectedSynchroListEntries() const override { return selected; }
    void setSelectedSynchroListEntries(const QList<VKTSynchroListEntry *> &entries) override
    {
        selected = entries;
        ++selectionSets;
    }
    VKTSynchroListEntry *highlightedSynchroListEntry() const override { return highlighted; }
    void setHighlightedSynchroListEntry(VKTSynchroListEntry *entry) override
    {
        highlighted = entry;
        ++highlightSets;
    }
    bool canTogglePlayback() const override { return plays; }
    void togglePlayback() override { ++playbackToggles; }
    void playFromPosition(double startPosition, const VKTLocatorPtr &startFrom,
                          const VKTLocatorPtr &startTo, double endPosition,
                          const VKTLocatorPtr &endFrom, const VKTLocatorPtr &endTo) override
    {
        played.append({ { startPosition, location(startFrom), location(startTo), false },
                        { endPosition, location(endFrom), location(endTo), false } });
    }

    struct Scroll
    {
        double position;
        quint64 from;
        quint64 to;
        bool animated;
    };
    VKTDocument *document;
    std::shared_ptr<VKTHTMLLookupTable> table;
    bool plays;
    std::shared_ptr<VKTSynchroListController> controller;
    QList<VKTLocatorPtr> selections;
    QList<Scroll> scrolls;
    QList<quint64> scrolledTo;
    // Each passage played: where it starts and where it ends.
    QList<std::pair<Scroll, Scroll>> played;
    VKTSynchroListEntry *echo = nullptr;
    bool editable = false;
    QList<VKTSynchroListEntry *> selected;
    VKTSynchroListEntry *highlighted = nullptr;
    int editableSets = 0;
    int selectionSets = 0;
    int highlightSets = 0;
    int playbackToggles = 0;
    VKTLocatorPtr current;
};

} // namespace EditorsUITest
