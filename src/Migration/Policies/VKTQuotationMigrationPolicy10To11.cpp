/*
 * Rewrites the stored locators of quotations that are still legacy PDF locators. Each row's
 * locator bytes pass through `migratedLocatorRecord`, which answers with a new record or with
 * nothing; only rows with a new record enter the change set, which is saved after the visit has
 * ended.
 */
#include "Migration/Policies/VKTQuotationMigrationPolicy10To11.h"

#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/SQLiteStore.h"
#include "Platform/ObjectStore/StoreChangeSet.h"
#include "Positions/VKTLegacyLocatorCoding.h"
#include "Positions/VKTLegacyPDFLocator.h"
#include "Positions/VKTLocatorDataTransformer.h"
#include "Positions/VKTLocatorType.h"

using namespace Qt::StringLiterals;

QString VKTQuotationMigrationPolicy10To11::className() const
{
    return u"VKTQuotationMigrationPolicy10To11"_s;
}

QString VKTQuotationMigrationPolicy10To11::entityName() const
{
    return u"Quotation"_s;
}

std::optional<QByteArray>
VKTQuotationMigrationPolicy10To11::migratedLocatorRecord(const QByteArray &stored)
{
    // A current record is left alone; an older keyed archive is decoded to see whether it is a
    // legacy PDF locator.
    if (stored.isEmpty()
        || VKTLocatorDataTransformer::locatorTypeOfRecord(stored) != VKTLocatorTypeNone)
        return std::nullopt;
    // The decoded locator is owned here and `legacy` only points into it, so it must outlive the
    // conversion below.
    const std::unique_ptr<VKTLocator> locator
        = VKTLegacyLocatorCoding::locatorWithArchivedData(stored);
    // The cast gives null both for another kind of locator and for data that decoded to nothing,
    // so one test covers both.
    const auto *legacy = dynamic_cast<const VKTLegacyPDFLocator *>(locator.get());
    if (!legacy)
        return std::nullopt;
    // One that cannot be converted (logged) keeps its stored form.
    const std::unique_ptr<VKTLocator> current = legacy->pdfLocator();
    const QByteArray record
        = current ? VKTLocatorDataTransformer::recordForLocator(current.get()) : QByteArray();
    // An empty record would wipe the stored locator, so it is treated as a failed conversion.
    if (record.isEmpty())
        return std::nullopt;
    return record;
}

bool VKTQuotationMigrationPolicy10To11::migrateEntity(Platform::StoreMigrationContext &context,
                                                      const VKTStoreMigrationManager &,
                                                      Platform::Error *error) const
{
    Platform::FetchRequest request(entityName());
    // Only the locator is needed to decide, and the update names only that property.
    request.propertiesToFetch = { u"locator"_s };
    Platform::StoreChangeSet changes;
    const bool visited = context.store().visitRows(
        request,
        [&](const Platform::StoreRow &row) {
            if (const std::optional<QByteArray> record
                = migratedLocatorRecord(row.values.value(u"locator"_s).toByteArray()))
                changes.updatedRows.append({ row.objectID, { { u"locator"_s, *record } } });
        },
        error);
    // A visit that broke off leaves a partial change set, which is dropped unsaved.
    if (!visited)
        return false;
    return changes.isEmpty() || context.store().save(changes, nullptr, error);
}
