#pragma once

// A project store and its library store with a project and its user, and the items of a library
// written before QHTML2: text documents, memos and comments whose contents are QHTML1 files
// ("public.html"), quotations and transcript entries with QHTML1 text locators. Actions are
// performed through an action context on those contexts, under a progress monitor.

#include "../Library/ActionPerforming.h"
#include "../ModelKit/ModelStores.h"
#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Positions/VKTQHTML1TextLocator.h"

#include "TestSupport/TavrelTest.h"

#include <QFile>

namespace MigrationTest {

class TextMigrationFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        project = VKTProject::insertInManagedObjectContext(stores.project());
        project->setName(QStringLiteral("Project"));
        user = VKTUser::insertInManagedObjectContext(stores.project());
        user->setName(QStringLiteral("Editor"));
        project->setCurrentUser(user);
        stores.project()->processPendingChanges();
    }

    VKTActionResultPtr perform(const VKTActionPtr &action, VKTActionContext &context,
                               bool cancelled = false)
    {
        return LibraryTest::performAction(stores, action, context, cancelled);
    }
    VKTActionResultPtr perform(const VKTActionPtr &action, bool cancelled = false)
    {
        VKTActionContext context;
        return perform(action, context, cancelled);
    }

    VKTContentHandle *handleFor(const QByteArray &bytes, const QString &type)
    {
        return VKTContentHandle::contentHandleWithData(bytes, QString(), type, stores.library());
    }
    static QByteArray archived(const Platform::CodingPtr &object)
    {
        return Platform::KeyedArchiver::archivedDataWithRootObject(QVariant::fromValue(object),
                                                                   false);
    }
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
    VKTQuotation *quotation(VKTDocument *document, const VKTLocator &locator)
    {
        auto *quotation = VKTQuotation::insertInManagedObjectContext(stores.project());
        quotation->setLayer(document->layers().first());
        quotation->setNumberValue(++m_quotations);
        quotation->setLocatorObject(&locator);
        stores.project()->processPendingChanges();
        return quotation;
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
    static QByteArray fileBytes(VKTContentHandle *handle)
    {
        QFile file(handle->mainContent()->currentURL().toLocalFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QString contentType(VKTContentHandle *handle)
    {
        return handle && handle->mainContent() ? handle->mainContent()->type() : QString();
    }

    ModelKitTest::ModelStores stores;
    VKTProject *project = nullptr;
    VKTUser *user = nullptr;

private:
    quint64 m_documents = 0;
    quint64 m_quotations = 0;
};

} // namespace MigrationTest
