#pragma once

// The library's content action fixture (a project store and its library store with a project
// and its user, actions performed through an action context) with the items of a library written
// before QHTML2: text documents, memos and comments whose contents are QHTML1 files
// ("public.html"), quotations and transcript entries with QHTML1 text locators.

#include "../Library/ContentActionFixture.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTMemo.h"
#include "Positions/VKTQHTML1TextLocator.h"

namespace MigrationTest {

class TextMigrationFixture : public LibraryTest::ContentActionFixture
{
protected:
    // A document of \a rendererType whose medium holds \a bytes of \a type, with one layer and,
    // when given, a stored text lookup table.
    VKTDocument *document(const QByteArray &bytes, const QString &type,
                          const QString &rendererType = VKTRendererTypeText, quint64 number = 0)
    {
        auto *document = VKTDocument::insertInManagedObjectContext(stores.project());
        m_documents = number ? number : m_documents + 1;
        document->setNumberValue(m_documents);
        document->setName(QStringLiteral("Interview %1").arg(m_documents));
        document->setRendererType(rendererType);
        document->setProject(project);
        auto *medium = VKTMedium::insertInManagedObjectContext(stores.project());
        medium->setName(document->name());
        medium->setContentHandle(handleFor(bytes, type));
        document->setMedium(medium);
        auto *layer = VKTLayer::insertInManagedObjectContext(stores.project());
        layer->setDocument(document);
        stores.project()->processPendingChanges();
        return document;
    }
    // A QHTML1 text document.
    VKTDocument *QHTML1Document(const QString &html, quint64 number = 0)
    {
        return document(html.toUtf8(), QStringLiteral("public.html"), VKTRendererTypeText, number);
    }
    void addMetadatum(VKTDocument *document, const QString &name, const QByteArray &data)
    {
        auto *metadatum = VKTMediumMetadatum::insertInManagedObjectContext(stores.project());
        metadatum->setName(name);
        metadatum->setMedium(document->medium());
        metadatum->setContentHandle(handleFor(data, QStringLiteral("public.data")));
        stores.project()->processPendingChanges();
    }
    VKTQuotation *QHTML1Quotation(VKTDocument *document, quint64 location, quint64 length)
    {
        return quotation(document, VKTQHTML1TextLocator(VKTNaturalRange { location, length }));
    }
    VKTMemo *memo(const QString &name, VKTContentHandle *handle, const QString &plainText = {})
    {
        auto *memo = VKTMemo::insertInManagedObjectContext(stores.project());
        memo->setName(name);
        memo->setProject(project);
        memo->setPlainText(plainText);
        if (handle)
            memo->setContentHandle(handle);
        stores.project()->processPendingChanges();
        return memo;
    }
    VKTComment *comment(VKTDocument *onDocument, VKTContentHandle *handle,
                        const QString &plainText = {})
    {
        auto *comment = VKTComment::insertInManagedObjectContext(stores.project());
        comment->setDocument(onDocument);
        comment->setPlainText(plainText);
        if (handle)
            comment->setContentHandle(handle);
        stores.project()->processPendingChanges();
        return comment;
    }
    static QString contentType(VKTContentHandle *handle)
    {
        return handle && handle->mainContent() ? handle->mainContent()->type() : QString();
    }
};

} // namespace MigrationTest
