/*
 * Writes workbook XML through a memory buffer into a temporary file. The writer escapes text and
 * hands it to the spool, which encodes it as UTF-8, flushes large blocks and remembers the first
 * error. Append calls report nothing, so callers learn of a failure from finish(), which must also
 * run before the file is read through path(). The writer does not check nesting: callers pair the
 * begin and end calls themselves.
 */
#include "Exports/VKTWorkbookSpool.h"

#include "EntityLists/VKTExcelExporterXMLHelper.h"
#include "Exports/VKTWorkbookXML.h"
#include "Platform/FileSystem/FaultInjection.h"
#include "Platform/FileSystem/TemporaryFile.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>

using namespace Qt::StringLiterals;
using namespace VKTWorkbookXML;

namespace {

// A threshold, not a cap: one long append goes into the buffer whole and is then flushed with it.
constexpr qsizetype spoolBlockBytes = 1 << 20;

bool isXMLCharacter(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF)
        || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

} // namespace

VKTWorkbookSpool::VKTWorkbookSpool()
    : m_file(std::make_unique<Platform::TemporaryFile>())
{
    m_file->setPrefix(u"VKTWorkbookSpool-"_s);
    m_file->setSuffix(u".xml"_s);
}

VKTWorkbookSpool::~VKTWorkbookSpool() = default;

void VKTWorkbookSpool::append(QByteArrayView bytes)
{
    if (m_finished)
        return;
    m_buffer.append(bytes);
    m_size += bytes.size();
    if (m_buffer.size() >= spoolBlockBytes)
        flushBuffer();
}

void VKTWorkbookSpool::appendUtf8(QStringView text)
{
    if (m_finished || text.isEmpty())
        return;
    const qsizetype before = m_buffer.size();
    // Grows the buffer to the encoder's upper bound, encodes in place and then shrinks to the
    // bytes really written, which spares a temporary array per text.
    m_buffer.resize(before + m_encoder.requiredSpace(text.size()));
    const char *end = m_encoder.appendToBuffer(m_buffer.data() + before, text);
    m_buffer.resize(end - m_buffer.constData());
    m_size += m_buffer.size() - before;
    if (m_buffer.size() >= spoolBlockBytes)
        flushBuffer();
}

bool VKTWorkbookSpool::flushBuffer()
{
    // After the first error later blocks are dropped, so the buffer cannot grow without end and
    // finish() reports the original cause. The buffer is emptied on every path out of this method.
    if (!m_error.isNull()) {
        m_buffer.clear();
        return false;
    }
    if (m_file->fileDescriptor() < 0) {
        m_error = m_file->error();
        m_buffer.clear();
        return false;
    }
    // A nonzero result is an errno value and is handled as a failed write of this block.
    if (const int injected = Platform::FileSystem::injectedFault(
            Platform::FileSystem::FaultStep::WriteData, m_file->path())) {
        m_error = Platform::Error::posix(injected, m_file->path());
        m_buffer.clear();
        return false;
    }
    Platform::Error error;
    if (!m_file->fileHandle().writeAll(m_buffer, &error))
        m_error = error;
    m_buffer.clear();
    return m_error.isNull();
}

bool VKTWorkbookSpool::finish(Platform::Error *error)
{
    // A second call flushes nothing and reports the same outcome. The caller's error object is
    // left untouched on success.
    if (!m_finished) {
        flushBuffer();
        m_finished = true;
    }
    if (error && !m_error.isNull())
        *error = m_error;
    return m_error.isNull();
}

QString VKTWorkbookSpool::path() const
{
    return m_file->path();
}

QByteArray VKTWorkbookSpool::readAll() const
{
    QFile file(m_file->path());
    QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // Adding the buffer makes the result include bytes not yet flushed; after finish() the buffer
    // is empty. The file is opened separately, so the write position does not move.
    return bytes + m_buffer;
}

// The spool is held by reference: it must outlive the writer, and the caller has to finish it.
VKTWorkbookXMLWriter::VKTWorkbookXMLWriter(VKTWorkbookSpool &spool)
    : m_spool(spool)
{ }

void VKTWorkbookXMLWriter::appendEscaped(QStringView text, bool inAttribute)
{
    // Runs of characters that stay as they are go in whole.
    qsizetype run = 0;
    // Writes the pending run up to the index and starts the next one after it, skipping the
    // replaced character. For "a&b", the call at index 1 writes "a", the entity follows, and the
    // last call writes "b".
    const auto flush = [&](qsizetype index) {
        if (index > run)
            m_spool.appendUtf8(text.sliced(run, index - run));
        run = index + 1;
    };
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar c = text.at(index);
        // A complete pair stays in the run as one character; a lone half falls through to the
        // default case and is replaced.
        if (c.isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate()) {
            ++index;
            continue;
        }
        const char16_t unit = c.unicode();
        // The quick way for ordinary text. Units from 0xE000 up take the switch as well, because
        // 0xFFFE and 0xFFFF are not allowed in XML.
        if (unit >= 0x20 && unit < 0xD800 && unit != u'&' && unit != u'<' && unit != u'>'
            && unit != u'"' && unit != u'\'')
            continue;
        // What stands for the character instead: null where it stays.
        const char *written = nullptr;
        switch (unit) {
        case u'&':
            written = "&amp;";
            break;
        case u'<':
            written = "&lt;";
            break;
        case u'>':
            written = "&gt;";
            break;
        case u'"':
            written = "&quot;";
            break;
        case u'\'':
            written = "&apos;";
            break;
        // XML parsers turn a literal carriage return into a line feed, so it is written as a
        // reference in text and attributes alike.
        case u'\r':
            written = "&#13;";
            break;
        case u'\n':
            // Parsers turn a literal line feed or tab in an attribute value into a space; a
            // reference survives. In element text both can stay as they are.
            written = inAttribute ? "&#10;" : nullptr;
            break;
        case u'\t':
            written = inAttribute ? "&#9;" : nullptr;
            break;
        default:
            if (c.isSurrogate() || !isXMLCharacter(unit))
                written = "\xEF\xBF\xBD"; // U+FFFD
            break;
        }
        if (written) {
            flush(index);
            m_spool.append(written);
        }
    }
    flush(text.size());
}

void VKTWorkbookXMLWriter::appendAttributes(const Attributes &attributes)
{
    for (const auto &[name, value] : attributes) {
        m_spool.append(" ");
        // Names go out unescaped and must be valid XML names; the values may hold any text.
        m_spool.appendUtf8(name);
        m_spool.append("=\"");
        appendEscaped(value, true);
        m_spool.append("\"");
    }
}

void VKTWorkbookXMLWriter::beginWorkbook()
{
    m_spool.append(VKTXMLStringFileDeclarationLine.toUtf8());
    m_spool.append("<workbook>\n");
}

void VKTWorkbookXMLWriter::endWorkbook()
{
    m_spool.append("</workbook>\n");
}

void VKTWorkbookXMLWriter::beginSheet(const QString &name)
{
    m_spool.append(" <sheet");
    // A null name leaves the attribute out, while an empty one is written as an empty attribute.
    if (!name.isNull())
        appendAttributes({ { VKTXMLStringName, name } });
    m_spool.append(">\n");
}

void VKTWorkbookXMLWriter::endSheet()
{
    m_spool.append(" </sheet>\n");
}

void VKTWorkbookXMLWriter::beginRow(const Attributes &attributes)
{
    m_spool.append("  <row");
    appendAttributes(attributes);
    // Added to whatever the caller gives, so the caller must not pass this attribute too: XML
    // forbids the same attribute twice in an element.
    appendAttributes({ { VKTXMLStringAutofitRow, VKTXMLStringTrue } });
    m_spool.append(">\n");
}

void VKTWorkbookXMLWriter::endRow()
{
    m_spool.append("  </row>\n");
    ++m_rows;
}

void VKTWorkbookXMLWriter::cell(const QString &text, const Attributes &attributes, bool bold)
{
    m_spool.append("   <col");
    appendAttributes(attributes);
    // An empty plain cell closes itself but keeps its attributes; an empty bold cell still gets
    // its bold element.
    if (text.isEmpty() && !bold) {
        m_spool.append("/>\n");
        return;
    }
    m_spool.append(bold ? "><bold>" : ">");
    appendEscaped(text);
    m_spool.append(bold ? "</bold></col>\n" : "</col>\n");
}

void VKTWorkbookXMLWriter::coloredTextCell(const QString &text, const QString &color)
{
    m_spool.append("   <col><textColor");
    appendAttributes({ { VKTXMLStringColor, color } });
    m_spool.append(">");
    appendEscaped(text);
    m_spool.append("</textColor></col>\n");
}

void VKTWorkbookXMLWriter::textCell(const QString &text, const Attributes &attributes)
{
    Attributes all = attributes;
    // The wrap attribute is appended unconditionally, so it must not be among the given ones.
    all.append({ VKTXMLStringWrap, VKTXMLStringTrue });
    cell(text, all);
}

void VKTWorkbookXMLWriter::boldTextCell(const QString &text, const Attributes &attributes)
{
    Attributes all = attributes;
    all.append({ VKTXMLStringWrap, VKTXMLStringTrue });
    cell(text, all, true);
}

void VKTWorkbookXMLWriter::emptyCell()
{
    m_spool.append("   <col/>\n");
}

void VKTWorkbookXMLWriter::emptyCells(int count)
{
    for (int index = 0; index < count; ++index)
        emptyCell();
}

void VKTWorkbookXMLWriter::typedCell(QLatin1StringView type, const QString &text)
{
    // As cell() writes it with the one attribute "type".
    m_spool.append("   <col type=\"");
    // The type is written without escaping, so it must hold no quotes, ampersands or angle
    // brackets.
    m_spool.append(QByteArrayView(type.data(), type.size()));
    if (text.isEmpty()) {
        m_spool.append("\"/>\n");
        return;
    }
    m_spool.append("\">");
    appendEscaped(text);
    m_spool.append("</col>\n");
}

void VKTWorkbookXMLWriter::integerCell(qint64 number)
{
    typedCell(QLatin1StringView("integer"), QString::number(number));
}

void VKTWorkbookXMLWriter::dateCell(const QDateTime &date)
{
    // The direct form takes 25 characters and gets no terminating null, so the length has to
    // travel with it.
    char text[32];
    const qsizetype length = localDateText(date, text);
    if (length <= 0) {
        // An invalid date becomes an empty cell that keeps its type; a length of 0 sends the date
        // through the helper.
        typedCell(QLatin1StringView("date"),
                  length < 0 ? QString() : VKTExcelExporterXMLHelper::dateString(date));
        return;
    }
    // As typedCell() writes it; the form holds nothing to escape.
    m_spool.append("   <col type=\"date\">");
    m_spool.append(QByteArrayView(text, length));
    m_spool.append("</col>\n");
}

namespace {

// The civil date of \a days since 1970-01-01 (proleptic Gregorian).
void civilDate(qint64 days, qint64 &year, int &month, int &day)
{
    // Counts from 1 March of year 0, so that a leap day is the last day of its year. Day 0 becomes
    // 719468: era 4, day of era 135080, year of era 369, day of year 306, shifted month 10, which
    // gives 1 January 1970.
    days += 719468;
    // Division truncates towards zero, so negative days are moved down first: -1 belongs to era
    // -1, not 0.
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 dayOfEra = days - era * 146097;
    const qint64 yearOfEra
        = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 shifted = (5 * dayOfYear + 2) / 153;
    day = int(dayOfYear - (153 * shifted + 2) / 5 + 1);
    month = int(shifted < 10 ? shifted + 3 : shifted - 9);
    // Shifted months 10 and 11 are January and February, which belong to the next calendar year.
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

char *digits(char *out, int value, int count)
{
    // Fills from the right with leading zeros: 7 in two places is "07". The value must not be
    // negative, and digits beyond the count are lost.
    for (int index = count - 1; index >= 0; --index, value /= 10)
        out[index] = char('0' + value % 10);
    return out + count;
}

} // namespace

// The helper's form of \a date (local time, "yyyy-MM-dd HH:mm:ss +HHMM") into \a text: its
// length, -1 for an invalid date, 0 where the helper must make it. The local offset is asked
// once per quarter hour of UTC and kept while both ends of that quarter have it (no zone
// changes its offset twice within 15 minutes); a quarter holding a change, an offset of
// seconds or a year outside 1–9999 goes through the helper.
qsizetype VKTWorkbookXMLWriter::localDateText(const QDateTime &date, char *text)
{
    if (!date.isValid())
        return -1;
    const qint64 milliseconds = date.toMSecsSinceEpoch();
    // Rounds down before 1970 as well: -1 ms lies in second -1, where plain division would give 0.
    const qint64 seconds = milliseconds / 1000 - (milliseconds % 1000 < 0 ? 1 : 0);
    const qint64 quarter = seconds / 900 - (seconds % 900 < 0 ? 1 : 0);
    if (quarter != m_offsetQuarter) {
        const int first = QDateTime::fromSecsSinceEpoch(quarter * 900).offsetFromUtc();
        const int last = QDateTime::fromSecsSinceEpoch(quarter * 900 + 899).offsetFromUtc();
        // Returning before the two fields are set keeps the earlier quarter and its offset
        // together as a matching pair.
        if (first != last || first % 60 != 0)
            return 0;
        m_offsetQuarter = quarter;
        m_offsetSeconds = first;
    }
    const qint64 local = seconds + m_offsetSeconds;
    // Rounded down, so the second of the day is never negative: a local time of -3600 is day -1,
    // second 82800, or 23:00.
    const qint64 days = local / 86400 - (local % 86400 < 0 ? 1 : 0);
    const int secondOfDay = int(local - days * 86400);
    qint64 year = 0;
    int month = 0, day = 0;
    civilDate(days, year, month, day);
    if (year < 1 || year > 9999)
        return 0;
    // The sign is written separately, since digits() needs a value that is not negative: -12600
    // seconds is 210 minutes, written "-0330".
    const int offset = std::abs(m_offsetSeconds) / 60;
    char *out = digits(text, int(year), 4);
    *out++ = '-';
    out = digits(out, month, 2);
    *out++ = '-';
    out = digits(out, day, 2);
    *out++ = ' ';
    out = digits(out, secondOfDay / 3600, 2);
    *out++ = ':';
    out = digits(out, secondOfDay / 60 % 60, 2);
    *out++ = ':';
    out = digits(out, secondOfDay % 60, 2);
    *out++ = ' ';
    *out++ = m_offsetSeconds < 0 ? '-' : '+';
    out = digits(out, offset / 60, 2);
    out = digits(out, offset % 60, 2);
    return out - text;
}
