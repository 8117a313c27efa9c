#include "Exports/VKTTagListExportAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Exports/VKTExcelExport.h"
#include "Exports/VKTWorkbookCells.h"
#include "Exports/VKTWorkbookSpool.h"
#include "Exports/VKTWorkbookXML.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/RelationshipPrefetch.h"
#include "Presentation/VKTEntity+VKTGrouping.h"
#include "Query/VKTEntity+VKTQueries.h"
#include "Query/VKTResultIDs.h"

#include <QHash>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;
using namespace VKTWorkbookXML;
using Platform::ManagedObject;

namespace {

QString tagListLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// The codes in the default order of codes.
QList<VKTTag *> tagListInDefaultOrder(const QList<VKTTag *> &tags)
{
    const auto descriptors
        = VKTEntityGroupings::defaultSortDescriptorsForResultType(VKTResultType { 8, 0, 0, 0 });
    if (!descriptors)
        return tags;
    QList<VKTTag *> result;
    result.reserve(tags.size());
    for (ManagedObject *object :
         VKTWorkbookCells::sorted(QList<ManagedObject *>(tags.cbegin(), tags.cend()), *descriptors))
        result.append(static_cast<VKTTag *>(object));
    return result;
}

} // namespace

VKTTagListExportAction::VKTTagListExportAction(const QList<VKTTag *> &tags)
    : m_tags(tags)
{ }

VKTTagListExportAction::~VKTTagListExportAction() = default;

QString VKTTagListExportAction::className() const
{
    return u"VKTTagListExportAction"_s;
}

VKTActionResultPtr VKTTagListExportAction::performWithContext(VKTActionContext &context)
{
    Platform::ManagedObjectContext *objects = context.projectContext().get();
    TAVREL_PARAMETER_ASSERT(objects);
    m_excelExport.reset();

    VKTProgressMonitor *monitor = VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
    VKTActionProgressTask task(monitor, 1, tagListLocalized("Generating export…"));

    // The codes of this context, each once. Registered first, so that loading them visits the
    // parent context once per batch of codes, not once per code.
    for (VKTTag *given : std::as_const(m_tags))
        if (given)
            objects->objectWithID(given->objectID());
    QList<VKTTag *> found;
    QSet<VKTTag *> seen;
    for (VKTTag *given : std::as_const(m_tags)) {
        if (!given)
            continue;
        auto *tag = dynamic_cast<VKTTag *>(objects->existingObjectWithID(given->objectID()));
        if (!tag || tag->isDeleted() || seen.contains(tag))
            continue;
        seen.insert(tag);
        found.append(tag);
    }
    found = tagListInDefaultOrder(found);
    // The colours and comments the rows read, for all the codes together.
    Platform::RelationshipPrefetch::prefetch(*objects,
                                             QList<ManagedObject *>(found.cbegin(), found.cend()),
                                             { u"color.foregroundRed"_s, u"comments.plainText"_s });
    // The groups' terms of every code are made before the first is read and all are validated
    // together, so that one computation pass answers them all: read one by one, each ran a pass
    // through every term made before it, and each validation waited for the context on its own.
    QList<VKTComputationQueryTermPointer> groupTerms;
    for (VKTTag *tag : std::as_const(found))
        if (!tag->isSmart())
            groupTerms.append(VKTEntityQueries::allGroupsComputationQueryTerm(tag));
    const QList<VKTResultIDs> groupsOfCodes = VKTEntityQueries::validResultIDsOf(groupTerms);
    // The cell text of each group met (none: a smart group or no group), as the groups'
    // objects of this context give it.
    QHash<Platform::ObjectID, std::optional<QString>> groupNames;
    const auto groupName = [&](const Platform::ObjectID &id) -> const std::optional<QString> & {
        auto known = groupNames.find(id);
        if (known != groupNames.end())
            return *known;
        std::optional<QString> name;
        Platform::Error ignored; // unresolvable IDs are passed over
        const auto *group
            = dynamic_cast<const VKTEntityGroup *>(objects->existingObjectWithID(id, &ignored));
        if (group && !group->isDeleted() && !group->isSmart())
            name = VKTWorkbookCells::preparedText(group->stringValue(u"name"_s));
        return *groupNames.insert(id, std::move(name));
    };

    // The code rows first (the header's group titles depend on them), into a spool of their
    // own: the header is written before them.
    auto rowsSpool = std::make_shared<VKTWorkbookSpool>();
    VKTWorkbookXMLWriter rows(*rowsSpool);
    qsizetype groupColumns = 0;
    qsizetype termIndex = 0;
    for (VKTTag *tag : std::as_const(found)) {
        if (tag->isSmart())
            continue;
        const VKTResultIDs &groupIDs = groupsOfCodes.at(termIndex++);
        rows.beginRow();
        const QString name = VKTWorkbookCells::preparedText(tag->stringValue(u"name"_s));
        const QString color = VKTWorkbookCells::foregroundColor(tag);
        if (color.isEmpty())
            rows.cell(name, {});
        else
            rows.coloredTextCell(name, color);
        const ManagedObject *comment = tag->currentComment();
        rows.cell(comment ? VKTWorkbookCells::preparedText(comment->stringValue(u"plainText"_s))
                          : QString(),
                  {});
        QStringList groups;
        for (const Platform::ObjectID &id : groupIDs)
            if (const std::optional<QString> &name = groupName(id))
                groups.append(*name);
        // The groups have no order of their own: by name, so that two exports agree.
        groups.sort();
        for (const QString &group : std::as_const(groups))
            rows.cell(group, {});
        groupColumns = std::max(groupColumns, groups.size());
        rows.endRow();
    }
    Platform::Error error;
    if (!rowsSpool->finish(&error))
        return VKTActionResult::failureWithError(error);

    auto spool = std::make_shared<VKTWorkbookSpool>();
    VKTWorkbookXMLWriter writer(*spool);
    spool->append("<?xml version='1.0' encoding='UTF-8'?>\n<workbook>\n");
    writer.beginSheet();
    writer.beginRow({ { VKTXMLStringFreeze, VKTXMLStringTrue } });
    writer.cell(tagListLocalized("Code"), {});
    writer.cell(tagListLocalized("Comment"), {});
    const QString groupTitle = tagListLocalized("Code Group");
    for (qsizetype column = 1; column <= groupColumns; ++column)
        writer.cell(u"%1 %2"_s.arg(groupTitle).arg(column), {});
    writer.endRow();
    if (rowsSpool->size() > 0)
        spool->append(rowsSpool->readAll());
    writer.endSheet();
    spool->append("</workbook>\n");
    if (!spool->finish(&error))
        return VKTActionResult::failureWithError(error);
    task.advance();

    // The header row and one row per code found; the name, the comment and the group columns.
    m_excelExport
        = std::make_shared<VKTExcelExport>(std::shared_ptr<const VKTWorkbookSpool>(spool),
                                           quint64(found.size()) + 1, quint64(groupColumns) + 2);
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    return VKTActionResult::unchanged();
}
