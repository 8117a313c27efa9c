#pragma once

#include "Actions/VKTAction.h"
#include "Library/VKTCreateContentHandleFromDataAction.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QList>
#include <QString>

#include <optional>

class VKTContent;
class VKTMemo;

/*!
    \brief Replaces a memo's rich text: a project action named "Change Memo".

    The text is converted to valid QHTML2 (VKTProjectAction::validQHTML2DataFromQHTML1String;
    a failed conversion fails the run with the converter's error and stores nothing) and stored as
    a content handle (VKTCreateContentHandleFromDataAction, type "com.tavrel.qhtml2", extension
    "html") with the sub-content infos, or else the given library contents. When the memo already
    has that handle the run is Unchanged; otherwise the memo gets the handle, the plain text in
    canonical composed form, the modification date and its project's current user.

    The memo and the contents are held by object ID and found again in the action's contexts; one
    that is missing there fails the run with the lookup's error.
*/
class VKTUpdateMemoAction : public VKTProjectAction
{
public:
    // Hard assertions "Invalid parameter not satisfying: memo" (or contentHTML, plainText).
    VKTUpdateMemoAction(VKTMemo *memo, const QString &contentHTML,
                        const QList<VKTSubContentInfo> &subContentInfos, const QString &plainText);
    VKTUpdateMemoAction(VKTMemo *memo, const QString &contentHTML,
                        const QList<VKTContent *> &subContents, const QString &plainText);
    VKTUpdateMemoAction(VKTMemo *memo, const QString &contentHTML, const QString &plainText);
    ~VKTUpdateMemoAction() override;

    QString contentHTML() const { return m_contentHTML; }
    QString plainText() const { return m_plainText; }
    std::optional<QList<VKTSubContentInfo>> subContentInfos() const { return m_subContentInfos; }

    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    // "DocumentLength": the length of the plain text.
    QVariantMap metricMeasurements() const override;
    QString className() const override;

private:
    Platform::ObjectID m_memo;
    QString m_contentHTML;
    std::optional<QList<VKTSubContentInfo>> m_subContentInfos;
    QList<Platform::ObjectID> m_subContents;
    QString m_plainText;
};
