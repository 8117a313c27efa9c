#pragma once

#include "ProjectExchange/QDPX/VKTQDPXExportable.h"

namespace Platform {
class ManagedObject;
}

class VKTLink;

/*!
    \brief A model link (code-code, quotation-quotation, memo-quotation, memo-code, memo-memo)
    as a REFI-QDA "Link": guid, the relation's name, the direction of its formal type
    ("Bidirectional" without a relation), originGUID, targetGUID, the relation's colour; a
    "NoteRef" to the note that holds its comments.

    A link that refers to a split PDF quotation is written again directly before itself for
    every later page part: first one copy per part of its origin, then one per part of its
    target, each with a fresh GUID and that part's GUID in place of the quotation's.
*/
class VKTQDPXLinkElement : public VKTQDPXExportable
{
public:
    explicit VKTQDPXLinkElement(VKTLink *link);

    QString QDPXElementNameForExportSession(VKTQDPXExportSession &session) const override;
    VKTQDPXAttributes QDPXAttributesForExportSession(VKTQDPXExportSession &session) const override;
    QList<VKTQDPXExportablePtr>
    QDPXChildrenForExportSession(VKTQDPXExportSession &session) const override;
    void writeQDPXML(VKTQDPXExportSession &session, VKTHPRXTextSink &sink,
                     quint64 indentationLevel) const override;

    // The "Link" elements of a link list (their copies come from writing); the comments of their
    // relations, which have no place, are counted.
    static QList<VKTQDPXExportablePtr> linksOf(const QList<Platform::ManagedObject *> &links,
                                               VKTQDPXExportSession &session);
    // The notes that hold the comments of links ("Comment", a fresh GUID, the comments as plain
    // text), registered in the session for the links' "NoteRef"s.
    static QList<VKTQDPXExportablePtr> commentNotesOf(const QList<Platform::ManagedObject *> &links,
                                                      VKTQDPXExportSession &session);

private:
    VKTQDPXLinkElement(VKTLink *link, QString GUID, QString origin, QString target);

    VKTLink *m_link;
    // A copy's own GUID and ends; null texts for the link itself.
    QString m_GUID;
    QString m_origin;
    QString m_target;
};
