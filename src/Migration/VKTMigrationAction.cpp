/*
 * Stores the three values unchecked; an unregistered class name surfaces only when an entry runs.
 */
#include "Migration/VKTMigrationAction.h"

VKTMigrationAction::VKTMigrationAction(const QString &actionClass, VKTMigrationScope scope,
                                       quint64 minimumMigrationNumber)
    : m_actionClass(actionClass)
    , m_scope(scope)
    , m_minimumMigrationNumber(minimumMigrationNumber)
{ }
