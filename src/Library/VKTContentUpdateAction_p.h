#pragma once

// What the position, data and document update actions share: texts of a class's own string
// table and the project's current user.

#include <QString>

namespace Platform {
class ManagedObjectContext;
}
class VKTProject;
class VKTUser;

namespace VKTContentUpdateDetail {

// The text of \a key in the string table \a table, else \a englishDefault.
QString localizedInTable(const char *table, const char *key, const QString &englishDefault);

// The context's project (the store's one project); null when it has none.
VKTProject *projectIn(Platform::ManagedObjectContext &context);
// The current user of the context's project; null without project or user.
VKTUser *currentUser(Platform::ManagedObjectContext &context);

} // namespace VKTContentUpdateDetail
