#pragma once

#include "Actions/VKTActionResult.h"

#include <QHash>
#include <QList>
#include <QString>

namespace Platform {
class ManagedObject;
}
class VKTActionContext;
class VKTComment;
class VKTEntity;
class VKTLink;

/*!
    The comments a merge carries from what it absorbs to what it keeps, with the heading above
    each carried part.

    \note Thread: the action's (the contexts' queue while performing).
*/
namespace VKTCommentMerging {

// The date of a merge heading: now, in the short date and time format of the current locale.
QString headingDate();
// "Merged comment from %@ on %@": \a name and the heading date.
QString entityHeading(const QString &name);
// "Merged comment from %@ -> %@ on %@": the names of \a link's ends as it stands now, and the
// heading date.
QString linkHeading(const VKTLink &link);
// The name a heading gives \a entity: a quotation's document and quotation numbers and name,
// any other entity's name.
QString headingName(const VKTEntity *entity);

// The one comment of \a owner (an entity or a link); null when it has none or more than one.
VKTComment *singleComment(const Platform::ManagedObject &owner);

// One kept link and the comments carried to it, in the order added, each with its heading.
class LinkAndComments
{
public:
    explicit LinkAndComments(VKTLink *link)
        : m_link(link)
    { }
    VKTLink *link() const { return m_link; }
    void addComment(VKTComment *comment, const QString &heading)
    {
        m_comments.append(comment);
        m_headings.append(heading);
    }
    QList<VKTComment *> comments() const { return m_comments; }
    QList<QString> commentHeaders() const { return m_headings; }

private:
    VKTLink *m_link;
    QList<VKTComment *> m_comments;
    QList<QString> m_headings;
};

// The records of a merge, one per kept link, in the order the links were first met.
class LinkRecords
{
public:
    // Carries \a comment (none: nothing) to \a link under \a heading.
    void carry(VKTLink *link, VKTComment *comment, const QString &heading);
    const QList<LinkAndComments> &records() const { return m_records; }

private:
    QList<LinkAndComments> m_records;
    QHash<VKTLink *, qsizetype> m_indexOfLink;
};

// Moves \a comments onto \a owner (an entity or a link) and joins them into its comment: an
// owner without a comment takes the first of them as its own, without a heading; an owner with
// several takes them as further comments. With nothing left to join the comments only move
// (Success). Unchanged without comments. Otherwise the carried comments left over are joined
// into the owner's single comment by an inner VKTMergeCommentsAction, which gives the result.
VKTActionResultPtr mergeComments(Platform::ManagedObject &owner,
                                 const QList<VKTComment *> &comments,
                                 const QList<QString> &headings, VKTActionContext &context);

} // namespace VKTCommentMerging
