/*
 * Deletes documents in two stages: deleteInput handles one document at a time, and finishDeleting
 * sweeps the media after the last one. The first stage notes each document and its medium in two
 * members, and the second hands these notes to unusedMedia and deletes the media it returns. The
 * sweep has to wait until the end, because a medium shared by two of the documents is free only
 * when both go.
 */
#include "EditingActions/VKTDeleteDocumentsAction.h"

#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTSynchroList.h"

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

VKTDeleteDocumentsAction::VKTDeleteDocumentsAction(const QList<VKTDocument *> &documents)
    : VKTDeleteEntitiesOfKindAction(documents, "Deleting document(s)…", "Delete Document(s)")
{ }

VKTDeleteDocumentsAction::~VKTDeleteDocumentsAction() = default;

QString VKTDeleteDocumentsAction::className() const
{
    return u"VKTDeleteDocumentsAction"_s;
}

quint64 VKTDeleteDocumentsAction::extraUnits() const
{
    return 1;
}

void VKTDeleteDocumentsAction::deleteInput(VKTEntity &entity, const QDateTime &date, VKTUser *user)
{
    auto *document = dynamic_cast<VKTDocument *>(&entity);
    if (!document) {
        Support::deleteWithTombstone(entity, date, user);
        return;
    }
    for (VKTSynchroList *transcript : document->synchroLists())
        if (transcript && !transcript->isDeleted())
            Support::deleteWithTombstone(*transcript, date, user);
    // Taken while the document still stands. Documents that share a medium add it once.
    if (VKTMedium *medium = document->medium(); medium && !m_candidateMedia.contains(medium))
        m_candidateMedia.append(medium);
    m_deletedDocuments.insert(document);
    Support::deleteWithTombstone(*document, date, user);
}

void VKTDeleteDocumentsAction::finishDeleting(const QDateTime &date, VKTUser *user)
{
    // The result is worked out first, then both members are emptied, so a later run of this action
    // does not start with these pointers.
    const QList<VKTMedium *> unused = unusedMedia(m_candidateMedia, m_deletedDocuments);
    m_candidateMedia.clear();
    m_deletedDocuments.clear();
    for (VKTMedium *medium : unused)
        Support::deleteWithTombstone(*medium, date, user);
}

QList<VKTMedium *>
VKTDeleteDocumentsAction::unusedMedia(const QList<VKTMedium *> &candidates,
                                      const QSet<VKTDocument *> &deletedDocuments)
{
    QList<VKTMedium *> pending = candidates;
    QList<VKTMedium *> marked;
    QSet<VKTMedium *> markedSet;
    // Documents being deleted and successors already marked do not hold a medium back.
    const auto inUse = [&](VKTMedium *medium) {
        for (VKTDocument *document : medium->documents())
            if (document && !document->isDeleted() && !deletedDocuments.contains(document))
                return true;
        for (VKTMedium *successor : medium->successors())
            if (successor && !successor->isDeleted() && !markedSet.contains(successor))
                return true;
        return false;
    };
    // Takes from the end. With B the successor of A and pending [B, A], A is dropped at first
    // because B is unmarked; B is then marked and appends A again, and A goes too, giving [B, A].
    while (!pending.isEmpty()) {
        VKTMedium *medium = pending.takeLast();
        // Decided once: a predecessor chain that loops comes back to a marked medium.
        if (!medium || markedSet.contains(medium) || inUse(medium))
            continue;
        marked.append(medium);
        markedSet.insert(medium);
        if (VKTMedium *predecessor = medium->predecessor();
            predecessor && !markedSet.contains(predecessor) && !pending.contains(predecessor))
            pending.append(predecessor);
    }
    return marked;
}
