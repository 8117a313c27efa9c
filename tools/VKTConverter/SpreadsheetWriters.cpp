/*
 * Turns a workbook read from the converter's input into an XLSX, ODS or CSV file and reports the
 * outcome to the request's replies. runSpreadsheetWriter() checks the target path and the
 * delimiter, writes to a scratch file in the request folder and installs it at the target only
 * when it was written whole. XLSX cells go into libxlsxwriter one by one as they are read, while
 * ODS and CSV are built as text from a workbook held in memory. The formats share numberOf() and
 * dateOf(), so a cell counts as typed or as text alike in each; XLSX and ODS also share SheetShape
 * for widths and frozen panes and SheetNamer for names.
 */
#include "SpreadsheetWriters.h"

#include "ConverterArguments.h"
#include "ProgramSupport.h"
#include "ReplyWriter.h"

#include "Platform/Archiving/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringEncoder>
#include <QTemporaryFile>
#include <QUuid>

#include <xlsxwriter.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace VKTConverterProgram {

namespace {

// --- Values ---

// Excel holds at most this many characters in a cell.
constexpr qsizetype spreadsheetCellCharacters = 32767;
// A sheet of more cells is written in libxlsxwriter's constant-memory mode.
constexpr qint64 constantMemoryCells = 100000;

// A decimal of the plain form "-12.5" (a sign, digits, a point and digits), the form the exports
// write, converted without the locale machinery; any other form is left to QString.
std::optional<double> plainDecimal(QStringView text)
{
    // std::from_chars reads char, not UTF-16, so the text is narrowed into this buffer first; a
    // text of 64 characters or more is left to QString.
    char digits[64];
    if (text.isEmpty() || text.size() >= qsizetype(sizeof digits))
        return std::nullopt;
    bool point = false;
    // A point counts only after at least one digit: "0.5" is read here, while ".5" and "-.5" go to
    // QString.
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c >= u'0' && c <= u'9') {
            ++count;
        } else if (c == u'.' && !point && count > 0) {
            point = true;
        } else if (!(c == u'-' && i == 0)) {
            return std::nullopt;
        }
        digits[i] = char(c);
    }
    // "-" has no digit and "12." ends in its point, so neither is of the plain form.
    if (count == 0 || text.back() == u'.')
        return std::nullopt;
    double value = 0;
    // The conversion must use up the whole text and stay in range, else the caller tries QString.
    const auto [end, error] = std::from_chars(digits, digits + text.size(), value);
    if (error != std::errc() || end != digits + text.size())
        return std::nullopt;
    return value;
}

// The number a cell of a number type holds, read from \a whole, its text.
std::optional<double> numberOf(const WorkbookCell &cell, const QString &whole)
{
    const QStringView text = QStringView(whole).trimmed();
    std::optional<double> value = plainDecimal(text);
    if (!value) {
        bool ok = false;
        value = text.toString().toDouble(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (!std::isfinite(*value))
        return std::nullopt;
    // A percentage is kept as its fraction, as spreadsheets store it: "12.5" becomes 0.125, and
    // shownText() multiplies it back.
    return cell.type == u"percentage"_s ? *value / 100.0 : *value;
}

// For callers that have only the cell; typedValue(), which is handed the text, uses the overload
// above.
std::optional<double> numberOf(const WorkbookCell &cell)
{
    return numberOf(cell, cell.text());
}

// The clock time as written: a zone is read past but not applied, and a time or seconds left out
// are 0.
struct CellDate
{
    int year, month, day, hour, minute, second;
};

// "yyyy-MM-dd HH:mm:ss" with an optional zone: the time as written (the writer's local time).
// The time may be left out, its seconds too; "T" may stand for the space; the zone is "Z" or a
// sign with hours and minutes, a colon between them or not, after an optional space.
std::optional<CellDate> dateOf(const QString &whole)
{
    const QStringView text = QStringView(whole).trimmed();
    qsizetype at = 0;
    // Reads exactly count ASCII digits at the current place and moves past them. On failure
    // neither the place nor the value changes.
    const auto digits = [&](qsizetype count, int *value) {
        if (text.size() - at < count)
            return false;
        int result = 0;
        for (qsizetype i = 0; i < count; ++i) {
            const char16_t c = text.at(at + i).unicode();
            if (c < u'0' || c > u'9')
                return false;
            result = result * 10 + int(c - u'0');
        }
        at += count;
        *value = result;
        return true;
    };
    // Moves past the expected character if it comes next, else stays put; this is how the optional
    // parts below are tried.
    const auto character = [&](char16_t expected) {
        if (at < text.size() && text.at(at) == expected) {
            ++at;
            return true;
        }
        return false;
    };
    CellDate date { 0, 0, 0, 0, 0, 0 };
    if (!digits(4, &date.year) || !character(u'-') || !digits(2, &date.month) || !character(u'-')
        || !digits(2, &date.day))
        return std::nullopt;
    // The time: a space or "T" and two digits; what follows must then be the rest of it.
    if (at + 1 < text.size() && (text.at(at) == u' ' || text.at(at) == u'T')
        && text.at(at + 1).isDigit() && text.at(at + 1).unicode() < 0x80) {
        // isDigit() also accepts digits of other scripts, hence the ASCII bound in the condition.
        // A digit is looked for because a space may lead to a zone instead, as in "2024-03-05
        // +0200".
        ++at;
        if (!digits(2, &date.hour) || !character(u':') || !digits(2, &date.minute))
            return std::nullopt;
        // "10:30" passes with 0 seconds, but "10:30:" fails, as a second colon must be followed by
        // two digits.
        if (character(u':') && !digits(2, &date.second))
            return std::nullopt;
    }
    // The zone is only checked for its form: "2024-03-05 10:00:00 +0200" gives 10:00:00, with no
    // shift.
    if (character(u'Z')) {
    } else if (at < text.size()) {
        character(u' ');
        int zone = 0;
        if (!(character(u'+') || character(u'-')) || !digits(2, &zone))
            return std::nullopt;
        character(u':');
        if (!digits(2, &zone))
            return std::nullopt;
    }
    // Text after the zone, as in "2024-03-05Z x", makes the whole no date.
    if (at != text.size())
        return std::nullopt;
    // A field out of range makes the whole text no date, and the cell is written as text. Years
    // before 1900 are refused as well, since Excel's count of days begins there.
    if (date.year < 1900 || date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31
        || date.hour > 23 || date.minute > 59 || date.second > 59)
        return std::nullopt;
    return date;
}

std::optional<CellDate> dateOf(const WorkbookCell &cell)
{
    return dateOf(cell.text());
}

// Types are compared by name. "date" has a branch of its own in the callers, and a cell of any
// other type is text.
bool isNumberType(const QString &type)
{
    return type == u"integer"_s || type == u"float"_s || type == u"percentage"_s;
}

// The decimals a pattern of the plain form "0", "0.00" or "0.0%" shows.
std::optional<int> patternDecimals(const QString &pattern)
{
    // Digits may be grouped, but the whole part must end in 0: "#,##0.00" gives 2 decimals, "0.0%"
    // gives 1 and "0" gives 0, while "0.0#", a date pattern or an empty pattern gives none.
    static const QRegularExpression form(u"^[#0,]*0(?:\\.(0+))?%?$"_s);
    const QRegularExpressionMatch match = form.match(pattern);
    if (!match.hasMatch())
        return std::nullopt;
    return int(match.capturedLength(1));
}

// The text a cell shows where only text can stand (CSV).
QString shownText(const WorkbookCell &cell)
{
    // A number or date that does not parse falls through to the cell's own text at the end.
    if (isNumberType(cell.type)) {
        if (const std::optional<double> value = numberOf(cell)) {
            if (cell.type == u"integer"_s) {
                // Beyond 64 bits a whole number keeps its text, never wrapped around.
                if (std::fabs(*value) < 9.2e18)
                    return QString::number(qint64(std::llround(*value)));
                return cell.text().trimmed();
            }
            // 0.125 shows as "12.5%" with the pattern "0.0%" and as "12.50%" without a usable one,
            // matching the "0.00%" that XLSXFormats falls back on.
            if (cell.type == u"percentage"_s)
                return QString::number(*value * 100.0, 'f',
                                       patternDecimals(cell.numericFormat).value_or(2))
                    + u'%';
            // A float whose pattern tells no decimals keeps the digits it was written with.
            if (const std::optional<int> decimals = patternDecimals(cell.numericFormat))
                return QString::number(*value, 'f', *decimals);
            return cell.text().trimmed();
        }
    } else if (cell.type == u"date"_s) {
        // The form is made uniform: "2024-03-05T10:30Z" becomes "2024-03-05 10:30:00", the 19
        // characters longestShownLine() counts on.
        if (const std::optional<CellDate> date = dateOf(cell)) {
            return u"%1-%2-%3 %4:%5:%6"_s.arg(date->year, 4, 10, QChar(u'0'))
                .arg(date->month, 2, 10, QChar(u'0'))
                .arg(date->day, 2, 10, QChar(u'0'))
                .arg(date->hour, 2, 10, QChar(u'0'))
                .arg(date->minute, 2, 10, QChar(u'0'))
                .arg(date->second, 2, 10, QChar(u'0'));
        }
    }
    return cell.text();
}

// A cell's value as its type reads it: a number, a date, or neither (text).
struct TypedValue
{
    // At most one of the two is set. Neither is set for text, nor for a number or date cell whose
    // text did not parse, which the XLSX writer then treats as text.
    std::optional<double> number;
    std::optional<CellDate> date;
};

// The value of \a cell, whose text is \a text.
TypedValue typedValue(const WorkbookCell &cell, const QString &text)
{
    if (isNumberType(cell.type))
        return { numberOf(cell, text), std::nullopt };
    if (cell.type == u"date"_s)
        return { std::nullopt, dateOf(text) };
    return {};
}

// The length of the longest line a cell shows: that of its typed value when it has one.
qsizetype longestShownLine(const WorkbookCell &cell, const QString &text, const TypedValue &value)
{
    // The formatted text counts, not the source: a float "3.14159" with the pattern "0.00"
    // measures 4 characters.
    if (value.number)
        return shownText(cell).size();
    if (value.date)
        return 19; // "yyyy-MM-dd HH:mm:ss"
    qsizetype longest = 0;
    for (const QStringView line : QStringView(text).tokenize(u'\n'))
        longest = std::max(longest, line.size());
    return longest;
}

// The shape of a sheet gathered cell by cell: the width of each column (the widest width given
// on its cells, else for an autofit column its longest line, in characters with a little room,
// else none: 0) and where the frozen panes end (the rows down to the last frozen one, the
// columns up to the last frozen cell's).
class SheetShape
{
public:
    // Must be called before the cells of each row, as it sets the column back to 0. Marking the
    // third row alone as frozen gives 3 frozen rows: those above it are included.
    void beginRow(bool freeze)
    {
        ++m_row;
        if (freeze)
            m_frozenRows = int(m_row) + 1;
        m_column = 0;
    }

    // Answers the column \a cell begins in.
    qsizetype addCell(const WorkbookCell &cell, const QString &text, const TypedValue &value)
    {
        // A cell's column is the sum of the spans before it: after a first cell of span 3 the next
        // one begins in column 3.
        const qsizetype column = m_column;
        m_column += cell.span;
        // The three lists grow together and share their index. New entries start as 0 and false,
        // so columns passed over by a span have no width of their own.
        if (m_widths.size() <= column) {
            m_widths.resize(column + 1);
            m_autofit.resize(column + 1);
            m_longest.resize(column + 1);
        }
        // A spanning cell's width, autofit and freeze count for its first column only. Its text is
        // not measured at all, since it spreads over several columns.
        m_widths[column] = std::max(m_widths[column], double(cell.width));
        m_autofit[column] = m_autofit[column] || cell.autofitColumn;
        if (cell.freeze)
            m_frozenColumns = std::max(m_frozenColumns, int(column) + 1);
        // A column with a width given keeps it whatever its content: its lines are not measured.
        if (cell.span == 1 && m_widths[column] == 0)
            m_longest[column] = std::max(m_longest[column], longestShownLine(cell, text, value));
        return column;
    }

    // The index of the current row, from 0; -1 until the first beginRow().
    qint64 row() const { return m_row; }

    QList<double> widths() const
    {
        QList<double> widths = m_widths;
        for (qsizetype c = 0; c < widths.size(); ++c) {
            // The length is taken times 1.1 plus 2 and held between 8.43 and 100: 20 characters
            // give 24, 3 give 8.43 and 95 give 100.
            if (widths[c] == 0 && m_autofit[c] && m_longest[c] > 0)
                widths[c] = std::min(100.0, std::max(8.43, double(m_longest[c]) * 1.1 + 2));
        }
        return widths;
    }

    // Counts, not indexes: the frozen rows first, then the frozen columns.
    std::pair<int, int> frozenPanes() const { return { m_frozenRows, m_frozenColumns }; }

private:
    qint64 m_row = -1;
    qsizetype m_column = 0;
    int m_frozenRows = 0;
    int m_frozenColumns = 0;
    QList<double> m_widths;
    QList<bool> m_autofit;
    QList<qsizetype> m_longest;
};

// Runs a sheet held in memory through the gathering that XLSXWriter does cell by cell, so that ODS
// gets the same widths and panes.
SheetShape shapeOf(const WorkbookSheet &sheet)
{
    SheetShape shape;
    for (const WorkbookRow &row : sheet.rows) {
        shape.beginRow(row.freeze);
        for (const WorkbookCell &cell : row.cells)
            shape.addCell(cell, cell.text(), typedValue(cell, cell.text()));
    }
    return shape;
}

std::pair<int, int> frozenPanes(const WorkbookSheet &sheet)
{
    return shapeOf(sheet).frozenPanes();
}

QList<double> columnWidths(const WorkbookSheet &sheet)
{
    return shapeOf(sheet).widths();
}

// Counted in columns, not cells: a cell of span 3 counts as 3. csvBytes() pads shorter rows to
// this width.
qsizetype widestRow(const WorkbookSheet &sheet)
{
    qsizetype widest = 0;
    for (const WorkbookRow &row : sheet.rows) {
        qsizetype columns = 0;
        for (const WorkbookCell &cell : row.cells)
            columns += cell.span;
        widest = std::max(widest, columns);
    }
    return widest;
}

// --- XLSX ---

lxw_color_t colorValue(const QString &color)
{
    // The leading "#" is skipped: "#FF8000" is read as 0xFF8000. Callers test for an empty color
    // first.
    return lxw_color_t(QStringView(color).mid(1).toUInt(nullptr, 16));
}

// UTF-8 of cell texts as libxlsxwriter takes them, made in one buffer that keeps its storage
// from cell to cell.
class XLSXText
{
public:
    // \a text cut to what a cell holds: past 32,767 characters to 32,766 and "…".
    const char *cut(const QString &text)
    {
        // The pointer returned leads into the one shared buffer and holds only until the next
        // call.
        if (text.size() <= spreadsheetCellCharacters)
            return utf8(text);
        // One character is given up for the "…", and one more where the cut would part a surrogate
        // pair and leave half a character.
        qsizetype end = spreadsheetCellCharacters - 1;
        if (text.at(end - 1).isHighSurrogate())
            --end;
        return utf8(QString(text.left(end) + u'…'));
    }

private:
    const char *utf8(QStringView text)
    {
        // requiredSpace() is the most the encoder can need; the buffer is cut to what was really
        // written at the end. QByteArray keeps a zero behind its bytes, which makes the result a C
        // string.
        m_bytes.resize(m_encoder.requiredSpace(text.size()));
        // ASCII copied as it is, the rest from the first other character on by the encoder.
        char *out = m_bytes.data();
        qsizetype ascii = 0;
        while (ascii < text.size() && text[ascii].unicode() < 0x80) {
            out[ascii] = char(text[ascii].unicode());
            ++ascii;
        }
        char *end = ascii == text.size()
            ? out + ascii
            : m_encoder.appendToBuffer(out + ascii, text.sliced(ascii));
        m_bytes.resize(end - m_bytes.constData());
        return m_bytes.constData();
    }

    // Stateless, so that an unpaired surrogate at the end of one text is not carried over into the
    // next.
    QStringEncoder m_encoder { QStringEncoder::Utf8, QStringEncoder::Flag::Stateless };
    QByteArray m_bytes;
};

// What a whole cell looks like in the file: the key of its format.
struct XLSXLook
{
    QString pattern;
    bool wrap = false;
    QString textAlignment;
    QString verticalAlignment;
    QString backgroundColor;
    bool bold = false;
    QString textColor;

    // Must compare the same fields as qHash() below. A field added to the struct belongs in both,
    // and in the list in cellFormat() that fills the struct by position.
    bool operator==(const XLSXLook &other) const
    {
        return wrap == other.wrap && bold == other.bold && pattern == other.pattern
            && textAlignment == other.textAlignment && verticalAlignment == other.verticalAlignment
            && backgroundColor == other.backgroundColor && textColor == other.textColor;
    }
};

size_t qHash(const XLSXLook &look, size_t seed = 0)
{
    return qHashMulti(seed, look.pattern, look.wrap, look.textAlignment, look.verticalAlignment,
                      look.backgroundColor, look.bold, look.textColor);
}

// Hands out one libxlsxwriter format per look and reuses it, so a million cells of the same look
// add a single format. The formats belong to the workbook and are freed with it: no pointer from
// here may be used after that.
class XLSXFormats
{
public:
    explicit XLSXFormats(lxw_workbook *workbook)
        : m_workbook(workbook)
    { }

    // The format of a whole cell; null for a cell without any look of its own. \a breaks: its
    // text holds a line feed.
    lxw_format *cellFormat(const WorkbookCell &cell, bool breaks, bool bold)
    {
        // Most cells of a table have no look of their own: text, or a number without a pattern
        // (a percentage and a date always have one).
        if (!bold && !cell.wrap && cell.textAlignment.isEmpty() && cell.verticalAlignment.isEmpty()
            && cell.backgroundColor.isEmpty() && cell.textColor.isEmpty() && !breaks
            && (cell.type.isEmpty()
                || (cell.type != u"percentage"_s && cell.type != u"date"_s
                    && (cell.numericFormat.isEmpty() || !isNumberType(cell.type)))))
            return nullptr;
        // A line feed turns wrapping on, since Excel shows the break only in a wrapped cell.
        XLSXLook look { cell.numericFormat,     cell.wrap || breaks,  cell.textAlignment,
                        cell.verticalAlignment, cell.backgroundColor, bold,
                        cell.textColor };
        // The pattern is made to fit the type. "0.0" on a percentage becomes "0.0%", as a stored
        // 0.125 would otherwise show as 0.1 and not 12.5%. A text cell loses its pattern, so that
        // text cells differing in nothing else share one format.
        if (cell.type == u"percentage"_s && !look.pattern.contains(u'%'))
            look.pattern = look.pattern.isEmpty() ? u"0.00%"_s : look.pattern + u'%';
        else if (cell.type == u"date"_s && look.pattern.isEmpty())
            look.pattern = u"yyyy-mm-dd hh:mm:ss"_s;
        else if (!isNumberType(cell.type) && cell.type != u"date"_s)
            look.pattern.clear();
        // A number or date without a pattern of its own looks plain too.
        if (look == XLSXLook {})
            return nullptr;
        if (lxw_format *known = m_formats.value(look))
            return known;
        lxw_format *format = workbook_add_format(m_workbook);
        if (!look.pattern.isEmpty())
            format_set_num_format(format, look.pattern.toUtf8().constData());
        if (look.wrap)
            format_set_text_wrap(format);
        if (cell.textAlignment == u"left"_s)
            format_set_align(format, LXW_ALIGN_LEFT);
        else if (cell.textAlignment == u"center"_s)
            format_set_align(format, LXW_ALIGN_CENTER);
        else if (cell.textAlignment == u"right"_s)
            format_set_align(format, LXW_ALIGN_RIGHT);
        if (cell.verticalAlignment == u"top"_s)
            format_set_align(format, LXW_ALIGN_VERTICAL_TOP);
        else if (cell.verticalAlignment == u"center"_s)
            format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
        else if (cell.verticalAlignment == u"bottom"_s)
            format_set_align(format, LXW_ALIGN_VERTICAL_BOTTOM);
        if (!cell.backgroundColor.isEmpty()) {
            // The background color is drawn as the fill of a pattern, so a solid pattern goes with
            // it.
            format_set_pattern(format, LXW_PATTERN_SOLID);
            format_set_bg_color(format, colorValue(cell.backgroundColor));
        }
        if (bold)
            format_set_bold(format);
        if (!cell.textColor.isEmpty())
            format_set_font_color(format, colorValue(cell.textColor));
        m_formats.insert(look, format);
        return format;
    }

    // The font of a run of rich text; null for the plain look.
    lxw_format *runFormat(const WorkbookRun &run, const QString &cellColor)
    {
        // A run without a color takes the cell's, because the font of a run stands in place of the
        // cell's font.
        const QString color = run.color.isEmpty() ? cellColor : run.color;
        if (!run.bold && color.isEmpty())
            return nullptr;
        // Bold is part of the key: "b#FF0000" and "#FF0000" are two formats, and "b" alone is bold
        // without a color.
        const QString key = (run.bold ? u"b"_s : QString()) + color;
        if (lxw_format *known = m_runFormats.value(key))
            return known;
        lxw_format *format = workbook_add_format(m_workbook);
        if (run.bold)
            format_set_bold(format);
        if (!color.isEmpty())
            format_set_font_color(format, colorValue(color));
        m_runFormats.insert(key, format);
        return format;
    }

private:
    lxw_workbook *m_workbook;
    QHash<XLSXLook, lxw_format *> m_formats;
    QHash<QString, lxw_format *> m_runFormats;
};

QString xlsxProblem(lxw_error error)
{
    return u"The spreadsheet cannot be written: %1"_s.arg(QString::fromUtf8(lxw_strerror(error)));
}

// Writes one cell: first the merged range if it spans, then the first that applies of number,
// date, rich text, blank and plain text. A parsed number or date therefore wins over the looks of
// its runs.
lxw_error writeXLSXCell(lxw_worksheet *sheet, XLSXFormats &formats, XLSXText &texts, lxw_row_t row,
                        lxw_col_t column, const WorkbookCell &cell, const QString &text,
                        const TypedValue &value)
{
    const bool rich = cell.isRich();
    // Bold goes into the cell's format only when each run that has text is bold. For a rich cell
    // false is passed on instead, as its runs carry their own fonts.
    const bool wholeBold = !cell.runs.isEmpty()
        && std::all_of(cell.runs.begin(), cell.runs.end(),
                       [](const WorkbookRun &run) { return run.bold || run.text.isEmpty(); });
    lxw_format *format = formats.cellFormat(cell, text.contains(u'\n'), wholeBold && !rich);
    // libxlsxwriter merges no range of a single cell, hence the test. Both ends of the range are
    // included: a span of 3 at column 2 covers columns 2 to 4.
    if (cell.span > 1) {
        const lxw_error merged
            = worksheet_merge_range(sheet, row, column, row, lxw_col_t(column + cell.span - 1),
                                    rich ? "" : texts.cut(text), format);
        // A rich or typed value then takes the first cell of the range.
        if (merged != LXW_NO_ERROR || (!rich && !isNumberType(cell.type) && cell.type != u"date"_s))
            return merged;
    }
    if (value.number)
        return worksheet_write_number(sheet, row, column, *value.number, format);
    // A date is stored as a plain number that shows as a date only through its pattern, which
    // cellFormat() gives to each date cell.
    if (value.date) {
        lxw_datetime written { value.date->year, value.date->month,  value.date->day,
                               value.date->hour, value.date->minute, double(value.date->second) };
        return worksheet_write_datetime(sheet, row, column, &written, format);
    }
    if (rich) {
        // Runs of at most the cell's characters in all.
        std::vector<QByteArray> pieces;
        // The tuples only point to their text, so the bytes in pieces must live until the write
        // call returns.
        std::vector<lxw_rich_string_tuple> tuples;
        // The characters the cell may still take: with runs of 30,000 and 5,000 characters the
        // second is cut to 2,767.
        qsizetype left = spreadsheetCellCharacters;
        for (const WorkbookRun &run : cell.runs) {
            if (run.text.isEmpty() || left <= 0)
                continue;
            const QString piece = run.text.left(left);
            left -= piece.size();
            pieces.push_back(piece.toUtf8());
            tuples.push_back({ formats.runFormat(run, cell.textColor), nullptr });
        }
        // The pointers are taken only now that both vectors have stopped growing. Taken in the
        // loop above, pointers to tuples would dangle as soon as the vector moved its storage.
        std::vector<lxw_rich_string_tuple *> pointers;
        for (size_t i = 0; i < tuples.size(); ++i) {
            tuples[i].string = pieces[i].data();
            pointers.push_back(&tuples[i]);
        }
        // libxlsxwriter finds the end of the list by this null pointer.
        pointers.push_back(nullptr);
        // A rich string needs at least two pieces; a cell with fewer goes on to the plain writing
        // below.
        if (tuples.size() >= 2)
            return worksheet_write_rich_string(sheet, row, column, pointers.data(), format);
    }
    // An empty cell is written only for the sake of its look, a fill for instance; without one
    // nothing is put in the file.
    if (text.isEmpty())
        return format ? worksheet_write_blank(sheet, row, column, format) : LXW_NO_ERROR;
    return worksheet_write_string(sheet, row, column, texts.cut(text), format);
}

// The names sheets get, one after the other (see sheetNames()).
class SheetNamer
{
public:
    QString nameFor(const QString &given)
    {
        static const QRegularExpression forbidden(u"[:\\\\/?*\\[\\]]"_s);
        static const QRegularExpression control(u"[\\x00-\\x1f]"_s);
        // Counts all sheets, named or not, so an unnamed third sheet becomes "Sheet3".
        ++m_count;
        QString name = given.trimmed();
        name.replace(forbidden, u"_"_s);
        name.remove(control);
        // A name may neither start nor end with an apostrophe.
        while (name.startsWith(u'\''))
            name.remove(0, 1);
        while (name.endsWith(u'\''))
            name.chop(1);
        if (name.isEmpty())
            name = u"Sheet%1"_s.arg(m_count);
        // Excel allows 31 characters. The fallback above has made sure the name is not empty, so
        // there is a last character to test; half a surrogate pair left by the cut is dropped.
        name = name.left(31);
        if (name.at(name.size() - 1).isHighSurrogate())
            name.chop(1);
        // Excel compares sheet names without regard to case, hence the lower case in the set:
        // "Data" and "data" become "Data" and "data (2)". The suffix goes on the base each time,
        // not on the last try, and the base is shortened to stay within 31: " (2)" leaves it 27
        // characters.
        const QString base = name;
        for (int n = 2; m_taken.contains(name.toLower()); ++n) {
            const QString suffix = u" (%1)"_s.arg(n);
            name = base.left(31 - suffix.size()) + suffix;
        }
        m_taken.insert(name.toLower());
        return name;
    }

private:
    QSet<QString> m_taken;
    qsizetype m_count = 0;
};

// Writes each cell into the workbook as the reader hands it on; what needs the whole sheet (the
// widths of its columns, its frozen panes) is gathered on the way and set when the sheet ends.
class XLSXWriter : public WorkbookReceiver
{
public:
    explicit XLSXWriter(lxw_workbook *book)
        : m_book(book)
        , m_formats(book)
    { }

    void beginSheet(const QString &name) override
    {
        // The sheet before is ended first, while m_shape still holds its widths and panes; the
        // shape is started anew below.
        endSheet();
        if (m_error != LXW_NO_ERROR)
            return;
        m_sheet = workbook_add_worksheet(m_book, m_names.nameFor(name).toUtf8().constData());
        // workbook_add_worksheet() answers with a null pointer and no error code, so one is chosen
        // here for the message.
        if (!m_sheet)
            m_error = LXW_ERROR_SHEETNAME_ALREADY_USED;
        m_shape = SheetShape();
    }

    void beginRow(const WorkbookRow &row) override { m_shape.beginRow(row.freeze); }

    bool cell(const WorkbookCell &cell, QString *problem) override
    {
        // The first error sticks: after it no further cell is written, and each call answers false
        // with the same problem.
        if (m_error == LXW_NO_ERROR) {
            const QString text = cell.text();
            const TypedValue value = typedValue(cell, text);
            // Must run exactly once per cell, as it both measures the cell and moves the column
            // on. The row only ever counts up, which constant-memory mode needs: it holds just the
            // current row and cannot go back to an earlier one.
            const qsizetype column = m_shape.addCell(cell, text, value);
            m_error = writeXLSXCell(m_sheet, m_formats, m_texts, lxw_row_t(m_shape.row()),
                                    lxw_col_t(column), cell, text, value);
        }
        if (m_error == LXW_NO_ERROR)
            return true;
        *problem = xlsxProblem(m_error);
        return false;
    }

    // Ends the last sheet (a workbook without any has one empty sheet) and writes the file.
    bool finish(QString *problem)
    {
        // m_sheet is null here only when no sheet was begun; the empty name then becomes "Sheet1".
        if (!m_sheet && m_error == LXW_NO_ERROR)
            beginSheet(QString());
        endSheet();
        // Called after an error too, since closing also frees the workbook, and m_book must not be
        // used afterwards. An earlier error is kept in preference to the one from closing.
        const lxw_error closed = workbook_close(m_book);
        if (m_error == LXW_NO_ERROR)
            m_error = closed;
        if (m_error == LXW_NO_ERROR)
            return true;
        *problem = xlsxProblem(m_error);
        return false;
    }

private:
    // What needs the whole sheet: the widths of its columns, its frozen panes.
    void endSheet()
    {
        if (!m_sheet || m_error != LXW_NO_ERROR)
            return;
        const QList<double> widths = m_shape.widths();
        for (qsizetype c = 0; c < widths.size() && m_error == LXW_NO_ERROR; ++c) {
            // A column of width 0 has none gathered and keeps the default.
            if (widths.at(c) > 0)
                m_error = worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c), widths.at(c),
                                               nullptr);
        }
        // worksheet_freeze_panes() takes the first cell that still scrolls, whose row and column
        // equal the counts of frozen rows and columns.
        const auto [rows, columns] = m_shape.frozenPanes();
        if (m_error == LXW_NO_ERROR && (rows > 0 || columns > 0))
            worksheet_freeze_panes(m_sheet, lxw_row_t(rows), lxw_col_t(columns));
        // Null marks the sheet as ended, so that a further call does nothing.
        m_sheet = nullptr;
    }

    lxw_workbook *m_book;
    XLSXFormats m_formats;
    XLSXText m_texts;
    SheetNamer m_names;
    SheetShape m_shape;
    lxw_worksheet *m_sheet = nullptr;
    lxw_error m_error = LXW_NO_ERROR;
};

// --- ODS ---

QString odsEscaped(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            result += u"&amp;"_s;
            break;
        case u'<':
            result += u"&lt;"_s;
            break;
        case u'>':
            result += u"&gt;"_s;
            break;
        case u'"':
            result += u"&quot;"_s;
            break;
        default:
            // XML 1.0 does not allow the other control characters, and a single one would make the
            // whole part unreadable, so they are dropped.
            if (c.unicode() >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r')
                result += c;
        }
    }
    return result;
}

// Text of a paragraph: a space after a space or at the start as text:s, a tab as text:tab.
QString odsParagraphText(QStringView text, bool atStart)
{
    QString result;
    // ODF readers fold a run of spaces into one and drop spaces at the start of a paragraph, so
    // "a", two spaces and "b" are written as one plain space followed by a text:s element.
    bool afterSpace = atStart;
    for (const QChar c : text) {
        if (c == u' ') {
            result += afterSpace ? u"<text:s/>"_s : u" "_s;
            afterSpace = true;
            continue;
        }
        afterSpace = false;
        // A carriage return is dropped: it is what "\r\n" leaves behind when the text is split at
        // "\n".
        if (c == u'\t')
            result += u"<text:tab/>"_s;
        else if (c != u'\r')
            result += odsEscaped(QStringView(&c, 1));
    }
    return result;
}

// Hands out style names for cells, runs and columns, equal looks sharing a name, and collects the
// definitions on the way. As names are made while the body is written, definitions() is complete
// only after the last cell.
class ODSStyles
{
public:
    QString cellStyle(const WorkbookCell &cell, bool bold)
    {
        // The data style is settled first, so that its definition stands before that of the cell
        // style naming it. An integer gets none, nor does a float whose pattern tells no decimals.
        QString dataStyle;
        if (cell.type == u"percentage"_s)
            dataStyle = percentageStyle(patternDecimals(cell.numericFormat).value_or(2));
        else if (cell.type == u"float"_s && patternDecimals(cell.numericFormat))
            dataStyle = numberStyle(*patternDecimals(cell.numericFormat));
        else if (cell.type == u"date"_s)
            dataStyle = u"Ndate"_s;
        QString properties;
        if (!cell.backgroundColor.isEmpty())
            properties += u" fo:background-color=\"%1\""_s.arg(cell.backgroundColor);
        if (cell.wrap || cell.text().contains(u'\n'))
            properties += u" fo:wrap-option=\"wrap\""_s;
        // ODF has its own words: "center" is "middle" vertically, and "left" and "right" become
        // "start" and "end" below.
        if (cell.verticalAlignment == u"top"_s)
            properties += u" style:vertical-align=\"top\""_s;
        else if (cell.verticalAlignment == u"center"_s)
            properties += u" style:vertical-align=\"middle\""_s;
        else if (cell.verticalAlignment == u"bottom"_s)
            properties += u" style:vertical-align=\"bottom\""_s;
        QString paragraph;
        if (cell.textAlignment == u"left"_s)
            paragraph = u"start"_s;
        else if (cell.textAlignment == u"center"_s)
            paragraph = u"center"_s;
        else if (cell.textAlignment == u"right"_s)
            paragraph = u"end"_s;
        QString textProperties;
        if (bold)
            textProperties += u" fo:font-weight=\"bold\""_s;
        if (!cell.textColor.isEmpty())
            textProperties += u" fo:color=\"%1\""_s.arg(cell.textColor);
        if (dataStyle.isEmpty() && properties.isEmpty() && paragraph.isEmpty()
            && textProperties.isEmpty())
            return {};
        // The key is made of the finished XML pieces, so cells share a style when their
        // definitions would read the same.
        const QString key
            = dataStyle + u'|' + properties + u'|' + paragraph + u'|' + textProperties;
        // Names are never empty, so an empty result means that the key is new.
        if (const QString known = m_cellStyles.value(key); !known.isEmpty())
            return known;
        const QString name = u"ce%1"_s.arg(m_cellStyles.size() + 1);
        m_cellStyles.insert(key, name);
        m_definitions += u"<style:style style:name=\"%1\" style:family=\"table-cell\""_s.arg(name);
        if (!dataStyle.isEmpty())
            m_definitions += u" style:data-style-name=\"%1\""_s.arg(dataStyle);
        m_definitions += u">"_s;
        if (!properties.isEmpty())
            m_definitions += u"<style:table-cell-properties%1/>"_s.arg(properties);
        if (!paragraph.isEmpty())
            m_definitions += u"<style:paragraph-properties fo:text-align=\"%1\"/>"_s.arg(paragraph);
        if (!textProperties.isEmpty())
            m_definitions += u"<style:text-properties%1/>"_s.arg(textProperties);
        m_definitions += u"</style:style>"_s;
        return name;
    }

    // Unlike runFormat(), this does not fall back on the cell's color, as a span inherits from the
    // style of its cell. An empty answer tells odsCell() to write no span.
    QString textStyle(const WorkbookRun &run)
    {
        if (!run.bold && run.color.isEmpty())
            return {};
        const QString key = (run.bold ? u"b"_s : QString()) + run.color;
        if (const QString known = m_textStyles.value(key); !known.isEmpty())
            return known;
        const QString name = u"T%1"_s.arg(m_textStyles.size() + 1);
        m_textStyles.insert(key, name);
        m_definitions
            += u"<style:style style:name=\"%1\" style:family=\"text\"><style:text-properties"_s.arg(
                name);
        if (run.bold)
            m_definitions += u" fo:font-weight=\"bold\""_s;
        if (!run.color.isEmpty())
            m_definitions += u" fo:color=\"%1\""_s.arg(run.color);
        m_definitions += u"/></style:style>"_s;
        return name;
    }

    QString columnStyle(double width)
    {
        // Widths that agree to two decimals share a style. A width of 20 comes out as 20 × 0.075 +
        // 0.05, so "1.550in".
        const QString key = QString::number(width, 'f', 2);
        if (const QString known = m_columnStyles.value(key); !known.isEmpty())
            return known;
        const QString name = u"co%1"_s.arg(m_columnStyles.size() + 1);
        m_columnStyles.insert(key, name);
        // A width in characters of the default font, about 0.075 in each with its margin.
        m_definitions
            += u"<style:style style:name=\"%1\" style:family=\"table-column\">"
               "<style:table-column-properties style:column-width=\"%2in\"/>"
               "</style:style>"_s.arg(name, QString::number(width * 0.075 + 0.05, 'f', 3));
        return name;
    }

    QString definitions() const { return m_definitions; }

private:
    QString percentageStyle(int decimals)
    {
        const QString name = u"Npercent%1"_s.arg(decimals);
        if (!m_dataStyles.contains(name)) {
            m_dataStyles.insert(name);
            // The percent sign in the text element survives arg(), which replaces only a "%"
            // followed by a digit.
            m_definitions += u"<number:percentage-style style:name=\"%1\"><number:number "
                             "number:decimal-places=\"%2\" number:min-integer-digits=\"1\"/>"
                             "<number:text>%</number:text></number:percentage-style>"_s.arg(
                                 name, QString::number(decimals));
        }
        return name;
    }
    QString numberStyle(int decimals)
    {
        const QString name = u"Nnumber%1"_s.arg(decimals);
        if (!m_dataStyles.contains(name)) {
            m_dataStyles.insert(name);
            m_definitions += u"<number:number-style style:name=\"%1\"><number:number "
                             "number:decimal-places=\"%2\" number:min-integer-digits=\"1\"/>"
                             "</number:number-style>"_s.arg(name, QString::number(decimals));
        }
        return name;
    }

    QHash<QString, QString> m_cellStyles;
    QHash<QString, QString> m_textStyles;
    QHash<QString, QString> m_columnStyles;
    QSet<QString> m_dataStyles;
    // The date style is there from the start, so cellStyle() can name "Ndate" without registering
    // it. Its parts show a date as shownText() writes it.
    QString m_definitions
        = u"<number:date-style style:name=\"Ndate\"><number:year number:style=\"long\"/>"
          "<number:text>-</number:text><number:month number:style=\"long\"/>"
          "<number:text>-</number:text><number:day number:style=\"long\"/><number:text> "
          "</number:text>"
          "<number:hours number:style=\"long\"/><number:text>:</number:text>"
          "<number:minutes number:style=\"long\"/><number:text>:</number:text>"
          "<number:seconds number:style=\"long\"/></number:date-style>"_s;
};

// Answers the XML of one cell with the covered cells behind it, and adds the styles it needs to
// the shared ones. A cell that is typed always has some text, as an empty text parses neither as a
// number nor as a date.
QString odsCell(const WorkbookCell &cell, ODSStyles &styles)
{
    const bool wholeBold = !cell.runs.isEmpty() && !cell.isRich()
        && std::all_of(cell.runs.begin(), cell.runs.end(),
                       [](const WorkbookRun &run) { return run.bold || run.text.isEmpty(); });
    QString result = u"<table:table-cell"_s;
    const QString style = styles.cellStyle(cell, wholeBold);
    if (!style.isEmpty())
        result += u" table:style-name=\"%1\""_s.arg(style);
    if (cell.span > 1)
        result += u" table:number-columns-spanned=\"%1\" table:number-rows-spanned=\"1\""_s.arg(
            cell.span);
    const QString text = cell.text();
    bool typed = false;
    if (isNumberType(cell.type)) {
        if (const std::optional<double> value = numberOf(cell)) {
            // 17 significant digits give back exactly the same double when read. A percentage is
            // written as its fraction, "12.5" as 0.125.
            result += u" office:value-type=\"%1\" office:value=\"%2\""_s.arg(
                cell.type == u"percentage"_s ? u"percentage"_s : u"float"_s,
                QString::number(*value, 'g', 17));
            typed = true;
        }
    } else if (cell.type == u"date"_s) {
        if (const std::optional<CellDate> date = dateOf(cell)) {
            // The value wants the ISO form, so the single space of the shown text becomes "T":
            // "2024-03-05T10:30:00".
            result += u" office:value-type=\"date\" office:date-value=\"%1\""_s.arg(
                shownText(cell).replace(u' ', u'T'));
            typed = true;
        }
    }
    // A number or date cell whose text did not parse ends up here as well and is written as a
    // string.
    if (!typed && !text.isEmpty())
        result += u" office:value-type=\"string\""_s;
    if (text.isEmpty()) {
        result += u"/>"_s;
    } else {
        result += u'>';
        // A paragraph per line; the runs' looks as spans.
        QString paragraph = u"<text:p>"_s;
        // The open paragraph carries on from run to run and only a line feed closes it: the runs
        // "a\nb" and "c" give the paragraphs "a" and "bc".
        bool lineStart = true;
        for (const WorkbookRun &run : cell.runs) {
            const QString span = cell.isRich() ? styles.textStyle(run) : QString();
            const QList<QStringView> lines = QStringView(run.text).split(u'\n');
            for (qsizetype l = 0; l < lines.size(); ++l) {
                if (l > 0) {
                    result += paragraph + u"</text:p>"_s;
                    paragraph = u"<text:p>"_s;
                    lineStart = true;
                }
                if (lines.at(l).isEmpty())
                    continue;
                const QString piece = odsParagraphText(lines.at(l), lineStart);
                // Handed on to the next run: if "a " is followed by " b", the second space must
                // become a text:s, or a reader would fold the two into one.
                lineStart = lines.at(l).endsWith(u' ');
                paragraph += span.isEmpty()
                    ? piece
                    : u"<text:span text:style-name=\"%1\">%2</text:span>"_s.arg(span, piece);
            }
        }
        result += paragraph + u"</text:p></table:table-cell>"_s;
    }
    // The columns a span covers still need elements of their own, or the next cell would move
    // left: a span of 3 is followed by two.
    for (int covered = 1; covered < cell.span; ++covered)
        result += u"<table:covered-table-cell/>"_s;
    return result;
}

// The settings refer to tables by name, so names must be the list used for the content part, in
// the order of the sheets. Sheets without frozen panes get no entry.
QByteArray odsSettingsXML(const Workbook &workbook, const QStringList &names)
{
    QString tables;
    for (qsizetype s = 0; s < workbook.sheets.size(); ++s) {
        const auto [rows, columns] = frozenPanes(workbook.sheets.at(s));
        if (rows == 0 && columns == 0)
            continue;
        const auto item = [](const char *name, const char *type, int value) {
            return u"<config:config-item config:name=\"%1\" config:type=\"%2\">%3</config:config-item>"_s
                .arg(QLatin1StringView(name), QLatin1StringView(type), QString::number(value));
        };
        tables
            += u"<config:config-item-map-entry config:name=\"%1\">"_s.arg(odsEscaped(names.at(s)));
        // The mode is 2 in a direction with frozen cells and 0 in one without; the position is the
        // count of frozen columns or rows, where the scrolling part begins.
        tables += item("HorizontalSplitMode", "short", columns > 0 ? 2 : 0);
        tables += item("VerticalSplitMode", "short", rows > 0 ? 2 : 0);
        tables += item("HorizontalSplitPosition", "int", columns);
        tables += item("VerticalSplitPosition", "int", rows);
        tables += item("ActiveSplitRange", "short", 2);
        tables += item("PositionLeft", "int", 0);
        tables += item("PositionRight", "int", columns);
        tables += item("PositionTop", "int", 0);
        tables += item("PositionBottom", "int", rows);
        tables += u"</config:config-item-map-entry>"_s;
    }
    QString xml
        = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<office:document-settings "
          "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
          "xmlns:config=\"urn:oasis:names:tc:opendocument:xmlns:config:1.0\" "
          "office:version=\"1.2\">"
          "<office:settings><config:config-item-set config:name=\"ooo:view-settings\">"
          "<config:config-item-map-indexed config:name=\"Views\"><config:config-item-map-entry>"
          "<config:config-item config:name=\"ViewId\" "
          "config:type=\"string\">view1</config:config-item>"
          "<config:config-item-map-named config:name=\"Tables\">"_s;
    xml += tables;
    xml += u"</config:config-item-map-named></config:config-item-map-entry>"
           "</config:config-item-map-indexed></config:config-item-set></office:settings>"
           "</office:document-settings>"_s;
    return xml.toUtf8();
}

const char odsMimeType[] = "application/vnd.oasis.opendocument.spreadsheet";

// --- Putting the file in place ---

int failWriting(ReplyWriter &replies, const QString &problem)
{
    // The problem is reported in both forms, and the 1 returned lets callers end with "return
    // failWriting(...)".
    replies.warning(problem);
    replies.exceptionInfo(problem);
    return 1;
}

} // namespace

QStringList sheetNames(const Workbook &workbook)
{
    // A new namer for each call, so that repeated calls for one workbook give the same names; the
    // content and settings parts of an ODS file rely on this.
    SheetNamer namer;
    QStringList names;
    for (const WorkbookSheet &sheet : workbook.sheets)
        names << namer.nameFor(sheet.name);
    return names;
}

bool writeXLSXFile(const QString &workbookPath, const QString &path, const QString &scratchFolder,
                   QString *problem, const std::function<void()> &read,
                   const WorkbookLimits &limits)
{
    // A large sheet is written a row at a time, its rows leaving memory as they are done.
    bool large = false;
    {
        // The cells are counted beforehand because libxlsxwriter must be told of constant-memory
        // mode when the workbook is made. An input that cannot be opened or mapped counts as small
        // here.
        QFile input(workbookPath);
        if (input.open(QIODevice::ReadOnly) && input.size() > 0) {
            if (const uchar *bytes = input.map(0, input.size())) {
                large = largestSheetCellCount(QByteArrayView(bytes, input.size()))
                    > constantMemoryCells;
                input.unmap(const_cast<uchar *>(bytes));
            }
        }
    }
    // The options hold a bare pointer to this path, so it is kept in a variable that lives until
    // the function returns.
    QByteArray folder = QFile::encodeName(scratchFolder);
    lxw_workbook_options options {};
    options.constant_memory = large ? LXW_TRUE : LXW_FALSE;
    options.tmpdir = folder.data();
    // Without ZIP64 neither the file nor a part in it could go past 4 GiB.
    options.use_zip64 = LXW_TRUE;
    lxw_workbook *book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!book) {
        *problem = u"The spreadsheet cannot be written: no workbook could be made."_s;
        return false;
    }
    XLSXWriter writer(book);
    // Written a row at a time, the workbook holds no more memory for more cells: only the
    // format's bounds (rows a sheet, columns a row) and the input's size apply.
    WorkbookLimits bounds = limits;
    if (large)
        bounds.maximumCells = std::numeric_limits<qint64>::max();
    // Read on a thread of its own while the cells go into the workbook on this one.
    if (!readWorkbookXMLFileAlongside(workbookPath, writer, problem, bounds)) {
        // Nothing of it is written: the file is made only when the workbook is closed.
        lxw_workbook_free(book);
        QFile::remove(path);
        return false;
    }
    // All cells are in the workbook now, but the file is only put together when the workbook is
    // closed: the caller can report the first step as done.
    if (read)
        read();
    // finish() has closed and freed the workbook whether it succeeded or not, so only the file is
    // left to remove.
    if (!writer.finish(problem)) {
        QFile::remove(path);
        return false;
    }
    return true;
}

namespace {

// A text field a spreadsheet program would take for a formula (or a field starting with a tab or
// carriage return, which some take for one) starts with an apostrophe; typed numbers and dates
// stay as they are.
QString csvText(const WorkbookCell &cell)
{
    const QString value = shownText(cell);
    // The type alone is not enough: an integer cell holding "=A1" does not parse and gets the
    // apostrophe like any text. "-5" stays as it is in a number cell but becomes "'-5" in a text
    // cell.
    const bool typed
        = (isNumberType(cell.type) && numberOf(cell)) || (cell.type == u"date"_s && dateOf(cell));
    if (typed || value.isEmpty())
        return value;
    switch (value.at(0).unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
        return u'\'' + value;
    default:
        return value;
    }
}

} // namespace

QByteArray csvBytes(const Workbook &workbook, QChar delimiter)
{
    // The byte-order mark, EF BB BF in UTF-8, lets Excel recognize the encoding. A workbook
    // without sheets gives just this mark, and of several sheets only the first is written.
    QString text = QChar(0xFEFF);
    if (workbook.sheets.isEmpty())
        return text.toUtf8();
    const WorkbookSheet &sheet = workbook.sheets.first();
    const qsizetype fields = widestRow(sheet);
    for (const WorkbookRow &row : sheet.rows) {
        qsizetype written = 0;
        for (const WorkbookCell &cell : row.cells) {
            // A spanning cell fills its first field and leaves the others empty. With ";" in a
            // sheet four columns wide, "a" of span 2 followed by "b" gives "a;;b;", the last field
            // coming from the padding below.
            for (int piece = 0; piece < cell.span; ++piece) {
                if (written++ > 0)
                    text += delimiter;
                if (piece > 0)
                    continue;
                const QString value = csvText(cell);
                if (value.contains(delimiter) || value.contains(u'"') || value.contains(u'\n')
                    || value.contains(u'\r')) {
                    // Quotes inside the field are doubled: 5" disc is written as "5"" disc". An
                    // apostrophe put in front by csvText() ends up inside the quotes.
                    text += u'"' + QString(value).replace(u"\""_s, u"\"\""_s) + u'"';
                } else {
                    text += value;
                }
            }
        }
        // Rows shorter than the widest are filled up, so that all records have the same number of
        // fields.
        for (; written < fields; ++written) {
            if (written > 0)
                text += delimiter;
        }
        text += u"\r\n"_s;
    }
    return text.toUtf8();
}

QByteArray odsContentXML(const Workbook &workbook)
{
    ODSStyles styles;
    const QStringList names
        = workbook.sheets.isEmpty() ? QStringList { u"Sheet1"_s } : sheetNames(workbook);
    QString body;
    // A workbook without sheets is written as one empty sheet, whose name comes from the same
    // fallback as in writeODS().
    const QList<WorkbookSheet> sheets
        = workbook.sheets.isEmpty() ? QList<WorkbookSheet> { WorkbookSheet {} } : workbook.sheets;
    for (qsizetype s = 0; s < sheets.size(); ++s) {
        const WorkbookSheet &sheet = sheets.at(s);
        body += u"<table:table table:name=\"%1\">"_s.arg(odsEscaped(names.at(s)));
        const QList<double> widths = columnWidths(sheet);
        // Column elements count by their order, so a column without a width still gets one; left
        // out, the widths after it would move to the wrong columns.
        for (const double width : widths) {
            body += width > 0
                ? u"<table:table-column table:style-name=\"%1\"/>"_s.arg(styles.columnStyle(width))
                : u"<table:table-column/>"_s;
        }
        // ODF wants at least one column and one row in a table and one cell in a row; this filler
        // and the two below provide them for empty sheets and rows.
        if (widths.isEmpty())
            body += u"<table:table-column/>"_s;
        for (const WorkbookRow &row : sheet.rows) {
            body += u"<table:table-row>"_s;
            for (const WorkbookCell &cell : row.cells)
                body += odsCell(cell, styles);
            if (row.cells.isEmpty())
                body += u"<table:table-cell/>"_s;
            body += u"</table:table-row>"_s;
        }
        if (sheet.rows.isEmpty())
            body += u"<table:table-row><table:table-cell/></table:table-row>"_s;
        body += u"</table:table>"_s;
    }
    QString xml = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<office:document-content "
                  "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                  "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
                  "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                  "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                  "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
                  "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\" "
                  "office:version=\"1.2\"><office:automatic-styles>"_s;
    // The styles are made while the body is written: the body first, then put in place.
    xml += styles.definitions();
    xml += u"</office:automatic-styles><office:body><office:spreadsheet>"_s;
    xml += body;
    xml += u"</office:spreadsheet></office:body></office:document-content>"_s;
    return xml.toUtf8();
}

bool writeODS(const Workbook &workbook, const QString &path, QString *problem)
{
    const QStringList names
        = workbook.sheets.isEmpty() ? QStringList { u"Sheet1"_s } : sheetNames(workbook);
    // Each part besides the mimetype and the manifest itself is listed here, so a part added to
    // the archive below needs an entry too.
    const QByteArray manifest
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<manifest:manifest "
          "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
          "manifest:version=\"1.2\">"
          "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
          "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>"
          "<manifest:file-entry manifest:full-path=\"content.xml\" "
          "manifest:media-type=\"text/xml\"/>"
          "<manifest:file-entry manifest:full-path=\"styles.xml\" "
          "manifest:media-type=\"text/xml\"/>"
          "<manifest:file-entry manifest:full-path=\"settings.xml\" "
          "manifest:media-type=\"text/xml\"/>"
          "</manifest:manifest>";
    // This part defines nothing: the styles in use stand in content.xml as automatic styles.
    const QByteArray stylesPart
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<office:document-styles "
          "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
          "office:version=\"1.2\"/>";
    Platform::ZipArchive archive;
    Platform::Error error;
    // The mimetype entry has to come first, uncompressed and without an extra field, so that
    // programs can tell the kind of file from its first bytes.
    Platform::ZipEntryOptions stored;
    stored.compressionLevel = 0;
    stored.extendedTimestamp = false;
    Platform::ZipEntryOptions compressed;
    compressed.compressionLevel = 6;
    // The chain stops at the first step that fails and leaves the reason in error. The order of
    // the first two calls matters, as the mimetype must lead the archive.
    const bool written = archive.create(path, &error)
        && archive.addData(QByteArray(odsMimeType), u"mimetype"_s, stored, &error)
        && archive.addData(odsContentXML(workbook), u"content.xml"_s, compressed, &error)
        && archive.addData(stylesPart, u"styles.xml"_s, compressed, &error)
        && archive.addData(odsSettingsXML(workbook, names), u"settings.xml"_s, compressed, &error)
        && archive.addData(manifest, u"META-INF/manifest.xml"_s, compressed, &error)
        && archive.close(&error);
    if (!written) {
        archive.discard();
        *problem = u"The spreadsheet cannot be written: %1"_s.arg(error.localizedDescription());
        return false;
    }
    return true;
}

// Should hold before runSpreadsheetWriter() is called, which takes a key that is neither the Excel
// nor the OpenOffice one as CSV.
bool isSpreadsheetRequest(const ConverterRequest &request)
{
    const QString key = request.targetKey();
    return key == u"writeExcelXML"_s || key == u"writeCSV"_s || key == u"writeOpenOffice"_s;
}

int runSpreadsheetWriter(const ConverterRequest &request, ReplyWriter &replies)
{
    const QString key = request.targetKey();
    // The option named by the target key itself holds the path, percent-encoded: "a%20b" stands
    // for "a b".
    const QString encodedTarget = request.option(key).value_or(QString());
    const QString target
        = QString::fromUtf8(QByteArray::fromPercentEncoding(encodedTarget.toUtf8()));
    // A zero character would end the path early for the operating system, which would then see
    // another file name.
    if (target.isEmpty() || !QDir::isAbsolutePath(target) || target.contains(QChar(0)))
        return failWriting(replies, u"The spreadsheet's file is no absolute path."_s);
    QChar delimiter = u',';
    if (key == u"writeCSV"_s) {
        // A delimiter that is missing or empty leaves the comma. The size counts UTF-16 units, so
        // a character made of a surrogate pair is refused.
        const QString given = request.option(u"delimiter"_s).value_or(QString());
        if (given.size() == 1)
            delimiter = given.at(0);
        else if (!given.isEmpty())
            return failWriting(replies, u"The CSV delimiter is no single character."_s);
        // csvBytes() encloses fields in quotes and ends rows with a line break, so with one of
        // these as the delimiter the fields could not be told apart.
        if (delimiter == u'"' || delimiter == u'\r' || delimiter == u'\n')
            return failWriting(replies, u"A quote or a line break cannot be the CSV delimiter."_s);
    }
    // Three steps, each answered by one done(): input read, file written, file in place. The XLSX
    // branch reports the first through its callback, the other branch directly.
    replies.max(3);
    // Written whole in the request folder, then put in place beside the target.
    const QString scratch
        = QDir(request.requestFolder)
              .filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + u".sheet"_s);
    QString problem;
    bool written = false;
    if (key == u"writeExcelXML"_s) {
        // Each cell is written as it is read.
        written = writeXLSXFile(request.inputPath, scratch, request.requestFolder, &problem,
                                [&] { replies.done(); });
    } else {
        // ODS and CSV need the whole workbook at once: ODS puts its styles before the body, and
        // CSV pads rows to the widest one.
        Workbook workbook;
        if (!readWorkbookXMLFile(request.inputPath, &workbook, &problem))
            return failWriting(replies, problem);
        replies.done();
        if (key == u"writeOpenOffice"_s) {
            written = writeODS(workbook, scratch, &problem);
        } else {
            QFile file(scratch);
            const QByteArray bytes = csvBytes(workbook, delimiter);
            // NewOnly fails on an existing file and never overwrites it. flush() is part of the
            // test because write() may only fill a buffer, and a full disk then shows up here.
            written = file.open(QIODevice::WriteOnly | QIODevice::NewOnly)
                && file.write(bytes) == bytes.size() && file.flush();
            if (!written)
                problem = u"The spreadsheet cannot be written: %1"_s.arg(file.errorString());
        }
    }
    if (!written) {
        // What was written so far is of no use; the target has not been touched at this point.
        QFile::remove(scratch);
        return failWriting(replies, problem);
    }
    replies.done();
    const bool installed = installFile(scratch, target, u"spreadsheet"_s, &problem);
    // Removed whether the installation worked or not, so that no scratch file stays in the request
    // folder.
    QFile::remove(scratch);
    if (!installed)
        return failWriting(replies, problem);
    replies.done();
    // The target is announced only now that the file is in place.
    replies.url(target);
    replies.returnValue(0);
    return 0;
}

} // namespace VKTConverterProgram
