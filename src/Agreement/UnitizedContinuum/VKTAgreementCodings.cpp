#include "Agreement/UnitizedContinuum/VKTAgreementCodings.h"

#include "Agreement/AgreementLogging.h"
#include "Agreement/DocumentUnit/VKTDocumentUnit.h"
#include "ModelKit/Model/VKTLayer.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Positions/VKTLocator.h"
#include "Positions/VKTPDFLookupTable.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Presentation/VKTDocument+VKTLookupTables.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// A link of a quotation: kept (a coder and a code of the gather) or only to be warned about.
struct QuotationLink
{
    Platform::ObjectID linkID;
    Platform::ObjectID tagID;
    Platform::ObjectID userID;
    bool lacksCodeOrCoder = false;
};

struct GatheredQuotation
{
    Platform::ObjectID quotationID;
    Platform::ObjectID layerID;
    Platform::ObjectID documentID;
    QByteArray locator;
    std::vector<QuotationLink> links;
};

void logReadFailure(const QString &entity, const Platform::Error &error)
{
    TAVREL_LOG(lcAgreement, Warning).noquote()
        << QStringLiteral("Unable to read the %1 rows for agreement: %2")
               .arg(entity, error.localizedDescription());
}

} // namespace

std::optional<VKTAgreementCodings>
VKTAgreementCodings::gather(Platform::ManagedObjectContext &context,
                            const QList<VKTDocument *> &documents, const QList<VKTUserID> &userIDs,
                            const QSet<VKTTagID> &tagIDs)
{
    VKTAgreementCodings result;
    if (documents.isEmpty() || userIDs.isEmpty())
        return result;
    QHash<Platform::ObjectID, VKTDocument *> documentsByID;
    for (VKTDocument *document : documents)
        if (document)
            documentsByID.insert(document->objectID(), document);
    const QSet<VKTUserID> users(userIDs.cbegin(), userIDs.cend());

    // The links as IDs only: every link of the project, its code, quotation and coder.
    Platform::Error error;
    const std::optional<Platform::StoreIDRows> links = context.fetchToOneIDsIncludingPendingChanges(
        VKTTagQuotationLink::entityName(),
        { VKTTagQuotationLinkRelationships::source(), VKTTagQuotationLinkRelationships::target(),
          VKTTagQuotationLinkRelationships::creatingUser() },
        &error);
    if (!links) {
        logReadFailure(VKTTagQuotationLink::entityName(), error);
        return std::nullopt;
    }
    QHash<Platform::ObjectID, GatheredQuotation> quotations;
    for (qsizetype row = 0; row < links->size(); ++row) {
        const Platform::ObjectID &quotation = links->toOne(row, 1);
        if (quotation.isNull())
            continue; // not reached from any quotation
        const Platform::ObjectID &tag = links->toOne(row, 0);
        const Platform::ObjectID &user = links->toOne(row, 2);
        const bool lacks = tag.isNull() || user.isNull();
        if (!lacks && (!users.contains(VKTUserID(user)) || !tagIDs.contains(VKTTagID(tag))))
            continue;
        quotations[quotation].links.push_back({ links->objectIDs[size_t(row)], tag, user, lacks });
    }
    if (quotations.isEmpty())
        return result;

    // The quotations' layers and locators, and the layers' documents: each table read once.
    Platform::FetchRequest request(VKTQuotation::entityName());
    request.propertiesToFetch
        = { VKTQuotationAttributes::locator(), VKTQuotationRelationships::layer() };
    const std::optional<QList<Platform::StoreRow>> rows
        = context.fetchDictionariesIncludingPendingChanges(request, &error);
    if (!rows) {
        logReadFailure(VKTQuotation::entityName(), error);
        return std::nullopt;
    }
    const std::optional<Platform::StoreIDRows> layers
        = context.fetchToOneIDsIncludingPendingChanges(
            VKTLayer::entityName(), { VKTLayerRelationships::document() }, &error);
    if (!layers) {
        logReadFailure(VKTLayer::entityName(), error);
        return std::nullopt;
    }
    QHash<Platform::ObjectID, Platform::ObjectID> documentOfLayer;
    documentOfLayer.reserve(layers->size());
    for (qsizetype row = 0; row < layers->size(); ++row)
        if (documentsByID.contains(layers->toOne(row, 0)))
            documentOfLayer.insert(layers->objectIDs[size_t(row)], layers->toOne(row, 0));

    std::vector<GatheredQuotation> located;
    located.reserve(size_t(quotations.size()));
    for (const Platform::StoreRow &row : *rows) {
        const auto found = quotations.find(row.objectID);
        if (found == quotations.end())
            continue;
        const Platform::ObjectID layer
            = row.values.value(VKTQuotationRelationships::layer()).value<Platform::ObjectID>();
        const auto document = documentOfLayer.constFind(layer);
        if (document == documentOfLayer.cend())
            continue; // in no document of the gather
        GatheredQuotation &quotation = *found;
        quotation.quotationID = row.objectID;
        quotation.layerID = layer;
        quotation.documentID = *document;
        quotation.locator = row.values.value(VKTQuotationAttributes::locator()).toByteArray();
        located.push_back(std::move(quotation));
    }
    // The order of the object walk: layers, then quotations, then links, each by object ID.
    std::sort(located.begin(), located.end(),
              [](const GatheredQuotation &a, const GatheredQuotation &b) {
                  if (a.layerID != b.layerID)
                      return a.layerID < b.layerID;
                  return a.quotationID < b.quotationID;
              });

    QHash<Platform::ObjectID, std::shared_ptr<const VKTPDFLookupTable>> pdfTables;
    for (GatheredQuotation &quotation : located) {
        if (quotation.locator.isEmpty())
            continue;
        const VKTLocatorPtr locator = VKTQuotation::locatorFromRecord(quotation.locator);
        if (!locator || !locator->isSuitableForAgreement())
            continue;
        const VKTPDFLookupTable *pdfTable = nullptr;
        if (dynamic_cast<const VKTPDFTextLocator *>(locator.get())) {
            auto table = pdfTables.constFind(quotation.documentID);
            if (table == pdfTables.cend())
                table = pdfTables.insert(
                    quotation.documentID,
                    VKTDocumentView::pdfLookupTable(documentsByID.value(quotation.documentID)));
            pdfTable = table->get();
        }
        const VKTDocumentRange range
            = VKTDocumentUnit::rangeInDocumentUnitsForLocator(locator.get(), pdfTable);
        if (VKTDocumentRangeEqualsNone(range))
            continue;
        std::sort(
            quotation.links.begin(), quotation.links.end(),
            [](const QuotationLink &a, const QuotationLink &b) { return a.linkID < b.linkID; });
        auto &byUser = result.m_codings[VKTDocumentID(quotation.documentID)];
        for (const QuotationLink &link : quotation.links) {
            if (link.lacksCodeOrCoder) {
                TAVREL_LOG(lcAgreement, Warning).noquote()
                    << QStringLiteral("Skipping coding %1 without code or coder")
                           .arg(link.linkID.uriRepresentation().toString());
                continue;
            }
            byUser[VKTUserID(link.userID)].append({ VKTTagQuotationLinkID(link.linkID),
                                                    VKTTagID(link.tagID),
                                                    VKTQuotationID(quotation.quotationID), range });
            ++result.m_size;
        }
    }
    return result;
}

QList<VKTAgreementCoding> VKTAgreementCodings::codings(const VKTDocumentID &documentID,
                                                       const VKTUserID &userID,
                                                       const VKTSemanticDomain &domain) const
{
    QList<VKTAgreementCoding> codings;
    const auto document = m_codings.constFind(documentID);
    if (document == m_codings.cend())
        return codings;
    const auto user = document->constFind(userID);
    if (user == document->cend())
        return codings;
    for (const VKTAgreementCoding &coding : *user)
        if (domain.containsTagID(coding.tagID))
            codings.append(coding);
    return codings;
}

QList<QList<QList<VKTAgreementCoding>>>
VKTAgreementCodings::codingsByUserByDocument(const QList<VKTUserID> &userIDs,
                                             const QList<VKTDocumentID> &documentIDs,
                                             const VKTSemanticDomain &domain) const
{
    QList<QList<QList<VKTAgreementCoding>>> byUser;
    byUser.reserve(userIDs.size());
    for (const VKTUserID &userID : userIDs) {
        QList<QList<VKTAgreementCoding>> byDocument;
        byDocument.reserve(documentIDs.size());
        for (const VKTDocumentID &documentID : documentIDs)
            byDocument.append(codings(documentID, userID, domain));
        byUser.append(std::move(byDocument));
    }
    return byUser;
}
