#pragma once

#include <QtGlobal>

namespace Platform {

// Codes of CocoaErrorDomain that the object store reports, beside those in
// "Platform/Foundation/Error.h".
enum ObjectStoreErrorCode : qint64 {
    ManagedObjectValidationError = 1550,
    ValidationRelationshipExceedsMaximumCountError = 1590,
    ValidationRelationshipDeniedDeleteError = 1600,
    ValidationNumberTooLargeError = 1610,
    ValidationNumberTooSmallError = 1620,
    ObjectModelInvalidError = 134000,
    PersistentStoreIncompatibleSchemaError = 134020,
    PersistentStoreOperationError = 134070,
    PersistentStoreSaveError = 134030,
    MigrationError = 134110,
    // A predicate or fetch request that does not parse, or names keys the entity lacks.
    PredicateInvalidError = 2048,
};

} // namespace Platform
