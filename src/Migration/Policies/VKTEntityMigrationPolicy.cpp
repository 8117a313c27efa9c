#include "Migration/Policies/VKTEntityMigrationPolicy.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/SQLiteStore.h"
#include "Platform/ObjectStore/StoreChangeSet.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A project store whose queries or relations have no project to belong to.
constexpr qint64 ProjectCorruptedCode = 133;

} // namespace

VKTEntityMigrationPolicy::~VKTEntityMigrationPolicy() = default;

bool VKTEntityMigrationPolicy::setProjectWhereMissing(Platform::StoreMigrationContext &context,
                                                      const QString &entityName,
                                                      Platform::Error *error)
{
    Platform::SQLiteStore &store = context.store();
    const auto rows = store.fetchToOneIDRows(entityName, { u"project"_s }, error);
    if (!rows)
        return false;
    if (rows->size() == 0)
        return true;
    const auto projects = store.fetchObjectIDs(Platform::FetchRequest(u"Project"_s), error);
    if (!projects)
        return false;
    if (projects->isEmpty()) {
        Platform::setError(
            error,
            Platform::Error::make(VKTErrorDomain, ProjectCorruptedCode,
                                  VKTLocalization::VKTLocalizedString("Project is corrupted",
                                                                      u"Project is corrupted"_s)));
        return false;
    }
    const Platform::ObjectID project = *std::min_element(
        projects->cbegin(), projects->cend(),
        [](const Platform::ObjectID &a, const Platform::ObjectID &b) { return a.key() < b.key(); });
    Platform::StoreChangeSet changes;
    for (qsizetype i = 0; i < rows->size(); ++i) {
        if (rows->toOne(i, 0).isNull())
            changes.updatedRows.append({ rows->objectIDs[std::size_t(i)],
                                         { { u"project"_s, QVariant::fromValue(project) } } });
    }
    return changes.isEmpty() || store.save(changes, nullptr, error);
}
