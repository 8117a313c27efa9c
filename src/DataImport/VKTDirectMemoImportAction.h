#pragma once

#include "DataImport/VKTImportDataAction.h"

#include <QList>
#include <QUrl>

class VKTMemo;

/*!
    \brief Makes a memo of each HTML file already written in the program's text dialect
    (QHTML2): its bytes become the memo's stored content unchanged and its plain text is the
    text of that page (read as UTF-8; a page that cannot be read gives an empty text); one
    project action, undo name "Import Memo(s)".

    The memo is named after the file (extension included; names are not made unique). As for
    documents (VKTDirectTextDocumentImportAction::readValidatedFile()), a file that is not valid
    QHTML2 fails the run with 262 "Document could not be converted for import."; one that cannot
    be read with the read error. A failure or cancel keeps nothing of the run. After a
    successful run memos() are the new memos of the main context.
*/
class VKTDirectMemoImportAction : public VKTImportDataAction
{
public:
    VKTDirectMemoImportAction(VKTProject *project, const QList<QUrl> &URLs);
    ~VKTDirectMemoImportAction() override;

    QString className() const override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;

    const QList<VKTMemo *> &memos() const { return m_memos; }
    void setMemos(const QList<VKTMemo *> &memos) { m_memos = memos; }
    const QList<QUrl> &URLs() const { return m_URLs; }
    void setURLs(const QList<QUrl> &URLs) { m_URLs = URLs; }

    // The text of an HTML page as the text view reads it; empty when it cannot be read.
    static QString plainTextOfHTML(const QByteArray &bytes);

protected:
    VKTActionResultPtr performImport(VKTActionContext &context) override;

private:
    QList<VKTMemo *> m_memos;
    QList<QUrl> m_URLs;
};
