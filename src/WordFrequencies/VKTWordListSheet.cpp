/*
 * Turns a stored word list into workbook XML and reads rows of the same layout back into plain
 * values. xmlForWordList() writes the titles that readRows() looks for, so the two must change
 * together. Reading is one pass over the rows in which the last header met decides what the next
 * rows mean, with cells addressed relative to detectFirstColumnIn(). The reader touches no stored
 * objects: it fills a Content and leaves the check of each word to the caller's function.
 */
#include "WordFrequencies/VKTWordListSheet.h"

#include "Common/NSString+VKTAdditions.h"
#include "Conversion/VKTSpreadSheetImporter.h"
#include "ModelKit/Model/VKTWord.h"
#include "ModelKit/Model/VKTWordList.h"
#include "WordFrequencies/VKTWordFrequenciesSupport.h"

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString boldCell(const QString &title)
{
    return u"   <col autofitCol='true'><bold>"_s
        + VKTWordFrequenciesSupport::workbookCellText(title) + u"</bold></col>\n"_s;
}

QString plainCell(const QString &text)
{
    return u"   <col>"_s + VKTWordFrequenciesSupport::workbookCellText(text) + u"</col>\n"_s;
}

QString yesOrNo(bool value)
{
    return value ? u"yes"_s : u"no"_s;
}

} // namespace

namespace VKTWordListSheet {

XML xmlForWordList(const VKTWordList &list)
{
    QList<const VKTWord *> words;
    for (const VKTWord *word : list.words())
        words.append(word);
    // QString's < goes by code unit and not by locale, so "Zebra" comes before "apple" and the
    // order is the same on every machine.
    std::sort(words.begin(), words.end(),
              [](const VKTWord *a, const VKTWord *b) { return a->text() < b->text(); });
    XML sheet;
    QString &xml = sheet.xml;
    xml = u"<?xml version='1.0' encoding='UTF-8'?>\n<workbook>\n <sheet>\n"_s;
    // The titles are plain literals, not localized, because readRows() compares against them. The
    // untitled third cell keeps the comment in the fourth column, where word rows have theirs too.
    xml += u"  <row freeze='true'>\n"_s + boldCell(u"Name"_s) + boldCell(u"Stop List"_s)
        + u"   <col/>\n"_s + boldCell(u"Comment"_s) + u"  </row>\n"_s;
    xml += u"  <row>\n"_s + plainCell(list.name()) + plainCell(yesOrNo(list.typeValue() == 1))
        + u"   <col/>\n"_s + plainCell(list.plainTextComment()) + u"  </row>\n"_s;
    xml += u"  <row/>\n"_s;
    xml += u"  <row freeze='true'>\n"_s + boldCell(u"Word or Regex"_s) + boldCell(u"Enabled"_s)
        + boldCell(u"Regex"_s) + boldCell(u"Comment"_s) + u"  </row>\n"_s;
    for (const VKTWord *word : words) {
        xml += u"  <row>\n"_s + plainCell(word->text()) + plainCell(yesOrNo(word->enabledValue()))
            + plainCell(yesOrNo(word->regularExpressionValue()))
            + plainCell(word->plainTextComment()) + u"  </row>\n"_s;
    }
    xml += u" </sheet>\n</workbook>\n"_s;
    // List header, list row, empty row and words header make 4, so a list of 3 words announces 7
    // rows.
    sheet.rows = 4 + words.size();
    return sheet;
}

qsizetype detectFirstColumnIn(const QList<VKTSpreadSheetRow> &rows)
{
    if (rows.isEmpty())
        return 0;
    qsizetype first = std::numeric_limits<qsizetype>::max();
    for (const VKTSpreadSheetRow &row : rows) {
        if (row.columns.isEmpty())
            return 0;
        // A row of only empty cells counts as used from its end. Rows {"", "a"} and {"", "", "b"}
        // give 1 and 2, so the result is 1.
        qsizetype used = row.columns.size();
        for (qsizetype index = 0; index < row.columns.size(); ++index) {
            if (!row.columns.at(index).isEmpty()) {
                used = index;
                break;
            }
        }
        first = std::min(first, used);
    }
    return first;
}

Content readRows(const QList<VKTSpreadSheetRow> &rows,
                 const std::function<bool(QString &text)> &acceptText)
{
    Content content;
    const qsizetype f = detectFirstColumnIn(rows);
    bool listRow = false;
    bool wordRows = false;
    QSet<QString> accepted;
    for (const VKTSpreadSheetRow &row : rows) {
        const QStringList &c = row.columns;
        // Guarantees that c.at(f) and c.at(f + 1) exist below; cells further right need their own
        // size check.
        if (c.size() < f + 2)
            continue;
        // A list header needs both titles: a word "Name" must not end the words.
        if (c.at(f) == u"Name"_s && c.at(f + 1) == u"Stop List"_s) {
            listRow = true;
            wordRows = false;
            continue;
        }
        if (c.size() >= f + 3 && c.at(f) == u"Word or Regex"_s && c.at(f + 1) == u"Enabled"_s
            && c.at(f + 2) == u"Regex"_s) {
            wordRows = true;
            listRow = false;
            continue;
        }
        // Only the one row after a list header is read this way, and an empty name cell leaves
        // content.name unset so that the caller can choose another name.
        if (listRow) {
            if (!c.at(f).isEmpty())
                content.name = c.at(f);
            content.type = VKTSpreadSheetImporter::cellIsPositive(c.at(f + 1), true) ? 1 : 2;
            if (c.size() > f + 3)
                content.comment = c.at(f + 3);
            listRow = false;
            continue;
        }
        if (!wordRows || c.at(f).isEmpty())
            continue;
        QString text = c.at(f);
        // acceptText() may change the text, so the duplicate check must follow it: two cells that
        // clean to the same word give one entry, with the flags and comment of the first.
        if (!acceptText(text) || accepted.contains(text))
            continue;
        accepted.insert(text);
        Word word;
        word.text = text;
        word.enabled = VKTSpreadSheetImporter::cellIsPositive(c.at(f + 1), true);
        word.regularExpression
            = c.size() > f + 2 && VKTSpreadSheetImporter::cellIsPositive(c.at(f + 2), false);
        if (c.size() > f + 3)
            word.comment = c.at(f + 3);
        content.words.append(word);
    }
    return content;
}

} // namespace VKTWordListSheet
