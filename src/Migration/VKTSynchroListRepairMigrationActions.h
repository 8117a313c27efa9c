#pragma once

#include "Actions/VKTAction.h"

#include <QList>

class VKTLocator;

/*!
    \brief The order of a transcript's timestamps, as the repair steps judge it.

    Entry E lies in strict order before entry F when both E's first and E's second position lie
    before F's (VKTLocator::compare gives -1 twice). After a stable sort by the first position,
    an entry is kept when it lies in strict order before every later entry: its first position
    lies before the next entry's and its second position before the least second position of
    all later entries. One backward pass finds them, O(n) after the O(n log n) sort.
*/
namespace VKTSynchroEntryOrder {

// The two positions of one entry.
struct Positions
{
    const VKTLocator *locator1 = nullptr;
    const VKTLocator *locator2 = nullptr;
};

// The indexes of \a entries in a stable ascending order of their first positions.
QList<qsizetype> sortedByFirstPosition(const QList<Positions> &entries);
// For \a sorted (already in that order): whether each entry is kept (true) or breaks the order.
QList<bool> keptEntries(const QList<Positions> &sorted);

} // namespace VKTSynchroEntryOrder

/*!
    \brief A repair step on every transcript (synchro list) of the project context: sorts the
    entries by their first position (stored when the order changes, Success) and deletes every
    entry that does not lie in strict order before all entries after it
    (VKTDeleteSynchroListEntriesAction, one per list, in the action context). So of entries with
    one first position the last stays, and an entry whose second position is not below every
    later one's goes.

    An entry whose stored positions cannot be read orders nothing: it is deleted as well, and
    the others are judged among themselves (it would otherwise take every entry before it along).

    One task unit per list ("Validating transcripts…"); undo name "Validate Transcripts";
    Unchanged when nothing changed; a failed or cancelled deletion ends the step with it,
    Cancelled when the monitor is cancelled after a list. Nothing is saved.

    \note The thread of the action context's project context.
*/
class VKTInvalidSynchroEntriesMigrationAction : public VKTProjectAction
{
public:
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;
};

/*!
    \brief A repair step on every transcript of the project context with exactly two documents
    of audio, video or text: a list without an entry at or before the start of both documents
    gets one (VKTCreateSynchroListEntryAction) at time zero of a recording and at character 0 of
    a text. A list has such an entry when some entry does not lie in strict order after the
    start pair; an entry whose positions cannot be read counts as one (nothing is added beside
    what cannot be ordered).

    One task unit per list it looks at ("Validating transcripts…"); undo name "Validate
    Transcript"; a failed or cancelled creation ends the step with it. Nothing is saved.

    \note The thread of the action context's project context.
*/
class VKTEnsureStartSynchroEntryMigrationAction : public VKTProjectAction
{
public:
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;
};
