#pragma once

#include "Migration/Policies/VKTEntityMigrationPolicy.h"

#include <QByteArray>

#include <optional>

// The mapping policy of quotations, 10 to 11: a locator in the older keyed-archive form that is a
// legacy PDF locator becomes its current PDF locator (`pdfLocator`); every other locator, and a
// legacy one that cannot be converted (logged), is kept as stored.
class VKTQuotationMigrationPolicy10To11 : public VKTEntityMigrationPolicy
{
public:
    QString className() const override;
    QString entityName() const override;
    bool migrateEntity(Platform::StoreMigrationContext &context,
                       const VKTStoreMigrationManager &manager,
                       Platform::Error *error) const override;

    // The record that replaces the stored locator \a stored: the current PDF locator of a
    // legacy PDF locator in the older keyed-archive form; nothing for every other value (kept
    // as stored), also for a legacy one that cannot be converted.
    static std::optional<QByteArray> migratedLocatorRecord(const QByteArray &stored);
};
