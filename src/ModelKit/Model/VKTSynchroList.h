#pragma once

#include "ModelKit/Model/Generated/_VKTSynchroList.h"

#include <QString>

class VKTDocument;

/*!
    \brief The alignment of a transcript with its recording: two documents in "documents" order,
    an audio or video document and its transcript, and the entries (VKTSynchroListEntry) that tie
    positions of one to positions of the other.

    \note Thread: the context's queue.
*/
class VKTSynchroList : public _VKTSynchroList
{
    TAVREL_OBJECT(VKTSynchroList, _VKTSynchroList)
public:
    using _VKTSynchroList::_VKTSynchroList;

    // Whether documents of \a rendererType are recordings (audio or video).
    static bool isRecordingRendererType(const QString &rendererType);

    // The first audio or video document, in order; else the first document; null when empty.
    VKTDocument *primaryDocument() const;
    // The first document that is not the primary one; null when there is none.
    VKTDocument *secondaryDocument() const;
    // The first document that is not \a document; null when there is none.
    VKTDocument *otherDocumentForDocument(const VKTDocument *document) const;
};
