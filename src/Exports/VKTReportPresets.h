#pragma once

#include "Exports/VKTReportOption.h"
#include "ModelKit/Model/VKTModelTypes.h"

#include <QList>
#include <QString>

#include <optional>

/*!
    \brief The preset reports of the Reports menu: seventeen open the report options window for
    one kind of entities, with the options that start ticked and the grouping; three apply a
    stylesheet of the application's "Stylesheets" resources to the legacy project XML.
*/
struct VKTReportPreset
{
    // The command ("exportCodebookReport:").
    QString selector;
    // The report's title in English, the key of its localised text.
    const char *title = nullptr;
    VKTResultType entityResultType;
    // None: no template is given to the window.
    std::optional<VKTReportOptionTemplate> entityOptionTemplate;
    // An entity grouping (2 by codes, 5 by documents); none: ungrouped.
    std::optional<quint64> grouping;
    std::optional<VKTReportOptionTemplate> groupingOptionTemplate;
};

struct VKTStylesheetReportPreset
{
    QString selector;
    // The resource's name without its extension "xsl".
    QString stylesheet;
    const char *title = nullptr;
};

namespace VKTReportPresets {

// In the order of the menu.
const QList<VKTReportPreset> &optionReports();
const QList<VKTStylesheetReportPreset> &stylesheetReports();
// The twenty commands.
QStringList selectors();
// The preset of \a selector; null for any other.
const VKTReportPreset *optionReport(const QString &selector);
const VKTStylesheetReportPreset *stylesheetReport(const QString &selector);

} // namespace VKTReportPresets
