#pragma once

#include "Actions/VKTAction.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/ObjectStore/SortDescriptor.h"
#include "Query/VKTConcreteEntityFilter.h"
#include "Query/VKTEphemeralQueryTerm.h"

#include <QList>
#include <QStringList>

#include <memory>

class VKTEntity;
class VKTExcelExport;
class VKTInfoSheet;

/*!
    \brief Exports an entity list as the user sees it: the entities of one result type (only the
    selected ones when there are any, in selection order; otherwise filtered by the list's filter
    term and concrete filters and sorted like the list), with the columns of the entity type,
    one sheet per group when grouped, and the info sheet last. Changes nothing in the project;
    the workbook is left in excelExport().

    The workbook streams into a spool (VKTWorkbookXMLWriter); sheet names come from
    VKTWorkbookSheetNames. Text cells are cut to 32,767 characters ("…"), control characters
    removed; dates outside 1970 to 2050 are written as 1970-01-01 00:00:00 UTC.
*/
class VKTEntitiesExportAction : public VKTProjectAction
{
public:
    VKTEntitiesExportAction(const VKTResultType &resultType, quint64 grouping,
                            VKTEphemeralQueryTermPointer filterQueryTerm,
                            const QList<VKTConcreteEntityFilterPointer> &concreteEntityFilters,
                            const QList<Platform::SortDescriptor> &sortDescriptors,
                            const QList<VKTEntity *> &selectedEntities,
                            std::shared_ptr<VKTInfoSheet> infoSheet);
    ~VKTEntitiesExportAction() override;

    QString className() const override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    // "MaxNumberOfRows" and "MaxNumberOfColumns" of the export, once there is one.
    QVariantMap metricMeasurements() const override;

    VKTResultType resultType() const { return m_resultType; }
    quint64 grouping() const { return m_grouping; }
    const std::shared_ptr<VKTExcelExport> &excelExport() const { return m_excelExport; }

    // The column kinds of \a resultType, in order ("Number", "Color", "Name" …).
    static QStringList columnKinds(const VKTResultType &resultType);

private:
    VKTResultType m_resultType;
    quint64 m_grouping;
    VKTEphemeralQueryTermPointer m_filterQueryTerm;
    QList<VKTConcreteEntityFilterPointer> m_concreteEntityFilters;
    QList<Platform::SortDescriptor> m_sortDescriptors;
    QList<VKTEntity *> m_selectedEntities;
    std::shared_ptr<VKTInfoSheet> m_infoSheet;
    std::shared_ptr<VKTExcelExport> m_excelExport;
};
