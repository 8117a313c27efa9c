/*
 * Joins four fetches of stored rows in memory and derives from them, per code, the ordered pairs
 * of its quotations that co-occur. Links give the quotations of each code; quotation, layer and
 * document rows together give each quotation its sort position. The quotations of a code are
 * sorted first and paired afterwards, which is what fixes the order inside a pair. The constructor
 * does all of this work, and the lookup by code only reads the finished hash.
 * redundantCodingsMap() shares one map per context through the transient cache, while calling the
 * constructor directly builds another.
 */
#include "ModelKit/Validation/VKTRedundantCodingsMap.h"

#include "ModelKit/Model/Generated/_VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/ModelLogging.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/Validation/VKTQuotationQuotationRelationMap.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// In a link row "source" is the code and "target" the quotation; swapping them would group codes
// under quotations. The number key is read from both quotation and document rows.
const QString codingCodeKey = u"source"_s;
const QString codingQuotationKey = u"target"_s;
const QString codingNumberKey = u"number"_s;
const QString codingLayerKey = u"layer"_s;
const QString codingDocumentKey = u"document"_s;

// A coded quotation with what orders it: its document's number, then its own. Quotations
// without a document or number come last; equal numbers keep the order of their IDs.
struct CodedQuotation
{
    Platform::ObjectID id;
    std::optional<quint64> documentNumber;
    std::optional<quint64> number;

    // Compares by document number, then quotation number, then ID. Quotation 5 of document 1 comes
    // before quotation 1 of document 2, since the quotation number only counts within equal
    // document numbers.
    bool operator<(const CodedQuotation &other) const
    {
        // The leading flag is true for a missing value, and false sorts before true: number 900
        // gives (false, 900), a missing one (true, 0), so the missing one comes last. Number 0
        // gives (false, 0) and still sorts first.
        const auto key = [](const std::optional<quint64> &value) {
            return std::pair(!value.has_value(), value.value_or(0));
        };
        if (key(documentNumber) != key(other.documentNumber))
            return key(documentNumber) < key(other.documentNumber);
        if (key(number) != key(other.number))
            return key(number) < key(other.number);
        // std::sort is not stable, so without this last step quotations with equal numbers could
        // change places between builds. The URIs are compared as text: with the same beginning,
        // one ending in 10 comes before one ending in 9.
        return id.uriRepresentation().toString() < other.id.uriRepresentation().toString();
    }
};

// Reads a number column. Null, unconvertible and negative values all come back as missing, so such
// a row sorts last instead of wrapping to a huge unsigned number; 0 is a valid number.
std::optional<quint64> codingNumberOf(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    if (!ok || number < 0)
        return std::nullopt;
    return quint64(number);
}

} // namespace

VKTRedundantCoding::VKTRedundantCoding(const Platform::ObjectID &quotationID1,
                                       const Platform::ObjectID &quotationID2)
    : m_quotationID1(quotationID1)
    , m_quotationID2(quotationID2)
{
    TAVREL_PARAMETER_ASSERT(!quotationID1.isNull());
    TAVREL_PARAMETER_ASSERT(!quotationID2.isNull());
}

QString VKTRedundantCoding::description() const
{
    // Both texts go into one arg() call, which fills the placeholders in a single pass. With two
    // chained calls, a percent sequence inside the first URI could be taken for a placeholder by
    // the second.
    return u"(%1 <-> %2)"_s.arg(m_quotationID1.uriRepresentation().toString(),
                                m_quotationID2.uriRepresentation().toString());
}

VKTRedundantCodingsMap::VKTRedundantCodingsMap(Platform::ManagedObjectContext *context)
{
    TAVREL_PARAMETER_ASSERT(context);
    // Plain columns only, each table read once: a key path through the quotation would read
    // every coded quotation's whole row on its own.
    const auto fetch
        = [context](const QString &entityName,
                    const QStringList &properties) -> std::optional<QList<Platform::StoreRow>> {
        Platform::FetchRequest request(entityName);
        // Keeps these rows on the same stored state as the co-occurrence map used below. With
        // pending changes included, a new or moved quotation would be looked up in a map that
        // lacks it or has it in its old place.
        request.includesPendingChanges = false;
        request.propertiesToFetch = properties;
        Platform::Error error;
        std::optional<QList<Platform::StoreRow>> rows = context->fetchDictionaries(request, &error);
        if (!rows)
            TAVREL_LOG(lcModel, Warning).noquote()
                << (u"Unable to fetch codings: %1"_s.arg(error.localizedDescription()));
        return rows;
    };
    const std::optional<QList<Platform::StoreRow>> rows
        = fetch(_VKTTagQuotationLink::entityName(), { codingCodeKey, codingQuotationKey });
    if (!rows)
        return;
    const std::optional<QList<Platform::StoreRow>> quotationRows = fetch(
        VKTEntityNameFromEntityType(VKTEntityTypeQuotation), { codingNumberKey, codingLayerKey });
    const std::optional<QList<Platform::StoreRow>> layerRows
        = fetch(VKTEntityNameFromEntityType(VKTEntityTypeLayer), { codingDocumentKey });
    const std::optional<QList<Platform::StoreRow>> documentRows
        = fetch(VKTEntityNameFromEntityType(VKTEntityTypeDocument), { codingNumberKey });
    // Checked only after all three fetches have run, so each one that fails has logged its own
    // line. Returning here also spares building the co-occurrence map.
    if (!quotationRows || !layerRows || !documentRows)
        return;
    QHash<Platform::ObjectID, std::optional<quint64>> documentNumbers;
    documentNumbers.reserve(documentRows->size());
    for (const Platform::StoreRow &row : *documentRows)
        documentNumbers.insert(row.objectID, codingNumberOf(row.values.value(codingNumberKey)));
    // Resolves layer to document number once per layer, so that the quotations need a single
    // lookup each. A layer whose document is not found gets an empty number, as value() answers a
    // default for an unknown key.
    QHash<Platform::ObjectID, std::optional<quint64>> layerDocumentNumbers;
    layerDocumentNumbers.reserve(layerRows->size());
    for (const Platform::StoreRow &row : *layerRows)
        layerDocumentNumbers.insert(
            row.objectID,
            documentNumbers.value(row.values.value(codingDocumentKey).value<Platform::ObjectID>()));
    // Each quotation's document number, then its own.
    QHash<Platform::ObjectID, std::pair<std::optional<quint64>, std::optional<quint64>>> numbers;
    numbers.reserve(quotationRows->size());
    for (const Platform::StoreRow &row : *quotationRows)
        numbers.insert(row.objectID,
                       { layerDocumentNumbers.value(
                             row.values.value(codingLayerKey).value<Platform::ObjectID>()),
                         codingNumberOf(row.values.value(codingNumberKey)) });

    QHash<Platform::ObjectID, QList<CodedQuotation>> quotationsByCode;
    QHash<Platform::ObjectID, QSet<Platform::ObjectID>> seen;
    for (const Platform::StoreRow &row : *rows) {
        const auto code = row.values.value(codingCodeKey).value<Platform::ObjectID>();
        const auto quotation = row.values.value(codingQuotationKey).value<Platform::ObjectID>();
        // A coding missing an end codes nothing; it must not become a null key.
        if (code.isNull() || quotation.isNull())
            continue;
        // The reference stays valid for this iteration because nothing else is inserted into this
        // hash before the next row; the append below goes to another hash.
        QSet<Platform::ObjectID> &ofCode = seen[code];
        if (ofCode.contains(quotation))
            continue;
        ofCode.insert(quotation);
        // A coded quotation without a row in the quotation fetch gets two empty numbers here: it
        // is kept and sorts last, not dropped.
        const auto numbered = numbers.value(quotation);
        quotationsByCode[code].append({ quotation, numbered.first, numbered.second });
    }

    // Holds the map for the whole loop: the spans taken from it below point into its storage and
    // own nothing.
    const std::shared_ptr<VKTQuotationQuotationRelationMap> cooccurrences
        = VKTQuotationQuotationRelationMap::quotationQuotationRelationMap(context);
    m_redundantCodingsByTags.reserve(quotationsByCode.size());
    for (auto it = quotationsByCode.begin(); it != quotationsByCode.end(); ++it) {
        QList<CodedQuotation> &quotations = it.value();
        std::sort(quotations.begin(), quotations.end());
        RedundantCodings codings;
        for (qsizetype i = 0; i + 1 < quotations.size(); ++i) {
            const std::span<const Platform::ObjectID> cooccurring
                = cooccurrences->cooccurringIDs(quotations.at(i).id);
            // The run holds the quotation itself: fewer than two members relate it to none.
            if (cooccurring.size() < 2)
                continue;
            // Starting after i gives each unordered pair once, with the earlier quotation first:
            // three quotations are tested as 1-2, 1-3 and 2-3. Only the run of the earlier one is
            // searched, which relies on co-occurrence being symmetric.
            for (qsizetype j = i + 1; j < quotations.size(); ++j) {
                if (std::find(cooccurring.begin(), cooccurring.end(), quotations.at(j).id)
                    != cooccurring.end())
                    codings.append(VKTRedundantCoding(quotations.at(i).id, quotations.at(j).id));
            }
        }
        m_redundantCodingsByTags.insert(it.key(), codings);
    }
}

std::shared_ptr<VKTRedundantCodingsMap>
VKTRedundantCodingsMap::redundantCodingsMap(Platform::ManagedObjectContext *context)
{
    TAVREL_PARAMETER_ASSERT(context);
    return VKTModel::transientCacheValue<VKTRedundantCodingsMap>(
        context, u"VKTRedundantCodingsMap"_s,
        [&] { return std::make_shared<VKTRedundantCodingsMap>(context); });
}

VKTRedundantCodingsMap::RedundantCodings
VKTRedundantCodingsMap::redundantCodingsByTagID(const Platform::ObjectID &tagID) const
{
    return m_redundantCodingsByTags.value(tagID);
}
