#pragma once

#include "Conversion/VKTConverterImporter.h"
#include "Platform/XML/XMLEventParser.h"

#include <QList>
#include <QString>
#include <QStringList>

// One row of a sheet as the converter's row file gives it.
class VKTSpreadSheetRow
{
public:
    // The cell texts, in column order.
    QStringList columns;
    // The row file marked the row as frozen (the sheet's header row).
    bool frozen = false;
};

/*!
    \brief Imports a sheet (XLSX, XLS, ODS, CSV) through the converter program in mode
    "importExcel" and reads the row file it writes back as rows of cell texts; the stop-list and
    word-list imports use it.

    The row file is a root element holding "row" elements (freeze="true" marks the header row)
    of "col" elements. Element names are compared without regard to case; the text of a cell is
    all character data since the previous end tag of any element, so white space between tags
    belongs to the next cell.

    A row file that cannot be read or is not well-formed XML fails the read with VKTErrorDomain
    128 and the parser's message; the rows read before the fault stay in rows() for the caller
    to show, but the import is no success.
*/
class VKTSpreadSheetImporter : public VKTConverterImporter, private Platform::XMLEventHandler
{
public:
    VKTSpreadSheetImporter();
    ~VKTSpreadSheetImporter() override;

    // convert:files:error:separator:. The first result file is read back into rows().
    bool convert(const QUrl &fileURL, QList<QUrl> *files, Platform::Error *error, QChar separator);
    // processXMLFile:error:
    bool processXMLFile(const QUrl &fileURL, Platform::Error *error);
    // cellIsPositive:Fallback:: the cell as a yes-or-no value, else \a fallback.
    static bool cellIsPositive(const QString &cell, bool fallback);

    const QList<VKTSpreadSheetRow> &rows() const { return m_rows; }
    void setRows(const QList<VKTSpreadSheetRow> &rows) { m_rows = rows; }
    // The parser of the read in progress, else null.
    Platform::XMLEventParser *parser() const { return m_parser; }

    const QString kRow;
    const QString kColumn;

private:
    void startElement(Platform::XMLEventParser &parser, const QString &name,
                      const Platform::XMLAttributes &attributes) override;
    void endElement(Platform::XMLEventParser &parser, const QString &name) override;
    void characters(Platform::XMLEventParser &parser, QStringView text) override;
    bool stopWhenCancelled(Platform::XMLEventParser &parser);

    QList<VKTSpreadSheetRow> m_rows;
    VKTSpreadSheetRow m_currentRow;
    QString m_currentCellText;
    Platform::XMLEventParser *m_parser = nullptr;
    // The monitor of the run (the current one when a read starts on its own); not owned.
    VKTProgressMonitor *m_rowMonitor = nullptr;
};

// The importers of code lists, document groups and surveys: they run the converter in their
// mode and hand the result files to their import actions, which read them.
class VKTCodelistImporter : public VKTConverterImporter
{
public:
    bool convert(const QUrl &fileURL, QList<QUrl> *files, Platform::Error *error, QChar separator);
};

class VKTDocumentGroupsImporter : public VKTConverterImporter
{
public:
    bool convert(const QUrl &fileURL, QList<QUrl> *files, Platform::Error *error, QChar separator);
};

class VKTSurveyImporter : public VKTConverterImporter
{
public:
    bool convert(const QUrl &fileURL, QList<QUrl> *files, Platform::Error *error, QChar separator);
};
