/*
 * Supplies a project's name, icon and entity counts for display. Each count is a fresh query on
 * the project's object context, made through one helper that takes a stored entity name and an
 * optional predicate. Group counts go through a second helper that adds the filter on the kind of
 * item grouped. Nothing is cached, so repeated calls repeat the query.
 */
#include "Presentation/VKTProject+VKTView.h"

#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "Presentation/VKTEntityIcons.h"

#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/Predicate.h"

using namespace Qt::StringLiterals;

namespace {

// The default predicate sets no condition, so all entities of that name are counted.
quint64 projectViewCount(const VKTProject &project, const QString &entityName,
                         const Platform::Predicate &predicate = {})
{
    Platform::ManagedObjectContext *context = project.managedObjectContext();
    if (!context)
        return 0;
    const qint64 count = Platform::ObjectStoreConvenience::countOf(*context, entityName, predicate);
    // The signed count is checked before the cast, since -1 would otherwise become
    // 18446744073709551615.
    return count > 0 ? quint64(count) : 0;
}

// Groups of all kinds are stored under the one name "EntityGroup" and differ in itemEntityType.
// The enum is cast to quint64 so that the predicate compares a plain integer and not a variant of
// the enum's own type.
quint64 projectViewGroupCount(const VKTProject &project, VKTEntityType itemEntityType)
{
    return projectViewCount(project, u"EntityGroup"_s,
                            Platform::Predicate::equal(
                                u"itemEntityType"_s, QVariant::fromValue(quint64(itemEntityType))));
}

} // namespace

namespace VKTProjectView {

QString displayName(const VKTProject &project)
{
    return project.name();
}

// The icon is the same for all projects, hence the unnamed parameter.
QImage iconImage(const VKTProject &)
{
    return VKTEntityIcons::namedIcon(u"VKTNewIcon_Project"_s);
}

quint64 numberOfDocuments(const VKTProject &project)
{
    return projectViewCount(project, u"Document"_s);
}

// Counts the groups that hold documents, not the documents in them.
quint64 numberOfDocumentGroups(const VKTProject &project)
{
    return projectViewGroupCount(project, VKTEntityTypeDocument);
}

quint64 numberOfQuotations(const VKTProject &project)
{
    return projectViewCount(project, u"Quotation"_s);
}

quint64 numberOfTags(const VKTProject &project)
{
    return projectViewCount(project, u"Tag"_s);
}

quint64 numberOfTagGroups(const VKTProject &project)
{
    return projectViewGroupCount(project, VKTEntityTypeTag);
}

quint64 numberOfMemos(const VKTProject &project)
{
    return projectViewCount(project, u"Memo"_s);
}

quint64 numberOfMemoGroups(const VKTProject &project)
{
    return projectViewGroupCount(project, VKTEntityTypeMemo);
}

quint64 numberOfNetworks(const VKTProject &project)
{
    return projectViewCount(project, u"Network"_s);
}

quint64 numberOfNetworkGroups(const VKTProject &project)
{
    return projectViewGroupCount(project, VKTEntityTypeNetwork);
}

quint64 numberOfQuotationQuotationLinks(const VKTProject &project)
{
    return projectViewCount(project, u"QuotationQuotationLink"_s);
}

quint64 numberOfTagTagLinks(const VKTProject &project)
{
    return projectViewCount(project, u"TagTagLink"_s);
}

} // namespace VKTProjectView
