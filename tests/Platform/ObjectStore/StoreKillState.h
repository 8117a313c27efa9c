#pragma once

// The states the kill test's helper walks through: what save n writes and what the store must
// hold after it.

#include "Platform/ObjectStore/SQLiteStore.h"

#include <optional>

namespace Platform {
class Error;
}

namespace StoreTest {

// The number of the last save found in \a store (0 for the initial state).
std::optional<qint64> savedNumber(Platform::SQLiteStore &store, Platform::Error *error);
// The initial state: one tag named "save 0".
bool writeInitialState(Platform::SQLiteStore &store, Platform::Error *error);
std::optional<Platform::StoreChangeSet> changesForSave(Platform::SQLiteStore &store, qint64 n,
                                                       Platform::Error *error);
// Empty when \a store holds exactly the state after save \a n; else what differs.
QString differenceFromState(Platform::SQLiteStore &store, qint64 n);

} // namespace StoreTest
