#pragma once

#include "Actions/VKTAction.h"
#include "Platform/Foundation/WeakRef.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class VKTContent;
class VKTContentHandle;

/*!
    \brief One sub content that is not yet in the library: its bytes and extension (which also
    gives its type), and the hash its producer recorded, kept for the caller only.
*/
struct VKTSubContentInfo
{
    QString extension;
    QByteArray hashData;
    QByteArray data;
};

/*!
    \brief Stores bytes made in memory as the main content of a content handle, with optional sub
    contents, and hands back the handle.

    performWithContext begins a progress task of one unit, stores the main content
    (VKTContentAction::createContentWithData with the action context's library context), then the
    sub contents: the given library contents (subContents, taken as the same objects in the
    action's library context) or, when none are given, each VKTSubContentInfo in order, typed by
    the preferred type of its extension. The handle is the first of the main content whose sub
    contents are the same set, else a new one (not converted, transparent, no converter). The
    first failure ends the run with its error; a cancelled monitor gives Cancelled. The undo step
    is "Add Files to Library".

    contentHandle() is the action's library context's object after perform and the main library
    context's after finishSuccessfully(); none when the run did not complete.

    \note Performed as a step of another action (VKTActionContext::performAction); the thread of
    the action context's library context.
*/
class VKTCreateContentHandleFromDataAction : public VKTLibraryAction
{
public:
    // Hard assertion "Invalid parameter not satisfying: contentData" when \a contentData is null.
    VKTCreateContentHandleFromDataAction(const QByteArray &contentData,
                                         const QString &contentExtension,
                                         const QString &contentType,
                                         const QList<VKTSubContentInfo> &subContentInfos = {});
    VKTCreateContentHandleFromDataAction(const QByteArray &contentData,
                                         const QString &contentExtension,
                                         const QString &contentType,
                                         const QList<VKTContent *> &subContents);
    ~VKTCreateContentHandleFromDataAction() override;

    QByteArray contentData() const { return m_contentData; }
    QString contentExtension() const { return m_contentExtension; }
    QString contentType() const { return m_contentType; }
    QList<VKTSubContentInfo> subContentInfos() const { return m_subContentInfos; }
    // Contents already in the library; when set, subContentInfos() is not used.
    std::optional<QList<VKTContent *>> subContents() const;
    VKTContentHandle *contentHandle() const;

    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    QString className() const override;

private:
    QByteArray m_contentData;
    QString m_contentExtension;
    QString m_contentType;
    QList<VKTSubContentInfo> m_subContentInfos;
    std::optional<QList<Platform::WeakRef<VKTContent>>> m_subContents;
    Platform::WeakRef<VKTContentHandle> m_contentHandle;
};
