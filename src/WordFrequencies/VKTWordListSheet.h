#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class VKTSpreadSheetRow;
class VKTWordList;

/*!
    \brief The spreadsheet layout of a stored word list, as the export writes it and the import
    reads it back: a list header ("Name", "Stop List", an untitled cell, "Comment"), the list row
    (name, "yes" for a stop list and "no" for a go list, an empty cell, comment), an empty row,
    a words header ("Word or Regex", "Enabled", "Regex", "Comment") and one row per word (text,
    "yes"/"no" enabled, "yes"/"no" regular expression, comment). Columns count from the sheet's
    first used column.
*/
namespace VKTWordListSheet {

// One word row as read: the text as written, its flags and its comment (none without a fourth
// cell).
struct Word
{
    QString text;
    bool enabled = true;
    bool regularExpression = false;
    std::optional<QString> comment;
};

struct Content
{
    std::optional<QString> name;
    quint64 type = 1;
    std::optional<QString> comment;
    QList<Word> words;
};

// The workbook XML of \a list (its words sorted by text, so files are stable) and the rows it
// announces (4 and one per word). Text is cut to 32,767 code units and escaped.
struct XML
{
    QString xml;
    qint64 rows = 0;
    qint64 columns = 4;
};
XML xmlForWordList(const VKTWordList &list);

// The index of the first cell with text over all rows; 0 without rows, or when a row has no
// cells at all.
qsizetype detectFirstColumnIn(const QList<VKTSpreadSheetRow> &rows);

// Reads \a rows. A row with fewer than two used cells is skipped; a list header is a row whose
// first used cell is "Name" and whose second is "Stop List" (both, as the export writes them, so
// that a word "Name" stays a word); the row after it is the list row; a words header ("Word or
// Regex", "Enabled", "Regex") starts word rows. \a acceptText cleans a word's text in place and
// says whether it is valid; a text accepted before in the same read is skipped, so no text comes
// back twice.
Content readRows(const QList<VKTSpreadSheetRow> &rows,
                 const std::function<bool(QString &text)> &acceptText);

} // namespace VKTWordListSheet
