#pragma once

#include "DataImport/VKTImportDataAction.h"

#include <QList>
#include <QUrl>

#include <optional>

class VKTDocument;

/*!
    \brief Makes a text document of each HTML file already written in the program's text dialect
    (QHTML2): its bytes become the document's stored content unchanged, with no converter run;
    one project action, undo name "Import Document(s)".

    Per file, in the chosen order: the document is named after the file (extension included; a
    URL without a last component takes the documents' unique name; names are not made unique
    otherwise), numbered after the project's highest, with a temporary medium, the layer
    "Layer 1 for Document <number>" and the text lookup table built from the bytes.

    The text is validated first, as every imported text is: a file that is not valid QHTML2 (a
    script element, an event attribute) fails the run with 262 "Document could not be converted
    for import.". A file whose lookup table cannot be built fails with 262 "Could not process
    content of file %@. (Error code: 516)"; one that cannot be read with the read error. Any
    failure or cancel ends the run at that file and keeps nothing of it (the files it stored
    go as well). After a successful run documents() are the new documents of the main context.
*/
class VKTDirectTextDocumentImportAction : public VKTImportDataAction
{
public:
    VKTDirectTextDocumentImportAction(VKTProject *project, const QList<QUrl> &URLs);
    ~VKTDirectTextDocumentImportAction() override;

    QString className() const override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;

    const QList<VKTDocument *> &documents() const { return m_documents; }
    void setDocuments(const QList<VKTDocument *> &documents) { m_documents = documents; }
    const QList<QUrl> &URLs() const { return m_URLs; }
    void setURLs(const QList<QUrl> &URLs) { m_URLs = URLs; }

    // The bytes of the file at \a url when they are valid QHTML2; none with the read error, or
    // with 262 "Document could not be converted for import." (the validator's error beneath).
    static std::optional<QByteArray> readValidatedFile(const QUrl &url, Platform::Error *error);

protected:
    VKTActionResultPtr performImport(VKTActionContext &context) override;

private:
    QList<VKTDocument *> m_documents;
    QList<QUrl> m_URLs;
};
