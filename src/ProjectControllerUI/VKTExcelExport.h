#pragma once

#include "Actions/VKTAction.h"

#include <QString>
#include <QUrl>

#include <memory>

/*!
    \brief A prepared workbook that the spreadsheet save flow writes: its largest row and column
    counts (for the format limits the save panel warns about) and the action that writes it.

    The tables of the windows prepare one; the writers of the formats make the action.
    makeWithXMLString() gives the one of a finished workbook XML document, whose action is the
    spreadsheet export (VKTExcelExportAction, through the converter program).
*/
class VKTExcelExport
{
public:
    virtual ~VKTExcelExport() = default;

    virtual quint64 maxNumberOfRows() const = 0;
    virtual quint64 maxNumberOfColumns() const = 0;
    // The action that writes the workbook to \a url: \a format 0 xlsx, 1 csv, 2 ods; \a delimiter
    // for csv.
    virtual VKTActionPtr exportAction(quint64 format, char16_t delimiter,
                                      const QUrl &url) const = 0;

    // The export of the workbook XML document \a xmlString (not empty) declaring
    // \a maxNumberOfRows and \a maxNumberOfColumns (both above 0).
    static std::shared_ptr<VKTExcelExport> makeWithXMLString(const QString &xmlString,
                                                             quint64 maxNumberOfRows,
                                                             quint64 maxNumberOfColumns);
};
