/*
 * Turns an XLSX, ODS, XLS or CSV file into a Sheet of plain text cells. readSheet picks the reader
 * by the first bytes of the file, and each reader hands its cells to a SheetCollector, which
 * enforces the limits and keeps the first fault. The XML formats run through event handlers that
 * abort the parser once the collector has refused something. Shared strings and styles are parsed
 * before the worksheet, because its cells refer to both by index. A reader that fails answers
 * false with a problem text and leaves the caller's Sheet as it was.
 */
#include "SheetReader.h"

#include "Platform/Archiving/ZipReader.h"
#include "Platform/XML/XMLEventParser.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <freexl.h>
#include <sys/resource.h>
#include <unicode/ucnv.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using namespace Qt::StringLiterals;

namespace VKTConverterProgram {

namespace {

// Collects cells within the limits; the first fault is kept and stops the collection.
class SheetCollector
{
public:
    explicit SheetCollector(const SheetLimits &limits)
        : m_limits(limits)
    { }

    // The problem text doubles as the failure flag, so a fault has to be given a text that is not
    // empty.
    bool failed() const { return !m_problem.isEmpty(); }
    const QString &problem() const { return m_problem; }
    void fail(const QString &problem)
    {
        // Later faults often follow from the first one, so they do not replace it.
        if (m_problem.isEmpty())
            m_problem = problem;
    }

    // Row and column from 0. Empty cells are not held.
    bool setCell(qint64 row, qint64 column, const QString &text)
    {
        // After a fault nothing more is stored, and a caller that ignored one false gets false
        // again for the next cell.
        if (failed())
            return false;
        // Empty text returns before the range checks, so blank cells far beyond the limits, which
        // some files carry as mere formatting, do not make the sheet fail.
        if (text.isEmpty())
            return true;
        if (row < 0 || column < 0)
            return fail(u"The sheet names a cell outside of it."_s), false;
        // Positions count from 0, so with a limit of 100 rows the last row accepted is 99. This
        // check must come before the loop below, which would otherwise append rows up to whatever
        // number the file names.
        if (row >= m_limits.maximumRows) {
            fail(u"The sheet has more than %1 rows."_s.arg(m_limits.maximumRows));
            return false;
        }
        if (column >= m_limits.maximumColumns) {
            fail(u"The sheet has more than %1 columns."_s.arg(m_limits.maximumColumns));
            return false;
        }
        if (text.size() > m_limits.maximumCellLength) {
            fail(u"A cell of the sheet holds more than %1 characters."_s.arg(
                m_limits.maximumCellLength));
            return false;
        }
        // Rows that were skipped are filled in as empty lists, so that the index in m_rows stays
        // the row number of the sheet.
        while (m_rows.size() <= row)
            m_rows.append(QStringList());
        QStringList &cells = m_rows[qsizetype(row)];
        // A row is stored as wide as its last filled cell, and the gap before that cell counts
        // too. With 2 cells held, setting column 4 adds 4 + 1 - 2 = 3; setting column 1 again adds
        // 0 and replaces the text.
        const qint64 added = column < cells.size() ? 0 : column + 1 - cells.size();
        if (m_cells + added > m_limits.maximumCells) {
            fail(u"The sheet has more than %1 cells."_s.arg(m_limits.maximumCells));
            return false;
        }
        // Counted only once the bound has been checked, so m_cells stays equal to the summed
        // widths of all rows.
        m_cells += added;
        if (cells.size() <= column) {
            // A new row is likely as wide as the one before it: room for that at once. The
            // cells of that row counted toward the bound, so the room stays within it.
            if (cells.capacity() <= column)
                cells.reserve(qMax(qsizetype(column + 1), m_lastWidth));
            cells.resize(qsizetype(column + 1));
        }
        cells[qsizetype(column)] = text;
        m_lastWidth = cells.size();
        return true;
    }

    // Moves the rows out, so it is called once, at the end, and only after failed() has been found
    // false.
    Sheet take() { return Sheet { std::move(m_rows) }; }

private:
    // A copy, while the handlers below hold references to limits that must outlive them.
    SheetLimits m_limits;
    QList<QStringList> m_rows;
    // The sum of the widths of all rows, gaps included. It bounds the memory for sparse rows,
    // where counting the filled cells would not.
    qint64 m_cells = 0;
    // The width of the row written last, used as a guess for how much room the next new row needs.
    qsizetype m_lastWidth = 0;
    QString m_problem;
};

// Drops the prefix of an XML name, so that "x:row" and "row" both give "row". Workbooks may bind
// the same namespace to any prefix or to none. The result is a view into the name and lives no
// longer than it.
QStringView localName(QStringView name)
{
    const qsizetype colon = name.indexOf(u':');
    return colon < 0 ? name : name.mid(colon + 1);
}

// The attribute of that local name (the first), or a null string.
QString attributeValue(const Platform::XMLAttributes &attributes, QStringView local)
{
    for (const auto &[name, value] : attributes.list()) {
        if (localName(name) == local)
            return value;
    }
    return {};
}

// Matches the prefix as it is written, not the namespace it is bound to. The pieces are compared
// in place, without building "prefix:local" for each attribute.
QString attributeValue(const Platform::XMLAttributes &attributes, QStringView prefix,
                       QStringView local)
{
    for (const auto &[name, value] : attributes.list()) {
        // The length is compared first: it makes at(prefix.size()) a valid index and keeps the
        // prefix and the local name from overlapping within a shorter name.
        if (name.size() == prefix.size() + 1 + local.size() && name.startsWith(prefix)
            && name.at(prefix.size()) == u':' && name.endsWith(local))
            return value;
    }
    return {};
}

QString xmlProblem(const QString &part, const Platform::Error &error)
{
    return u"The part %1 of the workbook is not well-formed XML: %2"_s.arg(
        part, error.localizedDescription());
}

// Parses \a bytes with \a handler; false with a problem naming \a part.
bool parsePart(QByteArrayView bytes, Platform::XMLEventHandler &handler, const QString &part,
               const SheetLimits &limits, SheetCollector *collector, QString *problem)
{
    // The parser gets the same byte bound as the reading of a part, so bytes that came from
    // elsewhere are held to it too.
    Platform::XMLEventParser::Limits parserLimits;
    parserLimits.maximumInputBytes = limits.maximumPartBytes;
    Platform::XMLEventParser parser(handler, parserLimits);
    Platform::Error error;
    const bool parsed = parser.parse(bytes, &error);
    // Asked before the parser's own result: a handler that aborted has left the real reason in the
    // collector, and the parser's error would only tell that the parse stopped. The collector may
    // be null for parts that store no cells.
    if (collector && collector->failed()) {
        *problem = collector->problem();
        return false;
    }
    if (!parsed) {
        *problem = xmlProblem(part, error);
        return false;
    }
    return true;
}

// "_xHHHH_" stands for the character HHHH in the strings of a workbook ("_x005F_" for "_").
QString decodeEscapedCharacters(const QString &text)
{
    // Most strings hold no escape; they are returned without running the expression.
    if (!text.contains(u"_x"))
        return text;
    // Matches do not overlap, which is what makes the escaped underscore work. In "_x005F_x000D_"
    // the first match is "_x005F_" and gives "_"; the remaining "x000D_" has lost its underscore
    // and is kept as it is, so the result is the literal text "_x000D_".
    static const QRegularExpression escape(u"_x([0-9A-Fa-f]{4})_"_s);
    QString result;
    qsizetype last = 0;
    auto matches = escape.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        result += QStringView(text).mid(last, match.capturedStart() - last);
        // Each escape gives one UTF-16 unit, so a character outside the basic plane comes out
        // right when it is written as two escapes, one for each surrogate.
        result += QChar(char16_t(match.captured(1).toUShort(nullptr, 16)));
        last = match.capturedEnd();
    }
    result += QStringView(text).mid(last);
    return result;
}

// --- number formats -------------------------------------------------------------------------

// Elapsed: a time of elapsed hours, minutes or seconds ("[h]:mm"), which may pass a day.
enum class NumberKind { General, Fixed, Percent, Date, Time, DateTime, Elapsed };

// What formattedNumber needs to know of a cell's number format. The default, General, also stands
// for every code or identifier that is not understood. The decimals are used for Fixed and Percent
// only.
struct NumberFormat
{
    NumberKind kind = NumberKind::General;
    int decimals = 0;
};

// Works in two passes: the code is first reduced to its meaningful letters and placeholders in
// lower case, then sorted by which of them are left. "[Red]#,##0.00" is reduced to "#,##0.00" and
// gives Fixed with 2 decimals; "[h]:mm" is reduced to "h:mm" with the elapsed flag set and gives
// Elapsed.
NumberFormat numberFormatOfCode(const QString &code)
{
    // Quoted text, escaped characters and bracketed parts (colours, conditions, locales) say
    // nothing of the kind; elapsed-time brackets ([h], [mm]) do.
    QString plain;
    bool quoted = false;
    bool elapsed = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == u'"') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // These three characters take the next one as their argument, so it is skipped as
            // well. Otherwise the d in "\d" would turn a plain number into a date.
            ++i;
        } else if (c == u'[') {
            // A bracket that is never closed runs to the end of the code: mid() with -1 takes the
            // rest, and i is set past the end to finish the loop.
            const qsizetype end = code.indexOf(u']', i);
            const QString inside = code.mid(i + 1, end < 0 ? -1 : end - i - 1).toLower();
            if (!inside.isEmpty()
                && (inside.front() == u'h' || inside.front() == u'm' || inside.front() == u's')) {
                plain += inside;
                elapsed = true;
            }
            i = end < 0 ? code.size() : end;
        } else if (c == u';') {
            break; // the first section decides
        } else {
            plain += c.toLower();
        }
    }
    if (plain == u"general"_s || plain.isEmpty())
        return {};
    // The letter m is a month or a minute. It counts as a month only if no hours, seconds or
    // elapsed part appear: "mm/yy" is a date and "h:mm" is a time. A d or y decides for a date in
    // any case, so "d.m.yyyy h:mm" has both and becomes DateTime.
    const bool hasDate = plain.contains(u'd') || plain.contains(u'y')
        || (plain.contains(u'm') && !plain.contains(u'h') && !plain.contains(u's') && !elapsed);
    const bool hasTime = plain.contains(u'h') || plain.contains(u's');
    if (hasDate && hasTime)
        return { NumberKind::DateTime, 0 };
    if (hasDate)
        return { NumberKind::Date, 0 };
    if (hasTime || elapsed)
        return { elapsed ? NumberKind::Elapsed : NumberKind::Time, 0 };
    // Tested after the dates and times. What still holds an e is an exponent format such as
    // "0.00E+00", or the word General with a suffix; both are shown as general numbers.
    if (plain.contains(u'e'))
        return {};
    NumberFormat format { plain.contains(u'%') ? NumberKind::Percent : NumberKind::Fixed, 0 };
    const qsizetype point = plain.indexOf(u'.');
    // Counts the placeholders right after the first point and stops at anything else: "0.00%"
    // gives 2 decimals, "0.0 0" gives 1.
    if (point >= 0) {
        for (qsizetype i = point + 1; i < plain.size(); ++i) {
            const QChar c = plain.at(i);
            if (c == u'0' || c == u'#' || c == u'?')
                ++format.decimals;
            else
                break;
        }
    }
    // A code without a digit placeholder, such as "@" for text, does not say how to write a
    // number.
    if (format.kind == NumberKind::Fixed && !plain.contains(u'0') && !plain.contains(u'#'))
        return {};
    return format;
}

// Formats that a workbook uses by number without spelling out their code. StylesHandler asks here
// only when the workbook gives no code of its own for the identifier; an identifier outside of the
// table is shown as General.
NumberFormat builtInNumberFormat(int identifier)
{
    switch (identifier) {
    case 1:
        return { NumberKind::Fixed, 0 };
    case 2:
        return { NumberKind::Fixed, 2 };
    case 3:
        return { NumberKind::Fixed, 0 };
    case 4:
        return { NumberKind::Fixed, 2 };
    case 9:
        return { NumberKind::Percent, 0 };
    case 10:
        return { NumberKind::Percent, 2 };
    case 14:
    case 15:
    case 16:
    case 17:
        return { NumberKind::Date, 0 };
    case 18:
    case 19:
    case 20:
    case 21:
    case 45:
    case 47:
        return { NumberKind::Time, 0 };
    case 46: // [h]:mm:ss
        return { NumberKind::Elapsed, 0 };
    case 22:
        return { NumberKind::DateTime, 0 };
    default:
        if ((identifier >= 27 && identifier <= 36) || (identifier >= 50 && identifier <= 58))
            return { NumberKind::Date, 0 };
        return {};
    }
}

// Fifteen significant digits hide the noise of binary fractions: 0.1 + 0.2 is stored as
// 0.30000000000000004 and shown as "0.3". Very large and very small values come out with an
// exponent.
QString generalNumber(double value)
{
    if (!std::isfinite(value))
        return u"#NUM!"_s;
    // Negative zero also compares equal to 0, so it loses its sign here.
    if (value == 0)
        return u"0"_s;
    return QString::number(value, 'g', 15);
}

// A number written as plain decimals ("-12.50") of at most 15 significant digits, as a general
// number shows it ("-12.5"), without a round trip through a double; null when it is written
// otherwise (an exponent, more digits).
QString plainGeneralNumber(QStringView text)
{
    // The index of the first character after the sign; the point and the digits are judged from
    // there.
    qsizetype i = 0;
    const bool negative = !text.isEmpty() && text.front() == u'-';
    if (negative)
        ++i;
    qsizetype digits = 0;
    qsizetype point = -1;
    qsizetype leading = 0; // zeros before the first significant digit
    bool significant = false;
    for (qsizetype k = i; k < text.size(); ++k) {
        const QChar c = text.at(k);
        if (c == u'.' && point < 0) {
            point = k;
        } else if (c >= u'0' && c <= u'9') {
            if (c != u'0')
                significant = true;
            // Zeros count as digits once a significant digit has been seen: "0.050" has 2 leading
            // zeros and 2 digits. Only the digits count toward the 15.
            if (significant)
                ++digits;
            else
                ++leading;
        } else {
            return {};
        }
    }
    // No digit at all, as in "", "-" or ".".
    if (digits == 0 && leading == 0)
        return {};
    // Numbers with more than 15 digits need rounding, which is left to the double. "5." and ".5"
    // go that way too, so the trimming below can rely on a digit on both sides of the point.
    if (digits > 15 || (point >= 0 && point == text.size() - 1) || point == i)
        return {};
    QStringView body = text.mid(i);
    // Only zeros after a point may go; without this condition "100" would become "1". The point
    // itself goes when nothing is left behind it, so "12.00" becomes "12".
    if (point >= 0) {
        while (body.endsWith(u'0'))
            body.chop(1);
        if (body.endsWith(u'.'))
            body.chop(1);
    }
    // Removes leading zeros but keeps the one before the point: "007" becomes "7" and "00.5"
    // becomes "0.5".
    while (body.size() > 1 && body.front() == u'0' && body.at(1) != u'.')
        body = body.mid(1);
    // Every digit was zero, so "-0.00" becomes "0" without a sign.
    if (!significant)
        return u"0"_s;
    return negative ? u'-' + body.toString() : body.toString();
}

// Writes a number the way its format would show it, though dates and times always in the ISO
// order, whatever order the format code has. The caller chooses the format; date1904 says which
// day the serial numbers of the workbook count from.
QString formattedNumber(double value, const NumberFormat &format, bool date1904)
{
    if (!std::isfinite(value))
        return generalNumber(value);
    switch (format.kind) {
    case NumberKind::General:
        return generalNumber(value);
    case NumberKind::Fixed:
        return QString::number(value, 'f', format.decimals);
    case NumberKind::Percent:
        // The cell stores the fraction: 0.125 with 1 decimal is shown as "12.5%".
        return QString::number(value * 100, 'f', format.decimals) + u'%';
    case NumberKind::Date:
    case NumberKind::Time:
    case NumberKind::DateTime:
    case NumberKind::Elapsed:
        break;
    }
    // Serial days from 1900-01-01 as day 1, counting the leap day 1900 never had (day 60) as
    // the format does; or from 1904-01-01 as day 0.
    if (value < 0 || value > 2958465.0)
        return generalNumber(value);
    // Rounded to whole seconds before the day is split off, so that a value just short of midnight
    // carries into the next day: 0.9999999 gives 86400 seconds, which is day 1 at 00:00:00.
    // Rounding only the time of day could give a time of 24:00:00.
    qint64 seconds = qint64(std::llround(value * 86400.0));
    // The hours are not reduced to a day: 1.5 is 129600 seconds and is shown as "36:00:00".
    if (format.kind == NumberKind::Elapsed)
        return u"%1:%2:%3"_s.arg(seconds / 3600, 2, 10, QChar(u'0'))
            .arg(seconds / 60 % 60, 2, 10, QChar(u'0'))
            .arg(seconds % 60, 2, 10, QChar(u'0'));
    const qint64 days = seconds / 86400;
    seconds %= 86400;
    // The two start dates skip the day that never was. Day 59 counts from 1899-12-31 and gives
    // 1900-02-28; day 60 counts from 1899-12-30 and gives 1900-02-28 again; day 61 gives
    // 1900-03-01. With a DateTime format, 45292.5 is shown as "2024-01-01 12:00:00".
    const QDate date = date1904 ? QDate(1904, 1, 1).addDays(days)
        : days < 60             ? QDate(1899, 12, 31).addDays(days)
                                : QDate(1899, 12, 30).addDays(days);
    const QTime time = QTime(0, 0).addSecs(int(seconds));
    // A time of day drops the whole days: 1.25 is shown as "06:00:00".
    if (format.kind == NumberKind::Time)
        return time.toString(u"HH:mm:ss"_s);
    if (format.kind == NumberKind::Date)
        return date.toString(u"yyyy-MM-dd"_s);
    return date.toString(u"yyyy-MM-dd"_s) + u' ' + time.toString(u"HH:mm:ss"_s);
}

// --- the parts of an XLSX workbook ------------------------------------------------------------

class SharedStringsHandler : public Platform::XMLEventHandler
{
public:
    SharedStringsHandler(const SheetLimits &limits, SheetCollector &collector)
        : m_limits(limits)
        , m_collector(collector)
    { }

    void startElement(Platform::XMLEventParser &, const QString &name,
                      const Platform::XMLAttributes &) override
    {
        const QStringView local = localName(name);
        if (local == u"si") {
            m_inString = true;
            m_text.clear();
        } else if (local == u"rPh") {
            ++m_inPhonetic;
        } else if (local == u"t") {
            m_inText = true;
        }
    }
    void endElement(Platform::XMLEventParser &parser, const QString &name) override
    {
        const QStringView local = localName(name);
        if (local == u"si") {
            m_inString = false;
            // Checked before appending, so the list never grows past the limit.
            if (strings.size() >= m_limits.maximumCells) {
                m_collector.fail(
                    u"The workbook has more than %1 shared strings."_s.arg(m_limits.maximumCells));
                parser.abort();
                return;
            }
            // An entry without text is appended as well. Leaving it out would shift every later
            // index and give cells the wrong strings.
            strings << decodeEscapedCharacters(m_text);
        } else if (local == u"rPh") {
            --m_inPhonetic;
        } else if (local == u"t") {
            m_inText = false;
        }
    }
    void characters(Platform::XMLEventParser &parser, QStringView text) override
    {
        if (!m_inString || !m_inText || m_inPhonetic > 0)
            return;
        // The length is checked before the escapes are decoded. Decoding only shortens a text, so
        // the decoded string stays within the limit too.
        if (m_text.size() + text.size() > m_limits.maximumCellLength) {
            m_collector.fail(u"A cell of the sheet holds more than %1 characters."_s.arg(
                m_limits.maximumCellLength));
            parser.abort();
            return;
        }
        m_text += text;
    }

    QStringList strings;

private:
    const SheetLimits &m_limits;
    SheetCollector &m_collector;
    bool m_inString = false;
    bool m_inText = false;
    // A depth, not a flag: text is taken only while it is 0.
    int m_inPhonetic = 0;
    QString m_text;
};

// Builds the list of number formats that the s attribute of a cell indexes. Format codes are
// looked up at the moment an xf element is read, so this relies on the numFmt elements standing
// before cellXfs in the part.
class StylesHandler : public Platform::XMLEventHandler
{
public:
    void startElement(Platform::XMLEventParser &parser, const QString &name,
                      const Platform::XMLAttributes &attributes) override
    {
        const QStringView local = localName(name);
        if (local == u"numFmt") {
            bool ok = false;
            const int identifier = attributeValue(attributes, u"numFmtId").toInt(&ok);
            if (ok)
                m_codes.insert(identifier, attributeValue(attributes, u"formatCode"));
        } else if (local == u"cellXfs") {
            // xf elements also occur in other lists of the styles part. Only those within cellXfs
            // count; the others would shift the indexes.
            m_inCellFormats = true;
        } else if (local == u"xf" && m_inCellFormats) {
            // Bounds the list. This handler has no collector to keep a reason in, so the caller
            // can only be given the parser's own error.
            if (cellFormats.size() >= 65536) {
                parser.abort();
                return;
            }
            // A missing or unreadable identifier becomes 0, which ends as General unless the
            // workbook gives a code for 0.
            const int identifier = attributeValue(attributes, u"numFmtId").toInt();
            const auto code = m_codes.constFind(identifier);
            cellFormats << (code != m_codes.cend() ? numberFormatOfCode(*code)
                                                   : builtInNumberFormat(identifier));
        }
    }
    void endElement(Platform::XMLEventParser &, const QString &name) override
    {
        if (localName(name) == u"cellXfs")
            m_inCellFormats = false;
    }

    QList<NumberFormat> cellFormats;

private:
    // Format codes the workbook spells out, by identifier. They take precedence over the built-in
    // ones.
    QHash<int, QString> m_codes;
    bool m_inCellFormats = false;
};

// "BC12" → column 54 and row 11 (from 0); false when it is no cell reference.
bool parseCellReference(QStringView reference, qint64 *row, qint64 *column)
{
    // The letters are a number in base 26 with digits from A = 1 to Z = 26. For "BC" that is 2 *
    // 26 + 3 = 55, which is column 54 when counted from 0.
    qint64 c = 0;
    qsizetype i = 0;
    while (i < reference.size() && reference.at(i).isLetter() && reference.at(i).unicode() < 128) {
        c = c * 26 + (reference.at(i).toUpper().unicode() - u'A' + 1);
        // Stops a long run of letters before the multiplication could overflow. The real column
        // limit is much lower and is checked by the collector.
        if (c > 1 << 24)
            return false;
        ++i;
    }
    // Both parts are needed: "12" has no column and "BC" has no row.
    if (i == 0 || i == reference.size())
        return false;
    bool ok = false;
    const qint64 r = reference.mid(i).toLongLong(&ok);
    // Rows are written from 1, so row 0 is refused. The outputs are set only after this, and a
    // caller keeps its values on failure.
    if (!ok || r < 1)
        return false;
    *row = r - 1;
    *column = c - 1;
    return true;
}

// Follows the rows and cells of a sheet and sets each cell when its element ends, since the type
// is known at the start but the value only then. Positions come from the r attributes where they
// exist and are counted on from the last position where they do not. The strings and formats are
// held by reference, so they must be complete and outlive this handler.
class WorksheetHandler : public Platform::XMLEventHandler
{
public:
    WorksheetHandler(const QStringList &strings, const QList<NumberFormat> &formats, bool date1904,
                     const SheetLimits &limits, SheetCollector &collector)
        : m_strings(strings)
        , m_formats(formats)
        , m_date1904(date1904)
        , m_limits(limits)
        , m_collector(collector)
    { }

    void startElement(Platform::XMLEventParser &parser, const QString &name,
                      const Platform::XMLAttributes &attributes) override
    {
        const QStringView local = localName(name);
        if (local == u"row") {
            const QString r = attributeValue(attributes, u"r");
            bool ok = false;
            const qint64 number = r.toLongLong(&ok);
            // A row without a usable number follows the one before it. m_row starts at -1, so the
            // first such row becomes 0.
            m_row = ok && number >= 1 ? number - 1 : m_row + 1;
            m_column = -1;
        } else if (local == u"c") {
            m_inCell = true;
            m_type = attributeValue(attributes, u"t");
            // A cell without a style gets 0, the first entry of the format list.
            m_style = attributeValue(attributes, u"s").toInt();
            // Emptied, not released: the next cell reuses the room.
            m_value.resize(0);
            m_inline.resize(0);
            qint64 row = 0;
            qint64 column = 0;
            const QString reference = attributeValue(attributes, u"r");
            // The cell's own reference wins over the row element around it, and the cells after it
            // count on from there. After "C5", a cell without a reference lands in column 3 of row
            // 4, both from 0.
            if (!reference.isEmpty() && parseCellReference(reference, &row, &column)) {
                if (row != m_row) {
                    m_row = row;
                }
                m_column = column;
            } else if (!reference.isEmpty()) {
                m_collector.fail(u"The sheet names the cell \"%1\", which is no cell."_s.arg(
                    reference.left(20)));
                parser.abort();
            } else {
                ++m_column;
            }
        } else if (local == u"v" && m_inCell) {
            m_inValue = true;
        } else if (local == u"is" && m_inCell) {
            m_inInline = true;
        } else if (local == u"rPh") {
            ++m_inPhonetic;
        } else if (local == u"t" && m_inInline) {
            m_inText = true;
        }
    }

    void endElement(Platform::XMLEventParser &parser, const QString &name) override
    {
        const QStringView local = localName(name);
        if (local == u"c" && m_inCell) {
            m_inCell = false;
            // A cell without a reference outside of any row element still has -1 here; it goes to
            // the first row.
            if (m_row < 0)
                m_row = 0;
            if (!m_collector.setCell(m_row, m_column, cellText()))
                parser.abort();
        } else if (local == u"v") {
            m_inValue = false;
        } else if (local == u"is") {
            m_inInline = false;
        } else if (local == u"rPh") {
            --m_inPhonetic;
        } else if (local == u"t") {
            m_inText = false;
        }
    }

    void characters(Platform::XMLEventParser &parser, QStringView text) override
    {
        // Only the stored value and the inline text are kept. Other text within a cell, such as
        // its formula, has no target and is dropped.
        QString *target = m_inValue           ? &m_value
            : (m_inText && m_inPhonetic == 0) ? &m_inline
                                              : nullptr;
        if (!target)
            return;
        // The text may arrive in several pieces, so the sum is checked each time and not just the
        // piece.
        if (target->size() + text.size() > m_limits.maximumCellLength) {
            m_collector.fail(u"A cell of the sheet holds more than %1 characters."_s.arg(
                m_limits.maximumCellLength));
            parser.abort();
            return;
        }
        *target += text;
    }

private:
    // Turns the raw value into text according to the cell's type. It is called once the cell has
    // ended, when both m_value and m_inline are complete.
    QString cellText() const
    {
        if (m_type == u"s") {
            bool ok = false;
            const qint64 index = m_value.trimmed().toLongLong(&ok);
            // An index that is no number or lies outside of the list gives an empty cell instead
            // of a failure of the whole sheet.
            return ok && index >= 0 && index < m_strings.size() ? m_strings.at(qsizetype(index))
                                                                : QString();
        }
        if (m_type == u"inlineStr")
            return decodeEscapedCharacters(m_inline);
        if (m_type == u"str" || m_type == u"e")
            return decodeEscapedCharacters(m_value);
        if (m_type == u"b") {
            const QString value = m_value.trimmed();
            return value.isEmpty()                      ? QString()
                : value == u"1"_s || value == u"true"_s ? u"TRUE"_s
                                                        : u"FALSE"_s;
        }
        if (m_type == u"d") {
            // An ISO date written as it is.
            QString value = m_value.trimmed();
            // Midnight is taken as a date without a time: "2024-05-01T00:00:00" becomes
            // "2024-05-01", while "2024-05-01T08:30:00" becomes "2024-05-01 08:30:00".
            if (value.endsWith(u"T00:00:00"_s))
                value.chop(9);
            return value.replace(u'T', u' ');
        }
        const QString value = m_value.trimmed();
        // The remaining types hold a number. If there is no value, inline text is used if there is
        // some, and otherwise the cell is empty.
        if (value.isEmpty())
            return m_inline;
        // A style index outside of the list counts as General, both here and where the format is
        // picked below.
        const bool general = m_style < 0 || m_style >= m_formats.size()
            || m_formats.at(m_style).kind == NumberKind::General;
        if (general) {
            // Tried first because it needs no conversion to a double. It answers null for numbers
            // it leaves to the double.
            if (QString plain = plainGeneralNumber(value); !plain.isNull())
                return plain;
        }
        bool ok = false;
        const double number = value.toDouble(&ok);
        // What is not a number after all is shown as it is written.
        if (!ok)
            return value;
        const NumberFormat format
            = m_style >= 0 && m_style < m_formats.size() ? m_formats.at(m_style) : NumberFormat {};
        return formattedNumber(number, format, m_date1904);
    }

    const QStringList &m_strings;
    const QList<NumberFormat> &m_formats;
    bool m_date1904;
    const SheetLimits &m_limits;
    SheetCollector &m_collector;
    // Both positions start one before the first cell, so that counting on without a reference
    // begins at 0.
    qint64 m_row = -1;
    qint64 m_column = -1;
    bool m_inCell = false;
    bool m_inValue = false;
    bool m_inInline = false;
    bool m_inText = false;
    int m_inPhonetic = 0;
    QString m_type;
    int m_style = 0;
    QString m_value;
    QString m_inline;
};

// The workbook part: whether it counts from 1904 and the relationship of its first sheet.
class WorkbookHandler : public Platform::XMLEventHandler
{
public:
    void startElement(Platform::XMLEventParser &, const QString &name,
                      const Platform::XMLAttributes &attributes) override
    {
        const QStringView local = localName(name);
        if (local == u"workbookPr") {
            const QString value = attributeValue(attributes, u"date1904");
            date1904 = value == u"1"_s || value == u"true"_s;
        } else if (local == u"sheet" && firstSheetRelationship.isNull()) {
            // The prefixed attribute is tried first. The fallback takes an id under any other
            // prefix, for workbooks that bind the relationship namespace to a different one.
            firstSheetRelationship = attributeValue(attributes, u"r", u"id");
            if (firstSheetRelationship.isNull())
                firstSheetRelationship = attributeValue(attributes, u"id");
            // Null means that no sheet has been seen yet. A first sheet without an id must end
            // that state, or the next sheet element would be taken for the first.
            if (firstSheetRelationship.isNull())
                firstSheetRelationship = u""_s;
        }
    }

    bool date1904 = false;
    QString firstSheetRelationship;
};

// Maps the relationship ids of the workbook to the parts they name. If an id occurs twice, the
// later target replaces the earlier.
class RelationshipsHandler : public Platform::XMLEventHandler
{
public:
    void startElement(Platform::XMLEventParser &, const QString &name,
                      const Platform::XMLAttributes &attributes) override
    {
        if (localName(name) == u"Relationship")
            targets.insert(attributeValue(attributes, u"Id"),
                           attributeValue(attributes, u"Target"));
    }
    QHash<QString, QString> targets;
};

// Tells two cases apart: a part the archive does not have gives an empty array and no problem,
// because several parts are optional; a part that is there but cannot be read gives nullopt with
// the problem set.
std::optional<QByteArray> readPart(Platform::ZipReader &zip, const QString &name,
                                   const SheetLimits &limits, QString *problem)
{
    const Platform::ZipReaderEntry *entry = zip.entry(name);
    if (!entry)
        return QByteArray();
    Platform::Error error;
    std::optional<QByteArray> data = zip.readEntryData(*entry, limits.maximumPartBytes, &error);
    if (!data)
        *problem = u"The part %1 of the workbook cannot be read: %2"_s.arg(
            name, error.localizedDescription());
    return data;
}

// The bytes of a sheet part, handed to \a feed piece by piece until it answers false; false with
// \a problem set when they cannot all be had.
using PartSource
    = std::function<bool(const std::function<bool(QByteArrayView)> &feed, QString *problem)>;

// The shared path for a sheet from an archive and for one already in memory: strings, then styles,
// then the cells. Empty strings or styles are skipped, and then string indexes give empty cells
// and numbers are shown as General.
bool readWorksheet(const PartSource &source, QByteArrayView sharedStringsPart,
                   QByteArrayView stylesPart, bool date1904, const SheetLimits &limits,
                   Sheet *sheet, QString *problem)
{
    SheetCollector collector(limits);
    SharedStringsHandler strings(limits, collector);
    if (!sharedStringsPart.isEmpty()
        && !parsePart(sharedStringsPart, strings, u"xl/sharedStrings.xml"_s, limits, &collector,
                      problem))
        return false;
    StylesHandler styles;
    if (!stylesPart.isEmpty()
        && !parsePart(stylesPart, styles, u"xl/styles.xml"_s, limits, nullptr, problem))
        return false;
    WorksheetHandler worksheet(strings.strings, styles.cellFormats, date1904, limits, collector);
    Platform::XMLEventParser::Limits parserLimits;
    // The source is given no limit, so the bound on the size of the sheet is set at the parser
    // that receives the pieces.
    parserLimits.maximumInputBytes = limits.maximumPartBytes;
    Platform::XMLEventParser parser(worksheet, parserLimits);
    Platform::Error error;
    bool parsed = true;
    QString sourceProblem;
    const bool fed = source(
        [&](QByteArrayView bytes) {
            // The result is kept in parsed as well as returned. A false return stops the source,
            // which may then report a failure of its own, and the checks below must know which
            // came first.
            parsed = parser.feed(bytes, &error);
            return parsed;
        },
        &sourceProblem);
    // finish() finds a document that ends too early. It is skipped when the source stopped,
    // because the text is then cut short for another reason.
    if (parsed && fed)
        parsed = parser.finish(&error);
    // The order of these three checks goes from cause to effect: a refused cell aborts the parser,
    // and a failed parser makes the source stop. Asked the other way round, the message would name
    // the consequence.
    if (collector.failed()) {
        *problem = collector.problem();
        return false;
    }
    if (!parsed) {
        *problem = xmlProblem(u"the sheet"_s, error);
        return false;
    }
    if (!fed) {
        *problem = sourceProblem;
        return false;
    }
    *sheet = collector.take();
    return true;
}

// Follows the workbook to its first sheet: the workbook part gives a relationship id, and the
// relationships part gives the target for it. The other parts are read whole; the sheet is
// streamed.
bool readXLSX(Platform::ZipReader &zip, const SheetLimits &limits, Sheet *sheet, QString *problem)
{
    const std::optional<QByteArray> workbook = readPart(zip, u"xl/workbook.xml"_s, limits, problem);
    if (!workbook)
        return false;
    WorkbookHandler workbookHandler;
    if (!parsePart(*workbook, workbookHandler, u"xl/workbook.xml"_s, limits, nullptr, problem))
        return false;
    // The usual name of the first sheet, kept when the relationships part is missing or has no
    // target for the id.
    QString sheetName = u"xl/worksheets/sheet1.xml"_s;
    const std::optional<QByteArray> relations
        = readPart(zip, u"xl/_rels/workbook.xml.rels"_s, limits, problem);
    if (!relations)
        return false;
    if (!relations->isEmpty()) {
        RelationshipsHandler relationsHandler;
        if (!parsePart(*relations, relationsHandler, u"xl/_rels/workbook.xml.rels"_s, limits,
                       nullptr, problem))
            return false;
        const QString target
            = relationsHandler.targets.value(workbookHandler.firstSheetRelationship);
        if (!target.isEmpty()) {
            // A target starting with a slash counts from the root of the archive, whose entries
            // are named without that slash. Any other is relative to the folder of the workbook:
            // "worksheets/sheet2.xml" becomes "xl/worksheets/sheet2.xml", and cleanPath resolves a
            // "../" in it.
            sheetName
                = target.startsWith(u'/') ? target.mid(1) : QDir::cleanPath(u"xl/"_s + target);
        }
    }
    // Needed here because readPart would take a missing part for an empty one, and because the
    // entry is dereferenced below without another check.
    if (!zip.entry(sheetName)) {
        *problem = u"The workbook has no sheet."_s;
        return false;
    }
    std::optional<QByteArray> strings = readPart(zip, u"xl/sharedStrings.xml"_s, limits, problem);
    if (!strings)
        return false;
    std::optional<QByteArray> styles = readPart(zip, u"xl/styles.xml"_s, limits, problem);
    if (!styles)
        return false;
    // The sheet, the largest part by far, goes through the parser as it inflates.
    const Platform::ZipReaderEntry *entry = zip.entry(sheetName);
    // Captures by reference, which holds because readWorksheet calls it only before it returns,
    // while all the locals are alive.
    const auto inflating
        = [&](const std::function<bool(QByteArrayView)> &feed, QString *sourceProblem) {
              Platform::Error error;
              if (zip.readEntry(*entry, feed, &error))
                  return true;
              *sourceProblem = u"The part %1 of the workbook cannot be read: %2"_s.arg(
                  sheetName, error.localizedDescription());
              return false;
          };
    return readWorksheet(inflating, *strings, *styles, workbookHandler.date1904, limits, sheet,
                         problem);
}

// --- the content of an ODS document ----------------------------------------------------------

class OpenDocumentHandler : public Platform::XMLEventHandler
{
public:
    OpenDocumentHandler(const SheetLimits &limits, SheetCollector &collector)
        : m_limits(limits)
        , m_collector(collector)
    { }

    void startElement(Platform::XMLEventParser &parser, const QString &name,
                      const Platform::XMLAttributes &attributes) override
    {
        if (m_done)
            return;
        if (name == u"table:table"_s) {
            ++m_tableDepth;
            if (m_tableDepth == 1)
                m_inFirstTable = true;
            return;
        }
        if (!m_inFirstTable || m_tableDepth != 1)
            return;
        if (name == u"table:table-row"_s) {
            m_rowRepeat = repeatCount(attributes, u"number-rows-repeated");
            m_rowCells.clear();
            m_column = 0;
        } else if (name == u"table:table-cell"_s || name == u"table:covered-table-cell"_s) {
            m_inCell = true;
            m_cellRepeat = repeatCount(attributes, u"number-columns-repeated");
            m_text.clear();
            m_paragraphs = 0;
            // Typed cells carry their value in attributes, so it is taken at the start. The
            // displayed text is gathered in any case and used when this value is null.
            m_value = cellValue(attributes);
        } else if (name == u"office:annotation"_s) {
            // Notes on a cell contain paragraphs of their own, which must not end up in the cell's
            // text.
            ++m_annotation;
        } else if (m_inCell && m_annotation == 0) {
            if (name == u"text:p"_s || name == u"text:h"_s) {
                // Paragraphs are joined by a line break, which is put before each one but the
                // first, so there is none at the end.
                if (m_paragraphs++ > 0)
                    append(parser, u"\n");
            } else if (name == u"text:s"_s) {
                // The element stands for a run of spaces. Without a count the conversion gives 0,
                // which the lower bound raises to 1; the upper bound keeps a huge count from
                // allocating a huge string.
                const qint64 count
                    = qBound(qint64(1), attributeValue(attributes, u"text", u"c").toLongLong(),
                             qint64(1024));
                append(parser, QString(qsizetype(count), u' '));
            } else if (name == u"text:tab"_s) {
                append(parser, u"\t");
            } else if (name == u"text:line-break"_s) {
                append(parser, u"\n");
            }
        }
    }

    void endElement(Platform::XMLEventParser &parser, const QString &name) override
    {
        if (m_done)
            return;
        if (name == u"table:table"_s) {
            --m_tableDepth;
            if (m_tableDepth == 0 && m_inFirstTable) {
                m_inFirstTable = false;
                m_done = true;
            }
            return;
        }
        if (!m_inFirstTable || m_tableDepth != 1)
            return;
        if (name == u"office:annotation"_s) {
            --m_annotation;
        } else if (m_inCell
                   && (name == u"table:table-cell"_s || name == u"table:covered-table-cell"_s)) {
            m_inCell = false;
            const QString text = m_value.isNull() ? m_text : m_value;
            if (text.isEmpty()) {
                // Empty cells only move the column on and are not checked against the limit,
                // because rows are commonly padded with empty cells to the full width of the
                // format.
                m_column += m_cellRepeat;
            } else {
                // Must be checked before the loop, which would otherwise append as many entries as
                // the file claims. A cell in column 3 repeated 4 times fills columns 3 to 6 and
                // needs a limit of at least 7.
                if (m_column + m_cellRepeat > m_limits.maximumColumns) {
                    m_collector.fail(
                        u"The sheet has more than %1 columns."_s.arg(m_limits.maximumColumns));
                    parser.abort();
                    return;
                }
                for (qint64 i = 0; i < m_cellRepeat; ++i)
                    m_rowCells.append({ m_column++, text });
            }
        } else if (name == u"table:table-row"_s) {
            if (!m_rowCells.isEmpty()) {
                // Checked before the row is repeated, for the same reason. A row at 10 repeated 3
                // times is written to 10, 11 and 12.
                if (m_row + m_rowRepeat > m_limits.maximumRows) {
                    m_collector.fail(
                        u"The sheet has more than %1 rows."_s.arg(m_limits.maximumRows));
                    parser.abort();
                    return;
                }
                for (qint64 r = 0; r < m_rowRepeat; ++r) {
                    for (const auto &[column, text] : std::as_const(m_rowCells)) {
                        if (!m_collector.setCell(m_row + r, column, text)) {
                            parser.abort();
                            return;
                        }
                    }
                }
            }
            // Done for empty rows as well, so that a gap of repeated empty rows keeps the rows
            // below it in place.
            m_row += m_rowRepeat;
        }
    }

    void characters(Platform::XMLEventParser &parser, QStringView text) override
    {
        // Nothing counts before the first paragraph opens, so the white space that merely indents
        // the XML is left out.
        if (m_inCell && m_annotation == 0 && m_paragraphs > 0 && m_inFirstTable
            && m_tableDepth == 1)
            append(parser, text);
    }

private:
    qint64 repeatCount(const Platform::XMLAttributes &attributes, QStringView local)
    {
        // A missing, unreadable or non-positive count is taken as 1. The upper bound of 2^40
        // leaves wide room in the 64-bit row and column sums.
        bool ok = false;
        const qint64 count = attributeValue(attributes, u"table", local).toLongLong(&ok);
        // Empty rows and cells are repeated to the format's bounds; only filled ones count.
        return ok && count >= 1 ? qMin<qint64>(count, qint64(1) << 40) : 1;
    }

    // The value of a typed cell as text, or a null string for the displayed text.
    static QString cellValue(const Platform::XMLAttributes &attributes)
    {
        const QString type = attributeValue(attributes, u"office", u"value-type");
        if (type == u"float"_s || type == u"currency"_s) {
            bool ok = false;
            const double value = attributeValue(attributes, u"office", u"value").toDouble(&ok);
            return ok ? generalNumber(value) : QString();
        }
        if (type == u"percentage"_s) {
            bool ok = false;
            const double value = attributeValue(attributes, u"office", u"value").toDouble(&ok);
            // The stored value is the fraction: 0.125 becomes "12.5%".
            return ok ? generalNumber(value * 100) + u'%' : QString();
        }
        if (type == u"boolean"_s) {
            const QString value = attributeValue(attributes, u"office", u"boolean-value");
            return value == u"true"_s ? u"TRUE"_s : u"FALSE"_s;
        }
        if (type == u"date"_s) {
            QString value = attributeValue(attributes, u"office", u"date-value");
            if (value.isEmpty())
                return {};
            const qsizetype fraction = value.indexOf(u'.');
            // Cut before the midnight test, so that "2024-05-01T00:00:00.000" is recognised as a
            // plain date too.
            if (fraction >= 0)
                value.truncate(fraction);
            if (value.endsWith(u"T00:00:00"_s))
                value.chop(9);
            return value.replace(u'T', u' ');
        }
        if (type == u"time"_s) {
            // "PT10H30M05S"
            static const QRegularExpression duration(
                u"^-?PT?(?:(\\d+)H)?(?:(\\d+)M)?(?:(\\d+)(?:\\.\\d+)?S)?$"_s);
            const QRegularExpressionMatch match
                = duration.match(attributeValue(attributes, u"office", u"time-value"));
            if (!match.hasMatch())
                return {};
            // A unit that is not given leaves an empty group, which converts to 0: "PT5M" becomes
            // "00:05:00". Hours may pass 24.
            return u"%1:%2:%3"_s.arg(match.captured(1).toInt(), 2, 10, QChar(u'0'))
                .arg(match.captured(2).toInt(), 2, 10, QChar(u'0'))
                .arg(match.captured(3).toInt(), 2, 10, QChar(u'0'));
        }
        return {};
    }

    // The one way into m_text, so that line breaks, tabs and runs of spaces count toward the cell
    // limit like ordinary characters.
    void append(Platform::XMLEventParser &parser, QStringView text)
    {
        if (m_text.size() + text.size() > m_limits.maximumCellLength) {
            m_collector.fail(u"A cell of the sheet holds more than %1 characters."_s.arg(
                m_limits.maximumCellLength));
            parser.abort();
            return;
        }
        m_text += text;
    }

    const SheetLimits &m_limits;
    SheetCollector &m_collector;
    int m_tableDepth = 0;
    bool m_inFirstTable = false;
    bool m_done = false;
    qint64 m_row = 0;
    qint64 m_column = 0;
    qint64 m_rowRepeat = 1;
    qint64 m_cellRepeat = 1;
    // The filled cells of the current row with their columns. Empty ones are left out, so an empty
    // list marks a row that needs no writing however often it is repeated.
    QList<std::pair<qint64, QString>> m_rowCells;
    bool m_inCell = false;
    int m_annotation = 0;
    int m_paragraphs = 0;
    QString m_text;
    QString m_value;
};

// --- XLS ---------------------------------------------------------------------------------------

// While it lives, the process's address space may grow by \a bytes at most, so that an
// allocation past that fails instead of taking the machine's memory.
class AddressSpaceBound
{
public:
    // The limit is for the whole process, so other threads are held to it as well while it is in
    // force. If any step here fails, the process simply goes on without the bound, and the
    // destructor has nothing to undo.
    explicit AddressSpaceBound(qint64 bytes)
    {
        if (getrlimit(RLIMIT_AS, &m_saved) != 0)
            return;
        QFile statm(u"/proc/self/statm"_s);
        if (!statm.open(QIODevice::ReadOnly))
            return;
        bool ok = false;
        // The first field is the current size of the address space in pages. The limit counts the
        // total, so this size must be added to the growth allowed: 50000 pages of 4096 bytes are
        // 204800000 bytes before anything is added.
        const qint64 pages = statm.readLine().split(' ').value(0).toLongLong(&ok);
        if (!ok)
            return;
        const rlim_t wanted = rlim_t(pages * sysconf(_SC_PAGESIZE) + bytes);
        rlimit bound = m_saved;
        // Only the soft limit is changed, and never above the hard one. That way it can be raised
        // again afterwards without privileges.
        bound.rlim_cur = std::min(wanted, m_saved.rlim_max);
        // A limit already in force that is as strict or stricter stays.
        if (m_saved.rlim_cur != RLIM_INFINITY && m_saved.rlim_cur <= bound.rlim_cur)
            return;
        m_set = setrlimit(RLIMIT_AS, &bound) == 0;
    }
    ~AddressSpaceBound()
    {
        if (m_set)
            setrlimit(RLIMIT_AS, &m_saved);
    }
    AddressSpaceBound(const AddressSpaceBound &) = delete;
    AddressSpaceBound &operator=(const AddressSpaceBound &) = delete;

private:
    rlimit m_saved {};
    bool m_set = false;
};

// Reads the first sheet through FreeXL, which loads the workbook when it is opened. Numbers are
// shown as general numbers, and dates and times are taken as the text the library gives.
bool readXLS(const QString &path, const SheetLimits &limits, Sheet *sheet, QString *problem)
{
    const void *handle = nullptr;
    const QByteArray name = QFile::encodeName(path);
    int opened = FREEXL_OK;
    {
        // The grids of sheets that claim to be larger than they are must not take the machine.
        const AddressSpaceBound bound(limits.maximumXLSMemoryBytes);
        // The bound covers only the opening. It ends with this block, so the collecting of the
        // cells below runs under the normal limit again.
        opened = freexl_open(name.constData(), &handle);
        // A handle can be set even though opening failed. It has to be closed here, since the
        // owner below is created only after success.
        if (opened != FREEXL_OK && handle) {
            freexl_close(handle);
            handle = nullptr;
        }
    }
    if (opened == FREEXL_INSUFFICIENT_MEMORY) {
        *problem = u"The sheets of the workbook claim more cells than can be read."_s;
        return false;
    }
    if (opened != FREEXL_OK) {
        *problem = u"The file is no XLS workbook that can be read (or it is protected)."_s;
        return false;
    }
    // From here on each return closes the workbook. The texts of the cells are copied into strings
    // before that happens.
    const std::unique_ptr<const void, int (*)(const void *)> closer(handle, freexl_close);
    unsigned int sheets = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0) {
        // The library drops a sheet whose grid it could not set up.
        *problem = u"The workbook has no sheet that can be read, or its sheets claim more cells "
                   "than can be read."_s;
        return false;
    }
    unsigned int passwordFlag = 0;
    // If the library cannot answer this query, reading goes on, and a sheet that is in fact
    // unreadable is caught by the calls below.
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &passwordFlag) == FREEXL_OK
        && passwordFlag == FREEXL_BIFF_OBFUSCATED) {
        *problem = u"The workbook is protected by a password."_s;
        return false;
    }
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(handle, 0) != FREEXL_OK
        || freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK) {
        *problem = u"The first sheet of the workbook cannot be read."_s;
        return false;
    }
    SheetCollector collector(limits);
    // The collector would notice only once a filled cell lies beyond the limit. Checking the
    // claimed size first avoids walking a huge empty grid.
    if (qint64(rows) > limits.maximumRows) {
        *problem = u"The sheet has more than %1 rows."_s.arg(limits.maximumRows);
        return false;
    }
    for (unsigned int row = 0; row < rows; ++row) {
        for (unsigned short column = 0; column < columns; ++column) {
            FreeXL_CellValue value;
            if (freexl_get_cell_value(handle, row, column, &value) != FREEXL_OK) {
                *problem = u"A cell of the workbook cannot be read."_s;
                return false;
            }
            QString text;
            switch (value.type) {
            case FREEXL_CELL_INT:
                text = QString::number(value.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                text = generalNumber(value.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                text = value.value.text_value ? QString::fromUtf8(value.value.text_value)
                                              : QString();
                break;
            // Cells of any other type, such as empty ones, leave the text empty, and the collector
            // does not hold them.
            default:
                break;
            }
            if (!collector.setCell(row, column, text)) {
                *problem = collector.problem();
                return false;
            }
        }
    }
    *sheet = collector.take();
    return true;
}

// --- CSV ---------------------------------------------------------------------------------------

QByteArray converterName(quint32 codePage)
{
    switch (codePage) {
    case 20127:
        return "US-ASCII";
    case 65001:
        return "UTF-8";
    case 1200:
        return "UTF-16LE";
    case 1201:
        return "UTF-16BE";
    case 12000:
        return "UTF-32LE";
    case 12001:
        return "UTF-32BE";
    case 28591:
        return "ISO-8859-1";
    default:
        return "windows-" + QByteArray::number(codePage);
    }
}

// The bytes in that code page; a null string when a byte sequence does not decode.
QString decodeStrictly(QByteArrayView bytes, const char *converter)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter *decoder = ucnv_open(converter, &status);
    if (U_FAILURE(status) || !decoder)
        return {};
    const std::unique_ptr<UConverter, void (*)(UConverter *)> closer(decoder, ucnv_close);
    // By default the converter puts a replacement character in place of malformed bytes. With this
    // callback it stops with an error, which is what lets the caller try another encoding.
    ucnv_setToUCallBack(decoder, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    // The converter counts in 32-bit integers; the margin leaves room for the extra unit and the
    // cast below.
    if (U_FAILURE(status) || bytes.size() >= std::numeric_limits<int32_t>::max() / 2)
        return {};
    // The code pages read here give at most one UTF-16 unit a byte; another one says how many
    // it needs, and the text is decoded again into that.
    QString text(bytes.size() + 1, Qt::Uninitialized);
    int32_t length
        = ucnv_toUChars(decoder, reinterpret_cast<UChar *>(text.data()), int32_t(text.size()),
                        bytes.data(), int32_t(bytes.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && length < std::numeric_limits<int32_t>::max() / 2) {
        // ICU functions return at once when the status they are given is already a failure, so it
        // must be cleared. The reset drops what the converter kept from the first attempt. The
        // length returned with the overflow is the size needed, and one more unit holds the
        // terminating zero.
        status = U_ZERO_ERROR;
        ucnv_reset(decoder);
        text.resize(qsizetype(length) + 1);
        length = ucnv_toUChars(decoder, reinterpret_cast<UChar *>(text.data()),
                               int32_t(text.size()), bytes.data(), int32_t(bytes.size()), &status);
    }
    if (U_FAILURE(status))
        return {};
    text.truncate(length);
    // Null means failure to the callers, so an empty file must give a string that is empty but not
    // null.
    if (text.isNull())
        text = u""_s;
    return text;
}

// Lets decodeCSVText tell an unknown encoding from bytes that do not fit a known one;
// decodeStrictly answers null for both.
bool knownConverter(const char *name)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter *converter = ucnv_open(name, &status);
    if (converter)
        ucnv_close(converter);
    return U_SUCCESS(status) && converter;
}

} // namespace

// With a code page given, only that encoding is tried. Without one, a byte-order mark decides,
// then UTF-8, then windows-1252. A null result means that the problem is set; an empty file gives
// an empty string.
QString decodeCSVText(QByteArrayView bytes, std::optional<quint32> codePage, QString *problem)
{
    if (codePage) {
        QByteArray name = converterName(*codePage);
        // A Unicode code page says the width of the units; a byte-order mark of that width
        // says their order ("Unicode" as the import detects it is either order).
        const bool sixteen = *codePage == 1200 || *codePage == 1201;
        // The marks are tested only within the width the code page gives, so 1200 with a
        // big-endian mark is read as UTF-16BE but is never taken for UTF-32 or UTF-8.
        const bool thirtyTwo = *codePage == 12000 || *codePage == 12001;
        if (thirtyTwo && bytes.startsWith(QByteArrayView("\xFF\xFE\x00\x00", 4)))
            name = "UTF-32LE";
        else if (thirtyTwo && bytes.startsWith(QByteArrayView("\x00\x00\xFE\xFF", 4)))
            name = "UTF-32BE";
        else if (sixteen && bytes.startsWith("\xFF\xFE"))
            name = "UTF-16LE";
        else if (sixteen && bytes.startsWith("\xFE\xFF"))
            name = "UTF-16BE";
        if (!knownConverter(name.constData())) {
            *problem = u"The text encoding %1 is not known."_s.arg(*codePage);
            return {};
        }
        QString text = decodeStrictly(bytes, name.constData());
        if (text.isNull()) {
            *problem = u"The file is not text of the encoding %1."_s.arg(*codePage);
            return {};
        }
        // The mark was passed to the converter with the rest, and it would otherwise become part
        // of the first cell.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    struct Mark
    {
        QByteArrayView bytes;
        const char *converter;
    };
    // UTF-32LE must stand before UTF-16LE, because its mark begins with the same two bytes. The
    // marks containing zero bytes need an explicit length, since a view of a plain literal ends at
    // the first zero.
    static const Mark marks[] = {
        { "\xEF\xBB\xBF", "UTF-8" },
        { QByteArrayView("\xFF\xFE\x00\x00", 4), "UTF-32LE" },
        { QByteArrayView("\x00\x00\xFE\xFF", 4), "UTF-32BE" },
        { "\xFF\xFE", "UTF-16LE" },
        { "\xFE\xFF", "UTF-16BE" },
    };
    for (const Mark &mark : marks) {
        if (bytes.startsWith(mark.bytes)) {
            // A mark is binding: if the text after it does not decode, no other encoding is tried.
            const QString text = decodeStrictly(bytes.sliced(mark.bytes.size()), mark.converter);
            if (text.isNull())
                *problem = u"The file is not the %1 text its byte-order mark announces."_s.arg(
                    QString::fromLatin1(mark.converter));
            return text;
        }
    }
    // UTF-8 goes first because accented text in a one-byte encoding rarely forms valid UTF-8. The
    // reverse order would accept UTF-8 bytes and show each accented letter as two wrong
    // characters.
    QString text = decodeStrictly(bytes, "UTF-8");
    if (text.isNull())
        text = decodeStrictly(bytes, "windows-1252");
    if (text.isNull())
        *problem = u"The text encoding of the file cannot be recognised; choose it for the "
                   "import."_s;
    return text;
}

// Guesses the separator from up to 50 lines that are not blank. A candidate must occur in the
// first line; one that occurs equally often in every line beats one that does not, and then the
// higher count wins. If none qualifies, the comma is used.
QChar sniffSeparator(QStringView text)
{
    static const QChar candidates[] = { u',', u';', u'\t' };
    // The separators of each of the first lines, outside of quotes.
    QList<std::array<int, 3>> lines;
    std::array<int, 3> counts {};
    bool quoted = false;
    bool any = false;
    for (qsizetype i = 0; i < text.size() && lines.size() < 50; ++i) {
        const QChar c = text.at(i);
        if (c == u'"') {
            // A doubled quote within a quoted field switches twice and so changes nothing. Line
            // breaks inside quotes do not end a line.
            quoted = !quoted;
        } else if (!quoted && (c == u'\n' || c == u'\r')) {
            // Blank lines are left out, or their zero counts would make each candidate look
            // inconsistent. This also covers the empty line seen between "\r" and "\n".
            if (any)
                lines.append(counts);
            counts = {};
            any = false;
        } else if (!quoted) {
            any = true;
            for (int k = 0; k < 3; ++k) {
                if (c == candidates[k])
                    ++counts[size_t(k)];
            }
        }
    }
    // The last line may end without a line break.
    if (any && lines.size() < 50)
        lines.append(counts);
    int best = -1;
    int bestCount = 0;
    for (int k = 0; k < 3; ++k) {
        if (lines.isEmpty() || lines.first()[size_t(k)] == 0)
            continue;
        const int first = lines.first()[size_t(k)];
        const bool consistent = std::all_of(
            lines.begin(), lines.end(), [&](const auto &line) { return line[size_t(k)] == first; });
        // The bonus puts any consistent candidate above any inconsistent one. With the lines "x,
        // y;b;c" and "1;2;3" the comma counts 1 and 0 and scores 1, while the semicolon counts 2
        // and 2 and scores 1000003, so it is chosen. On a tie the earlier candidate stays, because
        // only a higher score replaces it.
        const int score = consistent ? first + 1000000 : first;
        if (score > bestCount) {
            best = k;
            bestCount = score;
        }
    }
    return best < 0 ? u',' : candidates[best];
}

// Splits the text in one pass, character by character, so that quoted fields may contain
// separators and line breaks. The row advances at each line break, blank lines included, so the
// row numbers match the lines of the file except where a quoted field spans several.
bool readCSV(QByteArrayView bytes, const SheetReadOptions &options, Sheet *sheet, QString *problem)
{
    if (bytes.size() > options.limits.maximumPartBytes) {
        *problem = u"The file is larger than %1 bytes."_s.arg(options.limits.maximumPartBytes);
        return false;
    }
    const QString text = decodeCSVText(bytes, options.codePage, problem);
    if (text.isNull())
        return false;
    for (const QChar c : text) {
        // One-byte encodings decode almost any bytes, so a binary file can get this far. Control
        // characters other than tab, line breaks and form feed give it away.
        if ((c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f')
            || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF) {
            *problem = u"The file holds binary data: it is no CSV text."_s;
            return false;
        }
    }
    const QChar separator = options.separator.isNull() ? sniffSeparator(text) : options.separator;
    SheetCollector collector(options.limits);
    qint64 row = 0;
    qint64 column = 0;
    QString field;
    bool quoted = false;
    bool wasQuoted = false;
    bool lineHasContent = false;
    // Ends a field: stores it, clears the state for the next one and moves on a column. False
    // means that the collector refused it, and the loop must stop.
    const auto endField = [&] {
        const bool ok = collector.setCell(row, column, field);
        field.clear();
        wasQuoted = false;
        ++column;
        return ok;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                // Two quotes inside a quoted field stand for one: "a""b" in quotes gives a"b. The
                // second is skipped so that it does not close the field.
                if (i + 1 < text.size() && text.at(i + 1) == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == u'"' && field.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = lineHasContent = true;
        } else if (c == separator) {
            lineHasContent = true;
            if (!endField())
                break;
        } else if (c == u'\n' || c == u'\r') {
            // A "\r\n" pair is one line break; taken as two, it would put an empty row after every
            // line.
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            if (!endField())
                break;
            ++row;
            column = 0;
            lineHasContent = false;
        } else {
            field += c;
            lineHasContent = true;
        }
        // Checked after every character, so a quote that is never closed does not gather the rest
        // of a large file. setCell is called for its refusal: it records the fault that is
        // reported below.
        if (field.size() > options.limits.maximumCellLength) {
            collector.setCell(row, column, field);
            break;
        }
    }
    // Reaching the end within quotes means that the rows after the opening quote were swallowed
    // into one field. A fault of the collector is reported first, since it also stops the loop and
    // may leave quoted set.
    if (!collector.failed() && quoted) {
        *problem = u"The file ends inside a quoted field."_s;
        return false;
    }
    // The last line may lack a line break, and its last field is then still pending. After a final
    // line break there is nothing left to store. The result is not needed here, because failed()
    // is asked next.
    if (!collector.failed() && lineHasContent)
        endField();
    if (collector.failed()) {
        *problem = collector.problem();
        return false;
    }
    *sheet = collector.take();
    return true;
}

bool readSpreadsheetMLParts(QByteArrayView sheetPart, QByteArrayView sharedStringsPart,
                            QByteArrayView stylesPart, bool date1904, const SheetLimits &limits,
                            Sheet *sheet, QString *problem)
{
    // Feeds the part as a single piece. It sets no problem of its own: the only way it can fail is
    // a refusal by the parser, and readWorksheet reports that itself.
    const auto whole = [sheetPart](const std::function<bool(QByteArrayView)> &feed, QString *) {
        return feed(sheetPart);
    };
    return readWorksheet(whole, sharedStringsPart, stylesPart, date1904, limits, sheet, problem);
}

bool readOpenDocumentContent(QByteArrayView contentPart, const SheetLimits &limits, Sheet *sheet,
                             QString *problem)
{
    SheetCollector collector(limits);
    OpenDocumentHandler handler(limits, collector);
    if (!parsePart(contentPart, handler, u"content.xml"_s, limits, &collector, problem))
        return false;
    *sheet = collector.take();
    return true;
}

// Chooses the reader by content and not by the file name, so a workbook with a wrong extension is
// still read. Whatever is neither a zip archive nor a compound file is tried as CSV.
bool readSheet(const QString &path, const SheetReadOptions &options, Sheet *sheet, QString *problem)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = u"The file cannot be read: %1"_s.arg(file.errorString());
        return false;
    }
    // Peeking leaves the position at the start, so readAll below still gets the first bytes.
    const QByteArray head = file.peek(8);
    if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06")) {
        file.close();
        Platform::ZipReader zip;
        Platform::Error error;
        if (!zip.open(path, {}, &error)) {
            *problem = u"The workbook cannot be read: %1"_s.arg(error.localizedDescription());
            return false;
        }
        if (zip.entry(u"xl/workbook.xml"_s))
            return readXLSX(zip, options.limits, sheet, problem);
        if (zip.entry(u"content.xml"_s)) {
            const std::optional<QByteArray> mimetype
                = readPart(zip, u"mimetype"_s, options.limits, problem);
            if (!mimetype)
                return false;
            // An archive without a mimetype entry gives an empty array and is accepted. Comparing
            // only the start also admits types that continue this one, such as spreadsheet
            // templates.
            if (!mimetype->isEmpty()
                && !mimetype->startsWith("application/vnd.oasis.opendocument.spreadsheet")) {
                *problem = u"The file is an office document, but no spreadsheet."_s;
                return false;
            }
            const std::optional<QByteArray> content
                = readPart(zip, u"content.xml"_s, options.limits, problem);
            if (!content)
                return false;
            return readOpenDocumentContent(*content, options.limits, sheet, problem);
        }
        *problem = u"The file is a zip archive, but no workbook."_s;
        return false;
    }
    if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        // The library reads the whole workbook stream: a compound file is a part of its own.
        if (file.size() > options.limits.maximumPartBytes) {
            *problem = u"The file is larger than %1 bytes."_s.arg(options.limits.maximumPartBytes);
            return false;
        }
        file.close();
        return readXLS(path, options.limits, sheet, problem);
    }
    // Checked before readAll so that an oversized file is not loaded at all. readCSV repeats the
    // check for bytes that do not come from here.
    if (file.size() > options.limits.maximumPartBytes) {
        *problem = u"The file is larger than %1 bytes."_s.arg(options.limits.maximumPartBytes);
        return false;
    }
    const QByteArray bytes = file.readAll();
    return readCSV(bytes, options, sheet, problem);
}

} // namespace VKTConverterProgram
