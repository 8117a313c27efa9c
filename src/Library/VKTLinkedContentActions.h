#pragma once

#include "Actions/VKTAction.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QList>
#include <QUrl>

class VKTContent;
class VKTDocument;

/*!
    \brief Copies the external files of linked contents into the library: every content handle
    that used a linked content uses the library copy instead, and the linked record goes (the
    external file itself is never touched).

    A linked content is found through its bookmark only (Platform::Bookmark): a file that is
    missing, or a file at its place that does not hold the content's bytes (another file put
    there, a moved file replaced), fails the run with 147 instead of being stored in its stead.
    A linked content that is also a sub content fails with 149. Contents that are not linked are
    passed over; Unchanged when none was linked. The first failure ends the run.

    \note performWithContext on the action's background thread.
*/
class VKTImportLinkedContentsAction : public VKTLibraryAction
{
public:
    // Hard assertion "Invalid parameter not satisfying: contents.count > 0" for an empty list.
    explicit VKTImportLinkedContentsAction(const QList<VKTContent *> &contents);
    ~VKTImportLinkedContentsAction() override;

    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;

private:
    QList<Platform::ObjectID> m_contents;
};

/*!
    \brief Points a linked audio or video document at another external file: the file is imported
    linked (VKTCreateContentHandlesAction as a step) and the document's medium refers to the new
    handle. Unchanged for a document that is not audio or video, a handle with sub contents or a
    content that is not linked, and when the import gives no new handle; the nested import's
    failure otherwise.
*/
class VKTUpdateLinkedContentAction : public VKTProjectAction
{
public:
    // Hard assertions "Invalid parameter not satisfying: document" and "… URL".
    VKTUpdateLinkedContentAction(VKTDocument *document, const QUrl &URL);
    ~VKTUpdateLinkedContentAction() override;

    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;

private:
    Platform::ObjectID m_document;
    QUrl m_URL;
};
