#pragma once

#include "Actions/VKTAction.h"
#include "Library/VKTCreateContentHandleFromDataAction.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QList>
#include <QString>

#include <optional>

class VKTComment;
class VKTContent;
class VKTProject;

/*!
    \brief Replaces a comment's rich text and name: a project action named "Change Comment".

    As VKTUpdateMemoAction: the text is converted and stored as a content handle; the same handle
    as the comment's gives Unchanged (a new name alone is then not stored). Otherwise the comment
    gets the handle, the name (none clears it), the plain text in canonical composed form, the
    modification date and the current user of the given project, which is found in the action's
    project context.
*/
class VKTUpdateCommentAction : public VKTProjectAction
{
public:
    // Hard assertions "Invalid parameter not satisfying: comment" (or contentHTML, project). The
    // plain text may be empty: a comment that holds only images has none.
    VKTUpdateCommentAction(VKTComment *comment, const QString &contentHTML,
                           const QList<VKTSubContentInfo> &subContentInfos, const QString &name,
                           const QString &plainText, VKTProject *project);
    VKTUpdateCommentAction(VKTComment *comment, const QString &contentHTML,
                           const QList<VKTContent *> &subContents, const QString &name,
                           const QString &plainText, VKTProject *project);
    VKTUpdateCommentAction(VKTComment *comment, const QString &contentHTML, const QString &name,
                           const QString &plainText, VKTProject *project);
    ~VKTUpdateCommentAction() override;

    QString contentHTML() const { return m_contentHTML; }
    QString name() const { return m_name; }
    QString plainText() const { return m_plainText; }

    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    // "DocumentLength": the length of the plain text.
    QVariantMap metricMeasurements() const override;
    QString className() const override;

private:
    Platform::ObjectID m_comment;
    QString m_contentHTML;
    std::optional<QList<VKTSubContentInfo>> m_subContentInfos;
    QList<Platform::ObjectID> m_subContents;
    QString m_name;
    QString m_plainText;
    Platform::ObjectID m_project;
};
