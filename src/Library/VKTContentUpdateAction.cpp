#include "Library/VKTContentUpdateAction_p.h"

#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"

#include <QCoreApplication>

namespace VKTContentUpdateDetail {

QString localizedInTable(const char *table, const char *key, const QString &englishDefault)
{
    // The translators install tables whose source texts are the keys; without one, translate()
    // hands the key back.
    const QString translated = QCoreApplication::translate(table, key);
    return translated == QLatin1StringView(key) ? englishDefault : translated;
}

VKTProject *projectIn(Platform::ManagedObjectContext &context)
{
    return dynamic_cast<VKTProject *>(
        Platform::ObjectStoreConvenience::findFirst(context, VKTProject::entityName()));
}

VKTUser *currentUser(Platform::ManagedObjectContext &context)
{
    VKTProject *project = projectIn(context);
    return project ? project->currentUser() : nullptr;
}

} // namespace VKTContentUpdateDetail
