#include "Migration/VKTMigrationSteps.h"

#include "Migration/VKTValidateNamesMigrationAction.h"

using namespace Qt::StringLiterals;

namespace VKTMigrationSteps {

const QList<VKTMigrationStep> &steps()
{
    static const QList<VKTMigrationStep> table = {
        { 485, u"1.7.0"_s, VKTMigrationScope::Library, u"VKTValidateNamesMigrationAction"_s,
          [] { return std::make_shared<VKTValidateNamesMigrationAction>(); } },
    };
    return table;
}

QList<VKTMigrationStep> stepsFromMigrationNumber(quint64 from)
{
    QList<VKTMigrationStep> chosen;
    for (const VKTMigrationStep &step : steps()) {
        if (step.migrationNumber >= from)
            chosen.append(step);
    }
    return chosen;
}

} // namespace VKTMigrationSteps
