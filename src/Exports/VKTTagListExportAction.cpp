#include "Exports/VKTTagListExportAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Exports/VKTExcelExport.h"
#include "Exports/VKTWorkbookSpool.h"
#include "Exports/VKTWorkbookXML.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/ObjectStore/KeyValueAccess.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Presentation/VKTEntity+VKTGrouping.h"
#include "Query/VKTEntity+VKTQueries.h"

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace VKTWorkbookXML;
using Platform::ManagedObject;

namespace {

QString tagListLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// Project text for a cell: cut to 32,767 characters, control characters (line breaks and tabs
// too) removed; the writer escapes it.
QString tagListCellText(const QString &text)
{
    const QString cut = VKTAdditions::vkt_stringByTruncatingToLength(text, 32767);
    QString clean;
    clean.reserve(cut.size());
    for (const QChar c : cut) {
        const char16_t unit = c.unicode();
        if (unit < 0x20 || (unit >= 0x7F && unit <= 0x9F))
            continue;
        clean.append(c);
    }
    return clean;
}

// The foreground colour of a code in the workbook colour form; empty without one.
QString tagListColor(const ManagedObject *tag)
{
    const ManagedObject *color = tag->toOne(u"color"_s);
    if (!color)
        return QString();
    const auto component = [&](const QString &key) {
        return unsigned(std::clamp<qint64>(color->integerValue(key), 0, 255));
    };
    return QString::asprintf("#%02x%02x%02x", component(u"foregroundRed"_s),
                             component(u"foregroundGreen"_s), component(u"foregroundBlue"_s));
}

QList<VKTTag *> tagListInDefaultOrder(const QList<VKTTag *> &tags)
{
    static const Platform::FunctionKeyValueAccess access(
        [](const QVariant &value, const QString &key) -> QVariant {
            const auto *object = Platform::objectCast<Platform::Object>(value);
            return object ? object->valueForKey(key) : QVariant();
        });
    const auto descriptors
        = VKTEntityGroupings::defaultSortDescriptorsForResultType(VKTResultType { 8, 0, 0, 0 });
    if (!descriptors || descriptors->isEmpty())
        return tags;
    QVariantList values;
    values.reserve(tags.size());
    for (VKTTag *tag : tags)
        values.append(Platform::objectVariant(tag));
    Platform::SortDescriptor::sortObjects(values, *descriptors, access);
    QList<VKTTag *> result;
    result.reserve(values.size());
    for (const QVariant &value : std::as_const(values))
        result.append(Platform::objectCast<VKTTag>(value));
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

    // The codes of this context, each once.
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

    // The code rows first (the header's group titles depend on them), into a spool of their
    // own: the header is written before them.
    auto rowsSpool = std::make_shared<VKTWorkbookSpool>();
    VKTWorkbookXMLWriter rows(*rowsSpool);
    qsizetype groupColumns = 0;
    for (VKTTag *tag : std::as_const(found)) {
        if (tag->isSmart())
            continue;
        rows.beginRow();
        const QString name = tagListCellText(tag->stringValue(u"name"_s));
        const QString color = tagListColor(tag);
        if (color.isEmpty())
            rows.cell(name, {});
        else
            rows.coloredTextCell(name, color);
        const ManagedObject *comment = tag->currentComment();
        rows.cell(comment ? tagListCellText(comment->stringValue(u"plainText"_s)) : QString(), {});
        QStringList groups;
        for (VKTEntity *group : VKTEntityQueries::validAllGroups(tag)) {
            const auto *entityGroup = dynamic_cast<VKTEntityGroup *>(group);
            if (entityGroup && !entityGroup->isSmart())
                groups.append(tagListCellText(entityGroup->stringValue(u"name"_s)));
        }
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
