#pragma once

#include <QtGlobal>

/*!
    \brief How an import reads a spreadsheet or delimited text file: what the spreadsheet open
    panel found out or the user chose.

    The spreadsheet imports (surveys, code lists, document groups) implement it and hand the
    values on to their converter importer; the import commands set it before the action runs: a
    converter code page when the user picked one, else a detected platform encoding when there is
    one, and always the separator (0 for a workbook).
*/
class VKTSpreadsheetImporting
{
public:
    virtual ~VKTSpreadsheetImporting() = default;
    // A code page of the converter ("encoding=<code page>").
    virtual void setEncodingToConverterEncoding(quint64 codePage) = 0;
    // A platform string encoding (VKTConverterImporter::StringEncoding).
    virtual void setEncodingToStringEncoding(quint64 encoding) = 0;
    // ',', ';' or TAB for a delimited text file, 0 for a workbook.
    virtual void setSeparator(char separator) = 0;
};
