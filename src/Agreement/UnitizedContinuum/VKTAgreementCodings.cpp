/*
 * Collects the codings of the requested coders and codes in batches, then answers lookups by
 * document and coder from memory. gather() works from the links outward: links are grouped by
 * their quotation, quotations lead to layers and layers to documents, and whatever does not reach
 * a requested document drops out. Locators are decoded last, so this work is spent on the
 * quotations that remain. The lookups filter the stored lists by domain, and
 * setCodingsOfDocument() can swap one document's lists while keeping the total count in step.
 */
#include "Agreement/UnitizedContinuum/VKTAgreementCodings.h"

#include "Agreement/AgreementLogging.h"
#include "Agreement/DocumentUnit/VKTDocumentUnit.h"
#include "ModelKit/Model/VKTLayer.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/Predicate.h"
#include "Positions/VKTLocator.h"
#include "Positions/VKTPDFLookupTable.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Presentation/VKTDocument+VKTLookupTables.h"

#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A link of a quotation: kept (a coder and a code of the gather) or only to be warned about.
struct QuotationLink
{
    Platform::ObjectID linkID;
    // Null when the link has no code; userID is likewise null without a coder. lacksCodeOrCoder is
    // then set, and the link gets a warning instead of a coding.
    Platform::ObjectID tagID;
    Platform::ObjectID userID;
    bool lacksCodeOrCoder = false;
};

// Filled in stages: the link fetch creates the entry and its links, the quotation fetch adds
// quotationID, layerID and locator, and the layer lookup adds documentID. A quotationID that is
// still null after the second stage marks a quotation that was not found or has no layer.
struct GatheredQuotation
{
    Platform::ObjectID quotationID;
    Platform::ObjectID layerID;
    Platform::ObjectID documentID;
    QByteArray locator;
    std::vector<QuotationLink> links;
};

// At most this many object IDs go into one membership test of a query.
constexpr qsizetype ChunkSize = 500;

// Takes a list or a set. A QSet iterates in no fixed order, so sorting is what makes the chunks
// cut from the result the same for the same IDs.
template<class IDs> QList<Platform::ObjectID> sortedIDs(const IDs &ids)
{
    QList<Platform::ObjectID> sorted;
    sorted.reserve(ids.size());
    for (const auto &id : ids)
        sorted.append(id);
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

void logReadFailure(const QString &entity, const Platform::Error &error)
{
    TAVREL_LOG(lcAgreement, Warning).noquote()
        << QStringLiteral("Unable to read the %1 rows for agreement: %2")
               .arg(entity, error.localizedDescription());
}

} // namespace

// An empty result and nullopt mean different things: empty says there was nothing to gather,
// nullopt says a fetch failed and nothing partial is handed out.
std::optional<VKTAgreementCodings>
VKTAgreementCodings::gather(Platform::ManagedObjectContext &context,
                            const QList<VKTDocument *> &documents, const QList<VKTUserID> &userIDs,
                            const QSet<VKTTagID> &tagIDs)
{
    VKTAgreementCodings result;
    if (documents.isEmpty() || userIDs.isEmpty())
        return result;
    // Null documents are left out here. The keys later decide which layers count, and the values
    // supply the document whose PDF table is needed.
    QHash<Platform::ObjectID, VKTDocument *> documentsByID;
    for (VKTDocument *document : documents)
        if (document)
            documentsByID.insert(document->objectID(), document);

    // The links of the coders and codes, and those without code or coder, as loaded objects:
    // the store narrows them, so the reads follow the run's codings, not the project's.
    Platform::Error error;
    // Keyed by the quotation a link points to, so links from different queries gather under one
    // entry.
    QHash<Platform::ObjectID, GatheredQuotation> quotations;
    // Runs one link query and files its rows; false means the fetch failed and error says why. The
    // queries must not overlap, since a link returned twice would be counted twice. They do not:
    // the first wants a missing code or coder, the others want both present, and the tag chunks
    // share no tag.
    const auto addLinks = [&](const Platform::Predicate &predicate) {
        Platform::FetchRequest request(VKTTagQuotationLink::entityName(), predicate);
        request.returnsObjectsAsFaults = false;
        const std::optional<QList<Platform::ManagedObject *>> links
            = context.fetch(request, &error);
        if (!links)
            return false;
        for (Platform::ManagedObject *object : *links) {
            const auto *link = dynamic_cast<const VKTTagQuotationLink *>(object);
            const Platform::ManagedObject *target = link ? link->target() : nullptr;
            if (!target)
                continue; // not reached from any quotation
            const Platform::ManagedObject *tag = link->source();
            const Platform::ManagedObject *user = link->creatingUser();
            quotations[target->objectID()].links.push_back(
                { link->objectID(), tag ? tag->objectID() : Platform::ObjectID(),
                  user ? user->objectID() : Platform::ObjectID(), !tag || !user });
        }
        return true;
    };
    const QList<Platform::ObjectID> users = sortedIDs(userIDs);
    const QList<Platform::ObjectID> tags = sortedIDs(tagIDs);
    // Runs even when tagIDs is empty. The loop below then makes no query, and the links found here
    // can lead to warnings but not to codings.
    bool read = addLinks(*Platform::Predicate::parse(u"source == nil OR creatingUser == nil"_s));
    // With 1200 tags this makes three queries, of 500, 500 and 200 tags. The test of read stops
    // the loop at the first failure, so error still describes that failure when it is logged.
    for (qsizetype at = 0; read && at < tags.size(); at += ChunkSize)
        read = addLinks(*Platform::Predicate::parse(
            u"creatingUser IN %@ AND source IN %@"_s,
            { QVariant::fromValue(users), QVariant::fromValue(tags.mid(at, ChunkSize)) }));
    if (!read) {
        logReadFailure(VKTTagQuotationLink::entityName(), error);
        return std::nullopt;
    }
    if (quotations.isEmpty())
        return result;

    // Their quotations' locators and layers, loaded together, and the layers' documents.
    QList<Platform::ObjectID> wanted = quotations.keys();
    std::sort(wanted.begin(), wanted.end());
    QHash<Platform::ObjectID, Platform::ObjectID> layerOfQuotation;
    for (qsizetype at = 0; at < wanted.size(); at += ChunkSize) {
        Platform::FetchRequest request(
            VKTQuotation::entityName(),
            *Platform::Predicate::parse(u"self IN %@"_s,
                                        { QVariant::fromValue(wanted.mid(at, ChunkSize)) }));
        request.returnsObjectsAsFaults = false;
        const std::optional<QList<Platform::ManagedObject *>> rows = context.fetch(request, &error);
        if (!rows) {
            logReadFailure(VKTQuotation::entityName(), error);
            return std::nullopt;
        }
        for (Platform::ManagedObject *object : *rows)
            if (const auto *quotation = dynamic_cast<const VKTQuotation *>(object)) {
                const Platform::ManagedObject *layer = quotation->layer();
                // Without a layer there is no way to a document. Skipping leaves quotationID null,
                // and the entry is dropped when the located quotations are collected.
                if (!layer)
                    continue;
                // The entry exists already because the wanted IDs are the keys of this hash, so
                // the subscript adds nothing.
                GatheredQuotation &gathered = quotations[quotation->objectID()];
                gathered.quotationID = quotation->objectID();
                gathered.layerID = layer->objectID();
                gathered.locator = quotation->locator();
            }
    }
    const std::optional<Platform::StoreIDRows> layers
        = context.fetchToOneIDsIncludingPendingChanges(
            VKTLayer::entityName(), { VKTLayerRelationships::document() }, &error);
    if (!layers) {
        logReadFailure(VKTLayer::entityName(), error);
        return std::nullopt;
    }
    // Holds just the layers of requested documents, so finding a layer here is also the test that
    // its quotation belongs to the gather.
    QHash<Platform::ObjectID, Platform::ObjectID> documentOfLayer;
    for (qsizetype row = 0; row < layers->size(); ++row)
        if (documentsByID.contains(layers->toOne(row, 0)))
            documentOfLayer.insert(layers->objectIDs[size_t(row)], layers->toOne(row, 0));

    std::vector<GatheredQuotation> located;
    located.reserve(size_t(quotations.size()));
    // Entries are moved out of the hash, so quotations must not be read after this loop.
    for (GatheredQuotation &quotation : quotations) {
        const auto document = documentOfLayer.constFind(quotation.layerID);
        if (quotation.quotationID.isNull() || document == documentOfLayer.cend())
            continue; // deleted, or in no document of the gather
        quotation.documentID = *document;
        located.push_back(std::move(quotation));
    }
    // The order of the object walk: layers, then quotations, then links, each by object ID.
    std::sort(located.begin(), located.end(),
              [](const GatheredQuotation &a, const GatheredQuotation &b) {
                  // The hash yields its entries in no fixed order, so without this sort the order
                  // of codings and warnings could change from run to run. Quotation IDs are unique
                  // here, so there are no ties to settle.
                  if (a.layerID != b.layerID)
                      return a.layerID < b.layerID;
                  return a.quotationID < b.quotationID;
              });

    // One lookup per document, with a null answer remembered too, so a document without a table is
    // not asked again for its next quotation. The shared pointers kept here also keep the raw
    // pdfTable below valid.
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
        // A quotation without a place on the document's axis is left out with all its links, and
        // this includes a PDF quotation whose table is null. Links without code or coder get no
        // warning in that case.
        if (VKTDocumentRangeEqualsNone(range))
            continue;
        std::sort(
            quotation.links.begin(), quotation.links.end(),
            [](const QuotationLink &a, const QuotationLink &b) { return a.linkID < b.linkID; });
        // This creates the document's entry even if all links are then skipped. codings() answers
        // an empty list either way.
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

// Looks up with constFind, so asking for an unknown document or coder adds no entry. The filter
// keeps the stored order.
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
    codings.reserve(user->size());
    for (const VKTAgreementCoding &coding : *user)
        if (domain.containsTagID(coding.tagID))
            codings.append(coding);
    return codings;
}

void VKTAgreementCodings::setCodingsOfDocument(const VKTDocumentID &documentID,
                                               QHash<VKTUserID, QList<VKTAgreementCoding>> byUser)
{
    // The old lists are subtracted before they are replaced. With 10 links in total, lists of 3
    // and 2 for this document and a new list of 4, m_size goes from 10 to 5 and then to 9.
    for (const QList<VKTAgreementCoding> &codings : m_codings.value(documentID))
        m_size -= codings.size();
    for (const QList<VKTAgreementCoding> &codings : std::as_const(byUser))
        m_size += codings.size();
    // Both counts must be done by now, because byUser is moved into the hash.
    if (byUser.isEmpty())
        m_codings.remove(documentID);
    else
        m_codings.insert(documentID, std::move(byUser));
}

// The result is read by position: byUser[u][d] belongs to userIDs[u] and documentIDs[d]. A pair
// without codings still gets an empty list, so later entries do not shift.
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
