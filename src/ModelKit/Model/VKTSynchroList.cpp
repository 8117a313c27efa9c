/*
 * Picks the documents of an alignment by role. The primary document is found by renderer type with
 * the first document as fallback, and the secondary one is whichever document comes first once the
 * primary is left out, so both follow from the order of documents().
 */
#include "ModelKit/Model/VKTSynchroList.h"

#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTModelTypes.h"

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTSynchroList::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTSynchroList>(u"VKTSynchroList"_s).build();
    return info;
}

bool VKTSynchroList::isRecordingRendererType(const QString &rendererType)
{
    return rendererType == VKTRendererTypeAudio || rendererType == VKTRendererTypeVideo;
}

VKTDocument *VKTSynchroList::primaryDocument() const
{
    const QList<VKTDocument *> all = documents();
    for (VKTDocument *document : all) {
        if (isRecordingRendererType(document->rendererType()))
            return document;
    }
    return all.isEmpty() ? nullptr : all.first();
}

VKTDocument *VKTSynchroList::secondaryDocument() const
{
    return otherDocumentForDocument(primaryDocument());
}

VKTDocument *VKTSynchroList::otherDocumentForDocument(const VKTDocument *document) const
{
    for (VKTDocument *candidate : documents()) {
        // Documents are compared by pointer. With a null argument nothing is left out, and the
        // first document is returned.
        if (candidate != document)
            return candidate;
    }
    return nullptr;
}
