#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

namespace VKTConverterProgram {

// A piece of a cell's text with the look it has: bold, and a colour ("#RRGGBB", empty: the
// cell's).
struct WorkbookRun
{
    QString text;
    bool bold = false;
    QString color;
};

// One "col" element: its text in runs and the attributes that say how it is shown. (The reader
// empties its cell field by field from one "col" to the next: a new field is reset there too.)
struct WorkbookCell
{
    QList<WorkbookRun> runs;
    QString type; // "integer", "float", "percentage", "date"; empty: text
    QString numericFormat;
    int width = 0; // of the cell's column; 0: not given
    bool wrap = false;
    bool autofitColumn = false;
    bool freeze = false;
    QString textAlignment; // "left", "center", "right"
    QString verticalAlignment; // "top", "center", "bottom"
    QString backgroundColor; // "#RRGGBB" in lower case; empty: none
    QString textColor;
    int span = 1; // columns the cell covers, its own included

    QString text() const;
    // Whether parts of the text differ in look (a bold run beside a plain one, a coloured run).
    bool isRich() const;
};

struct WorkbookRow
{
    QList<WorkbookCell> cells;
    bool freeze = false;
    bool autofitRow = false;
};

struct WorkbookSheet
{
    QString name; // empty: unnamed
    QList<WorkbookRow> rows;
};

struct Workbook
{
    QList<WorkbookSheet> sheets;
};

// What the reader holds at most. Rows and columns are the bounds of the spreadsheet formats.
struct WorkbookLimits
{
    qint64 maximumRows = 1048576;
    qint64 maximumColumns = 16384;
    qint64 maximumCells = 20000000;
    qint64 maximumSheets = 1024;
    qint64 maximumCellLength = 1 << 20;
    qint64 maximumInputBytes = qint64(2) * 1024 * 1024 * 1024;
};

// What a streaming read of workbook XML hands on, in document order: each sheet as it begins,
// each row as it begins (its attributes, no cells), each cell once it is complete. What a call
// is given is valid only during the call.
class WorkbookReceiver
{
public:
    virtual ~WorkbookReceiver();
    virtual void beginSheet(const QString &name) = 0;
    virtual void beginRow(const WorkbookRow &row) = 0;
    // False, with a sentence in \a problem, ends the read as a failure.
    virtual bool cell(const WorkbookCell &cell, QString *problem) = 0;
};

/*!
    \brief Reads a workbook XML document: "workbook" > "sheet" > "row" > "col", the cell text
    with "bold" and "textColor" elements inside, the attributes of the vocabulary.

    Element and attribute names are taken as written; elements outside the vocabulary ("font"
    among them) are passed over with what they hold, text between elements is no content, a
    line feed inside a cell's text is a line break. Colours are "#" and six hexadecimal digits in
    either case (kept in lower case); a colour, width or span of another form is left out as if
    not given. No document type, entity or network is read (Platform::XMLEventParser).

    A document that is not well-formed, has another root, or goes past a bound fails with a
    sentence in \a problem, \a workbook left as it was.
*/
bool readWorkbookXML(QByteArrayView bytes, Workbook *workbook, QString *problem,
                     const WorkbookLimits &limits = {});
bool readWorkbookXMLFile(const QString &path, Workbook *workbook, QString *problem,
                         const WorkbookLimits &limits = {});
// The same read handing each sheet, row and cell to \a receiver as it is read; on a failure
// the receiver has been given what came before it.
bool readWorkbookXMLFile(const QString &path, WorkbookReceiver &receiver, QString *problem,
                         const WorkbookLimits &limits = {});
// The same read done on a thread of its own while \a receiver takes what it read on the
// calling thread, in the same order: the outcome, the receiver's calls and the failure (the
// first in document order, the reader's or the receiver's) are those of the read above. Where
// no thread can be started it is that read.
bool readWorkbookXMLFileAlongside(const QString &path, WorkbookReceiver &receiver, QString *problem,
                                  const WorkbookLimits &limits = {});

// The most "col" elements any "sheet" of the document holds, counted on its bytes without
// parsing them (markup in comments, CDATA sections and processing instructions left out): an
// estimate for choosing how to write, taken before the document is read.
qint64 largestSheetCellCount(QByteArrayView bytes);

} // namespace VKTConverterProgram
