#pragma once

#include "Actions/VKTAction.h"

#include <QString>
#include <QUrl>

#include <memory>

class VKTWorkbookSpool;

/*!
    \brief One finished table export: its workbook XML document and the size it declares (the
    largest row and column counts, for the format limits the save panel warns about and the
    usage measurements).

    The document is held as a string or, for large tables, in a spool file; xmlString() reads
    the spool back (tests and small exports). Immutable once made.
*/
class VKTExcelExport
{
public:
    // \a xmlString must not be empty; both counts must be above 0.
    VKTExcelExport(const QString &xmlString, quint64 maxNumberOfRows, quint64 maxNumberOfColumns);
    // \a spool must be finished and hold a document.
    VKTExcelExport(std::shared_ptr<const VKTWorkbookSpool> spool, quint64 maxNumberOfRows,
                   quint64 maxNumberOfColumns);
    ~VKTExcelExport();

    // The export of the workbook XML document \a xmlString, shared.
    static std::shared_ptr<VKTExcelExport> makeWithXMLString(const QString &xmlString,
                                                             quint64 maxNumberOfRows,
                                                             quint64 maxNumberOfColumns);

    QString xmlString() const;
    quint64 maxNumberOfRows() const { return m_rows; }
    quint64 maxNumberOfColumns() const { return m_columns; }
    // The spool holding the document; null when it is held as a string.
    const std::shared_ptr<const VKTWorkbookSpool> &spool() const { return m_spool; }

    // The spreadsheet export of this workbook to \a url: \a format 0 xlsx, 1 csv, 2 ods;
    // \a delimiter for csv.
    VKTActionPtr exportAction(quint64 format, char16_t delimiter, const QUrl &url) const;

private:
    QString m_xmlString;
    std::shared_ptr<const VKTWorkbookSpool> m_spool;
    quint64 m_rows;
    quint64 m_columns;
};
