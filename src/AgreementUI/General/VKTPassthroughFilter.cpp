/*
 * Keeps one set of registered names for the whole process and makes a new filter only for a name
 * found there, so a lookup made before initialize() gives null.
 */
#include "AgreementUI/General/VKTPassthroughFilter.h"

#include <QSet>

namespace {

QSet<QString> &registeredFilters()
{
    static QSet<QString> names;
    return names;
}

} // namespace

void VKTPassthroughFilter::initialize()
{
    // Inserting into a set: a repeated call changes nothing.
    registeredFilters().insert(Name);
}

std::unique_ptr<VKTPassthroughFilter> VKTPassthroughFilter::filterWithName(const QString &name)
{
    if (!registeredFilters().contains(name))
        return nullptr;
    return std::make_unique<VKTPassthroughFilter>();
}

QString VKTPassthroughFilter::displayName()
{
    return QStringLiteral("Passthrough Filter");
}

QStringList VKTPassthroughFilter::categories()
{
    return { QStringLiteral("CICategoryColorAdjustment"), QStringLiteral("CICategoryStillImage") };
}
