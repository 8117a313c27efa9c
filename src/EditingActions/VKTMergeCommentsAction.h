#pragma once

#include "Actions/VKTAction.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QList>
#include <QString>

#include <optional>

class VKTComment;
class VKTProject;

/*!
    \brief Joins the texts of absorbed comments into a target comment of the same entity or link,
    then deletes the absorbed comments. Performed only as an inner step of a merge.

    The texts are joined one after another with VKTHTMLJoiner, each absorbed part under its
    heading; the target keeps its name and gets the sub-contents of every part and the plain text
    of the joined document as it is stored (converted to QHTML2, then read natively, without a
    web view; it may be empty, as for comments that hold only images).

    Validation: the target gone fails with the lookup error or VKTErrorDomain 517
    "LocalTargetComment not found"; an absorbed comment gone with the lookup error; the target
    among the absorbed 272 "Cannot merge comment with itself"; a comment of another entity 271
    "Cannot merge comments that comment different entities. (Error code: 271)". Perform: an
    unreadable text fails with the reading error (a content without hash has no file: Cocoa
    260), a text the joiner cannot split with 271 "Failed to merge content strings (Error code:
    271)", a joined text the rich-text conversion refuses with its error (142 with none
    installed).
*/
class VKTMergeCommentsAction : public VKTProjectAction
{
public:
    // Hard assertions "Invalid parameter not satisfying: project" and "absorbedComments and
    // absorbedCommentHeadings count mismatch".
    VKTMergeCommentsAction(VKTComment *targetComment, const std::optional<QString> &heading,
                           const QList<VKTComment *> &absorbedComments,
                           const std::optional<QList<QString>> &headings, VKTProject *project);
    ~VKTMergeCommentsAction() override;

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;

    // The stored HTML of \a comment (its main content's current file, UTF-8); none with \a error,
    // also for bytes that are not UTF-8 (NSCocoaErrorDomain 261).
    static std::optional<QString> storedHTMLOfComment(VKTComment &comment, Platform::Error *error);

private:
    Platform::ObjectID m_targetID;
    std::optional<QString> m_heading;
    QList<Platform::ObjectID> m_absorbedIDs;
    std::optional<QList<QString>> m_headings;
    Platform::ObjectID m_projectID;
    VKTComment *m_localTarget = nullptr;
    std::optional<QList<VKTComment *>> m_localAbsorbed;
};
