#pragma once

#include <QtGlobal>

/*!
    The details a hierarchical report prints for the entity of a node (VKTReportNode::infos()),
    as bits. A node prints them in this order: content type, ownership, the related lists of
    relationships 1 to 9 in ascending order, content, comments (content before comments,
    although its bit is the higher one).
*/
enum VKTReportInfo : quint64 {
    // The kind of document or quotation ("Text Document", "Image Quotation" …).
    VKTReportInfoContentType = 0x1,
    // Creation and modification, each with its user.
    VKTReportInfoOwnership = 0x2,
    VKTReportInfoComments = 0x800,
    VKTReportInfoContent = 0x1000,
};

// The bit of the related list of relationship \a relationship (1 to 9: 0x4 to 0x400); 0 for any
// other number.
constexpr quint64 VKTReportInfoForRelationship(quint64 relationship)
{
    return relationship >= 1 && relationship <= 9 ? quint64(1) << (relationship + 1) : 0;
}
