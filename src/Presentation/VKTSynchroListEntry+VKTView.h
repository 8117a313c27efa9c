#pragma once

#include <QString>
#include <QStringList>

class VKTSynchroListEntry;

/*!
    \brief The transcript text of a synchro list entry, as the synchro list views show it: the
    transcript is the list's document that is not the recording, and the entry's text runs from
    its position there to the next entry's position (the end of the transcript after the last
    entry).

    \note Thread: the entry's context's queue.
*/
namespace VKTSynchroListEntryView {

// The transcript's text from the entry's position to the next entry's (the last document and
// locator2 when the recording is the first document, else the first document and locator1); a
// null string without list, transcript, position or text, and for positions that do not merge.
QString textContent(const VKTSynchroListEntry &entry);
// textContent() cleaned and cut as the quotations' short text (VKTQuotationTruncatedText): line
// breaks removed, white space trimmed, at most 100 UTF-16 code units without splitting a
// composed character, no ellipsis. Null when textContent() is.
QString truncatedTextContent(const VKTSynchroListEntry &entry);

// "locator1" and "locator2" for both keys; none for others.
QStringList keyPathsForValuesAffectingKey(const QString &key);

} // namespace VKTSynchroListEntryView
