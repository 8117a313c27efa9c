/*
 * Works out which stretch of a transcript belongs to one entry of a synchro list. The entry's own
 * position is the start, the following entry's position or the document's end is the end, and the
 * two are merged into one locator whose text is read. The shortened form is built on the full
 * text.
 */
#include "Presentation/VKTSynchroListEntry+VKTView.h"

#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "Positions/VKTTextLocator.h"
#include "Presentation/VKTDocument+VKTContent.h"
#include "Presentation/VKTQuotation+VKTTruncatedText.h"

using namespace Qt::StringLiterals;

namespace VKTSynchroListEntryView {

QString textContent(const VKTSynchroListEntry &entry)
{
    const VKTSynchroList *list = entry.synchroList();
    if (!list)
        return QString();
    const QList<VKTDocument *> documents = list->documents();
    if (documents.isEmpty())
        return QString();
    // The recording first: the transcript is the first document and its position locator1;
    // else the last document and locator2.
    const bool firstIsTranscript = entry.primaryDocumentIndex() != 0;
    // With a single document, first() and last() are the same, and only the choice of locator
    // differs.
    VKTDocument *transcript = firstIsTranscript ? documents.first() : documents.last();
    auto positionOf = [firstIsTranscript](const VKTSynchroListEntry &of) {
        return firstIsTranscript ? of.locator1Object() : of.locator2Object();
    };
    const VKTLocatorPtr start = positionOf(entry);
    if (!start)
        return QString();
    const QList<VKTSynchroListEntry *> entries = list->entries();
    // The cast only lets the pointer be compared with the list's non-const elements; nothing is
    // changed through it.
    const qsizetype index = entries.indexOf(const_cast<VKTSynchroListEntry *>(&entry));
    VKTLocatorPtr end;
    // With three entries, index 1 ends at entry 2, while index 2 fails 3 < 3 and runs to the
    // document's end.
    if (index >= 0 && index + 1 < entries.size() && entries.at(index + 1))
        end = positionOf(*entries.at(index + 1));
    else
        end = VKTDocumentView::locatorAtEnd(transcript);
    // Also reached when the next entry exists but has no position: the text is then null and does
    // not run on to the document's end.
    if (!end)
        return QString();
    const std::unique_ptr<VKTLocator> merged = start->mergeWithLocator(end.get());
    return merged ? VKTDocumentView::textContentForLocator(transcript, merged.get()) : QString();
}

QString truncatedTextContent(const VKTSynchroListEntry &entry)
{
    const QString text = textContent(entry);
    if (text.isNull())
        return QString();
    return VKTQuotationTruncatedText::truncatedText(text).text;
}

QStringList keyPathsForValuesAffectingKey(const QString &key)
{
    if (key == u"textContent"_s || key == u"truncatedTextContent"_s)
        return { u"locator1"_s, u"locator2"_s };
    return {};
}

} // namespace VKTSynchroListEntryView
