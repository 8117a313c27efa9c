#pragma once

#include "Actions/VKTAction.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QByteArray>
#include <QList>
#include <QString>

class VKTContent;
class VKTDocument;
class VKTMedium;

/*!
    \brief Gives a document a new version of its medium: a project action named "Change
    Document".

    The bytes are stored as a library content handle (VKTCreateContentHandleFromDataAction, with
    the extension, type and sub contents). Unless force is set, a document whose medium already
    has that handle is Unchanged. Otherwise a new medium becomes the document's: its name,
    creation date, owner and creating user are the previous medium's, its modification date now
    and its modifying user the project's current user, its predecessor the previous medium, and it
    is temporary. The document gets the modification date and the current user too.

    The document and the sub contents are held by object ID and found again in the action's
    contexts; one that is missing fails the run with the lookup's error (Cocoa 133000 when it
    gives none).
*/
class VKTUpdateDocumentAction : public VKTProjectAction
{
public:
    // Hard assertions "Invalid parameter not satisfying: document" (or contentData,
    // contentExtension, contentType).
    VKTUpdateDocumentAction(VKTDocument *document, const QByteArray &contentData,
                            const QString &contentExtension, const QString &contentType,
                            const QList<VKTContent *> &subContents = {}, bool force = false);
    ~VKTUpdateDocumentAction() override;

    Platform::ObjectID document() const { return m_document; }
    QByteArray contentData() const { return m_contentData; }
    QString contentExtension() const { return m_contentExtension; }
    QString contentType() const { return m_contentType; }
    QList<Platform::ObjectID> subContents() const { return m_subContents; }
    bool force() const { return m_force; }

    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;

private:
    Platform::ObjectID m_document;
    QByteArray m_contentData;
    QString m_contentExtension;
    QString m_contentType;
    QList<Platform::ObjectID> m_subContents;
    bool m_force;
};
