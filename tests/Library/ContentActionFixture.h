/*
 * Gives library action tests a project with a current user in a fresh pair of stores, and builds
 * the documents, quotations and text positions they need. Project objects are inserted into the
 * project context while content handles go into the library context, and a medium refers from one
 * to the other. A test usually makes a document with textDocument(), places quotations in its
 * first layer and then runs an action through perform(). The objects belong to the stores, so the
 * raw pointers handed out are good only while the fixture lives.
 */
#pragma once

// A project store and its library store with a project, its current user and text documents
// whose medium holds the HTML and its lookup table, as the editor stores them; actions performed
// through an action context on those contexts, under a progress monitor that may be cancelled.

#include "../ModelKit/ModelStores.h"
#include "ActionPerforming.h"
#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTLookupTablePageData.h"
#include "Positions/VKTTextLocator.h"

#include "TestSupport/TavrelTest.h"

#include <QFile>

namespace LibraryTest {

class ContentActionFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        project = VKTProject::insertInManagedObjectContext(stores.project());
        project->setName(QStringLiteral("Project"));
        user = VKTUser::insertInManagedObjectContext(stores.project());
        user->setName(QStringLiteral("Editor"));
        // Tests compare this user with the modifyingUser() of what an action changed, so it is set
        // before any action can run.
        project->setCurrentUser(user);
        stores.project()->processPendingChanges();
    }

    VKTActionResultPtr perform(const VKTActionPtr &action, VKTActionContext &context,
                               bool cancelled = false)
    {
        return LibraryTest::performAction(stores, action, context, cancelled);
    }
    // For tests that do not look at the context afterwards; it is gone when the result is
    // returned. The overload above keeps the caller's context.
    VKTActionResultPtr perform(const VKTActionPtr &action, bool cancelled = false)
    {
        VKTActionContext context;
        return perform(action, context, cancelled);
    }

    // The HTML lookup table of \a html (QHTML2 markup with element IDs).
    static std::shared_ptr<VKTHTMLLookupTable> tableFor(const QString &html)
    {
        const auto dom = Platform::DOM::HTMLParser::parseDocument(html);
        return VKTHTMLLookupTable::tableWithLUTData(
            VKTLookupTablePageData::pageDataForDocument(*dom));
    }
    static QByteArray archived(const Platform::CodingPtr &object)
    {
        return Platform::KeyedArchiver::archivedDataWithRootObject(QVariant::fromValue(object),
                                                                   false);
    }
    VKTContentHandle *handleFor(const QByteArray &bytes, const QString &type)
    {
        // The handle is made in the library context, unlike the medium or metadatum that will
        // refer to it.
        return VKTContentHandle::contentHandleWithData(bytes, QString(), type, stores.library());
    }
    // A text document whose medium holds \a html and its lookup table, with one layer.
    VKTDocument *textDocument(const QString &html)
    {
        auto *document = VKTDocument::insertInManagedObjectContext(stores.project());
        // Counted up before use, so the first document has number 1 and is called "Interview 1".
        document->setNumberValue(++m_documents);
        document->setName(QStringLiteral("Interview %1").arg(m_documents));
        document->setRendererType(VKTRendererTypeText);
        document->setProject(project);
        auto *medium = VKTMedium::insertInManagedObjectContext(stores.project());
        medium->setName(document->name());
        medium->setContentHandle(handleFor(html.toUtf8(), QStringLiteral("com.tavrel.qhtml2")));
        document->setMedium(medium);
        auto *metadatum = VKTMediumMetadatum::insertInManagedObjectContext(stores.project());
        metadatum->setName(VKTMediumMetadatumNameTextLookupTable);
        metadatum->setMedium(medium);
        // The table is made from the same markup that was stored as the medium's content. If the
        // two differed, positions looked up in the table would not fit the text.
        metadatum->setContentHandle(
            handleFor(archived(tableFor(html)), QStringLiteral("public.data")));
        // quotation() takes the first layer of its document, so a document made here needs one.
        auto *layer = VKTLayer::insertInManagedObjectContext(stores.project());
        layer->setDocument(document);
        stores.project()->processPendingChanges();
        return document;
    }
    // A quotation of \a document's layer at \a locator.
    VKTQuotation *quotation(VKTDocument *document, const VKTLocator &locator)
    {
        auto *quotation = VKTQuotation::insertInManagedObjectContext(stores.project());
        // The document must have a layer already; first() on an empty list is not allowed.
        quotation->setLayer(document->layers().first());
        quotation->setNumberValue(++m_quotations);
        quotation->setLocatorObject(&locator);
        stores.project()->processPendingChanges();
        return quotation;
    }
    static std::shared_ptr<VKTTextLocator> textLocator(const VKTHTMLLookupTable &table,
                                                       quint64 location, quint64 length)
    {
        // Location and length count in the natural text the table describes, not in the HTML
        // source with its tags.
        return VKTTextLocatorHTMLLookupTable::locatorWithNaturalRange(
            VKTNaturalRangeMake(location, length), table);
    }
    static QByteArray fileBytes(VKTContentHandle *handle)
    {
        QFile file(handle->mainContent()->currentURL().toLocalFile());
        // A file that cannot be opened gives the same empty array as an empty file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Owns the contexts, and with them the objects that project and user point to.
    ModelKitTest::ModelStores stores;
    VKTProject *project = nullptr;
    VKTUser *user = nullptr;
    // The number of the document made last.
    quint64 m_documents = 0;

private:
    quint64 m_quotations = 0;
};

} // namespace LibraryTest
