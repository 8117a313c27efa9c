#pragma once

#include "Actions/VKTAction.h"
#include "EntityLists/VKTReportNode.h"
#include "Query/VKTConcreteEntityFilter.h"
#include "Query/VKTEphemeralQueryTerm.h"

#include <QList>
#include <QString>
#include <QUrl>

/*!
    \brief Writes a hierarchical report of report nodes (VKTHierarchicalReportGenerator) and has
    the word writer convert it into a document at url() in one action (formats as
    VKTWordExportAction). Changes nothing in the project.

    A task of two units, "Generating report…": one once the report is written, one once it is
    converted. The generator's failure or cancel ends the action with it; a cancel noticed before
    the conversion starts no converter. The report's files go when the action does.
*/
class VKTHierarchicalReportAction : public VKTProjectAction
{
public:
    // The URL is required, and at least one node.
    VKTHierarchicalReportAction(quint64 format, const QUrl &url, const QString &title,
                                VKTEphemeralQueryTermPointer filterQueryTerm,
                                const QList<VKTConcreteEntityFilterPointer> &concreteEntityFilters,
                                const QList<VKTReportNode> &nodes);
    ~VKTHierarchicalReportAction() override;

    QString className() const override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;

    quint64 format() const { return m_format; }
    const QUrl &url() const { return m_url; }
    const QString &title() const { return m_title; }
    const QList<VKTReportNode> &nodes() const { return m_nodes; }

private:
    quint64 m_format;
    QUrl m_url;
    QString m_title;
    VKTEphemeralQueryTermPointer m_filterQueryTerm;
    QList<VKTConcreteEntityFilterPointer> m_concreteEntityFilters;
    QList<VKTReportNode> m_nodes;
};
