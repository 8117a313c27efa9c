// A list of quotations sorted by the names they show: a quotation with neither name, text nor
// position shows its document's number, so renumbering the document moves it, whether the list
// follows the change in place or is turned round afterwards.
#include "TestSupport/TavrelTest.h"

#include "../ModelKit/ModelStores.h"
#include "Interface/VKTFetchedResultsController.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/SortDescriptor.h"

using namespace Qt::StringLiterals;

namespace {

QList<Platform::SortDescriptor> byDisplayName(bool ascending)
{
    return { Platform::SortDescriptor(
        u"displayName"_s, ascending,
        Platform::ValueComparison::SortComparison::NumericCaseDiacriticInsensitive) };
}

QStringList namesOf(const QList<Platform::ManagedObject *> &objects)
{
    QStringList names;
    for (Platform::ManagedObject *object : objects)
        names.append(static_cast<VKTQuotation *>(object)->displayName());
    return names;
}

} // namespace

TEST(QuotationListOrder, FollowsARenumberedDocument)
{
    ModelKitTest::ModelStores stores;
    VKTManagedObjectContext *context = stores.project();
    QList<VKTDocument *> documents;
    for (quint64 documentNumber : { 1, 2 }) {
        auto *document = VKTDocument::insertInManagedObjectContext(context);
        document->setNumberValue(documentNumber);
        auto *layer = VKTLayer::insertInManagedObjectContext(context);
        layer->setDocument(document);
        for (quint64 number : { 1, 2 }) {
            auto *quotation = VKTQuotation::insertInManagedObjectContext(context);
            quotation->setLayer(layer);
            quotation->setNumberValue(number);
        }
        documents.append(document);
    }
    context->processPendingChanges();

    VKTFetchedResultsController controller(
        Platform::FetchRequest(u"Quotation"_s, {}, { Platform::SortDescriptor(u"number"_s) }),
        context->shared_from_this());
    controller.setSortDescriptors(byDisplayName(true));
    Platform::Error error;
    ASSERT_TRUE(controller.performFetchWithError(&error))
        << error.localizedDescription().toStdString();
    EXPECT_EQ(namesOf(controller.fetchedObjects()),
              (QStringList { u"Quotation 1:1"_s, u"Quotation 1:2"_s, u"Quotation 2:1"_s,
                             u"Quotation 2:2"_s }));

    // In place: the list follows the change as soon as it is processed.
    documents[0]->setNumberValue(3);
    context->processPendingChanges();
    EXPECT_EQ(namesOf(controller.fetchedObjects()),
              (QStringList { u"Quotation 2:1"_s, u"Quotation 2:2"_s, u"Quotation 3:1"_s,
                             u"Quotation 3:2"_s }));

    // Turned round afterwards.
    controller.setSortDescriptors(byDisplayName(false));
    EXPECT_EQ(namesOf(controller.fetchedObjects()),
              (QStringList { u"Quotation 3:2"_s, u"Quotation 3:1"_s, u"Quotation 2:2"_s,
                             u"Quotation 2:1"_s }));

    // Renumbered again, then turned round while the list already holds the change.
    documents[1]->setNumberValue(4);
    context->processPendingChanges();
    controller.setSortDescriptors(byDisplayName(true));
    EXPECT_EQ(namesOf(controller.fetchedObjects()),
              (QStringList { u"Quotation 3:1"_s, u"Quotation 3:2"_s, u"Quotation 4:1"_s,
                             u"Quotation 4:2"_s }));
}
