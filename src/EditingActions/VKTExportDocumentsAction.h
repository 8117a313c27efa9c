#pragma once

#include "Actions/VKTAction.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QList>
#include <QString>
#include <QUrl>

class VKTDocument;

/*!
    \brief Writes the content of documents as files into a folder: text documents converted to
    DOCX by the document exporter, PDF, image, audio and video documents as a copy of their
    content file. Geographic documents and documents of no known kind are refused (172) before
    anything is written. Changes nothing in the project: a run that completes is unchanged.

    Each file is named after its document (the name cleaned for the file system, its extension
    set to the written kind's); a name that cleans to nothing, "." or ".." becomes "Document <n>"
    with the document's number. The file is written beside its destination under a temporary
    name and renamed over it, so an old file is replaced only by a complete new one; a folder at
    the destination is never replaced. Two documents of one run whose file names come out equal
    are told apart by " (2)", " (3)" … before the extension.
*/
class VKTExportDocumentsAction : public VKTProjectAction
{
public:
    // \a documents must not be empty, \a destinationURL must be given (a folder).
    VKTExportDocumentsAction(const QList<VKTDocument *> &documents, const QUrl &destinationURL);
    ~VKTExportDocumentsAction() override;

    QString className() const override;

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;

    const QUrl &destinationURL() const { return m_destinationURL; }

    // The file name of a document named \a name with number \a number, written with
    // \a extension (none: the cleaned name as it is).
    static QString fileName(const QString &name, quint64 number, const QString &extension);

private:
    QList<Platform::ObjectID> m_ids;
    QUrl m_destinationURL;
};
