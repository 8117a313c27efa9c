#pragma once

#include <QString>
#include <QtGlobal>

/*!
    \brief The workbook XML of an analysis table's export, with the extent of its table sheet:
    every row and every spreadsheet column it writes (title rows, sub-columns and the corner
    included), so that the save flow checks the format's limits against what is really written.
    The window turns it into the project's spreadsheet export; a workbook whose table has
    nothing left to show (no entity of a side could be fetched) is not exported.

    \note Thread: any (a plain value).
*/
struct VKTAnalysisTableWorkbook
{
    QString xml;
    quint64 maxNumberOfRows = 0;
    quint64 maxNumberOfColumns = 0;
    // Whether a row and a column entity could be fetched: the export is worth writing.
    bool hasEntities = false;
};
