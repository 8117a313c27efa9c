#include "WorkbookXML.h"

#include "Platform/XML/XMLEventParser.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

using namespace Qt::StringLiterals;

namespace VKTConverterProgram {

QString WorkbookCell::text() const
{
    // Most cells hold one run: its text is shared, not copied.
    if (runs.size() == 1)
        return runs.first().text;
    QString result;
    for (const WorkbookRun &run : runs)
        result += run.text;
    return result;
}

bool WorkbookCell::isRich() const
{
    bool sawBold = false;
    bool sawPlain = false;
    for (const WorkbookRun &run : runs) {
        if (run.text.isEmpty())
            continue;
        if (!run.color.isEmpty())
            return true;
        (run.bold ? sawBold : sawPlain) = true;
    }
    return sawBold && sawPlain;
}

namespace {

QString workbookColor(const QString &value)
{
    const QString trimmed = value.trimmed();
    if (trimmed.size() != 7 || trimmed.at(0) != u'#')
        return {};
    for (qsizetype i = 1; i < 7; ++i) {
        const char16_t c = trimmed.at(i).unicode();
        if (c > 0x7F || !std::isxdigit(int(c)))
            return {};
    }
    return trimmed.toLower();
}

// A positive decimal below \a bound, else 0.
int workbookNumber(const QString &value, int bound)
{
    bool ok = false;
    const int number = value.trimmed().toInt(&ok);
    return ok && number > 0 && number <= bound ? number : 0;
}

// A type of the vocabulary as the program's own text, any other as given (trimmed): the value
// read from the document is not kept.
QString cellType(const QString &value)
{
    static const QString known[] = { u"integer"_s, u"float"_s, u"percentage"_s, u"date"_s };
    const QStringView trimmed = QStringView(value).trimmed();
    for (const QString &type : known)
        if (trimmed == type)
            return type;
    return trimmed.toString();
}

bool isTrue(const Platform::XMLAttributes &attributes, QStringView name)
{
    return attributes.value(name).trimmed() == u"true"_s;
}

// Builds the whole workbook in memory.
class WorkbookBuilder : public WorkbookReceiver
{
public:
    Workbook workbook;

    void beginSheet(const QString &name) override
    {
        workbook.sheets.append(WorkbookSheet { name, {} });
    }
    void beginRow(const WorkbookRow &row) override { workbook.sheets.last().rows.append(row); }
    bool cell(const WorkbookCell &cell, QString *) override
    {
        workbook.sheets.last().rows.last().cells.append(cell);
        return true;
    }
};

class WorkbookHandler : public Platform::XMLEventHandler
{
public:
    WorkbookHandler(WorkbookReceiver &receiver, const WorkbookLimits &limits)
        : m_receiver(receiver)
        , m_limits(limits)
    { }

    QString problem;

    void startElement(Platform::XMLEventParser &parser, const QString &name,
                      const Platform::XMLAttributes &attributes) override
    {
        ++m_depth;
        if (m_skipDepth > 0)
            return;
        if (!m_sawRoot) {
            m_sawRoot = true;
            if (name != u"workbook"_s)
                return stop(parser,
                            u"The document is no workbook: its root is \"%1\"."_s.arg(name));
            return;
        }
        if (name == u"col"_s && m_inRow && !m_inCell) {
            startCell(parser, attributes);
        } else if (m_inCell && (name == u"bold"_s || name == u"textColor"_s)) {
            Style style = m_styles.last();
            if (name == u"bold"_s)
                style.bold = true;
            else if (const QString color = workbookColor(attributes.value(u"color"));
                     !color.isEmpty())
                style.color = color;
            m_styles.append(style);
        } else if (name == u"row"_s && m_inSheet && !m_inRow) {
            if (m_rows >= m_limits.maximumRows)
                return stop(parser,
                            u"The sheet \"%1\" has more than %2 rows."_s.arg(
                                m_sheetName, QString::number(m_limits.maximumRows)));
            ++m_rows;
            m_inRow = true;
            m_columns = 0;
            m_receiver.beginRow(WorkbookRow {
                {}, isTrue(attributes, u"freeze"), isTrue(attributes, u"autofitRow") });
        } else if (name == u"sheet"_s && !m_inSheet) {
            if (m_sheets >= m_limits.maximumSheets)
                return stop(parser,
                            u"The workbook has more than %1 sheets."_s.arg(m_limits.maximumSheets));
            ++m_sheets;
            m_inSheet = true;
            m_rows = 0;
            m_sheetName = attributes.value(u"name");
            m_receiver.beginSheet(m_sheetName);
        } else {
            // Outside the vocabulary, or in a place it has no meaning: passed over whole.
            m_skipDepth = m_depth;
        }
    }

    void endElement(Platform::XMLEventParser &parser, const QString &name) override
    {
        const int depth = m_depth--;
        if (m_skipDepth > 0) {
            if (depth == m_skipDepth)
                m_skipDepth = 0;
            return;
        }
        if (m_inCell && (name == u"bold"_s || name == u"textColor"_s) && m_styles.size() > 1) {
            m_styles.removeLast();
        } else if (m_inCell && name == u"col"_s) {
            m_inCell = false;
            QString refused;
            if (!m_receiver.cell(m_cell, &refused))
                stop(parser, refused);
        } else if (m_inRow && name == u"row"_s) {
            m_inRow = false;
        } else if (m_inSheet && name == u"sheet"_s) {
            m_inSheet = false;
        }
    }

    void characters(Platform::XMLEventParser &parser, QStringView text) override
    {
        if (!m_inCell || m_skipDepth > 0)
            return;
        m_cellLength += text.size();
        if (m_cellLength > m_limits.maximumCellLength)
            return stop(parser,
                        u"A cell of the sheet \"%1\" holds more than %2 characters."_s.arg(
                            m_sheetName, QString::number(m_limits.maximumCellLength)));
        QList<WorkbookRun> &runs = m_cell.runs;
        const Style &style = m_styles.last();
        if (!runs.isEmpty() && runs.last().bold == style.bold && runs.last().color == style.color) {
            runs.last().text += text;
        } else {
            // The text of the last cell's first run keeps its storage for this one.
            QString piece = std::exchange(m_spareText, QString());
            piece.resize(0);
            piece += text;
            runs.append(WorkbookRun { std::move(piece), style.bold, style.color });
        }
    }

private:
    struct Style
    {
        bool bold;
        QString color;
    };

    void startCell(Platform::XMLEventParser &parser, const Platform::XMLAttributes &attributes)
    {
        // The cell of the last one, emptied: its list of runs keeps its storage.
        QList<WorkbookRun> runs = std::move(m_cell.runs);
        if (!runs.isEmpty())
            m_spareText = std::move(runs.first().text);
        runs.clear();
        WorkbookCell &cell = m_cell;
        // Field by field: most are empty already, and clearing an empty one costs nothing.
        cell.runs = std::move(runs);
        cell.type.clear();
        cell.numericFormat.clear();
        cell.width = 0;
        cell.wrap = false;
        cell.autofitColumn = false;
        cell.freeze = false;
        cell.textAlignment.clear();
        cell.verticalAlignment.clear();
        cell.backgroundColor.clear();
        cell.textColor.clear();
        cell.span = 1;
        // One pass over the attributes: most cells have none or one.
        for (const auto &[attribute, value] : attributes.list()) {
            if (attribute == u"type"_s)
                cell.type = cellType(value);
            else if (attribute == u"numericFormat"_s)
                cell.numericFormat = value;
            else if (attribute == u"width"_s)
                cell.width = workbookNumber(value, 255);
            else if (attribute == u"wrap"_s)
                cell.wrap = value.trimmed() == u"true"_s;
            else if (attribute == u"autofitCol"_s)
                cell.autofitColumn = value.trimmed() == u"true"_s;
            else if (attribute == u"freeze"_s)
                cell.freeze = value.trimmed() == u"true"_s;
            else if (attribute == u"textAlignment"_s)
                cell.textAlignment = value.trimmed();
            else if (attribute == u"verticalAlignment"_s)
                cell.verticalAlignment = value.trimmed();
            else if (attribute == u"backgroundColor"_s)
                cell.backgroundColor = workbookColor(value);
            else if (attribute == u"textColor"_s)
                cell.textColor = workbookColor(value);
            else if (attribute == u"span"_s)
                cell.span = std::max(1, workbookNumber(value, int(m_limits.maximumColumns)));
        }
        m_columns += cell.span;
        if (m_columns > m_limits.maximumColumns)
            return stop(parser,
                        u"A row of the sheet \"%1\" has more than %2 columns."_s.arg(
                            m_sheetName, QString::number(m_limits.maximumColumns)));
        if (++m_cells > m_limits.maximumCells)
            return stop(parser,
                        u"The workbook has more than %1 cells."_s.arg(m_limits.maximumCells));
        m_inCell = true;
        m_cellLength = 0;
        // The plain look, in the list's own storage.
        m_styles.resize(1);
        m_styles.first() = Style { false, {} };
    }

    void stop(Platform::XMLEventParser &parser, const QString &why)
    {
        problem = why;
        parser.abort();
    }

    WorkbookReceiver &m_receiver;
    WorkbookLimits m_limits;
    bool m_sawRoot = false;
    bool m_inSheet = false;
    bool m_inRow = false;
    bool m_inCell = false;
    int m_depth = 0;
    int m_skipDepth = 0;
    qint64 m_sheets = 0;
    qint64 m_rows = 0;
    qint64 m_columns = 0;
    qint64 m_cells = 0;
    qint64 m_cellLength = 0;
    QString m_sheetName;
    WorkbookCell m_cell;
    QString m_spareText;
    QList<Style> m_styles;
};

template<typename Parse>
bool readWith(WorkbookReceiver &receiver, const WorkbookLimits &limits, QString *problem,
              Parse parse)
{
    WorkbookHandler handler(receiver, limits);
    Platform::XMLEventParser::Limits parserLimits;
    parserLimits.maximumInputBytes = limits.maximumInputBytes;
    Platform::XMLEventParser parser(handler, parserLimits);
    Platform::Error error;
    const bool parsed = parse(parser, &error);
    if (!handler.problem.isEmpty()) {
        *problem = handler.problem;
        return false;
    }
    if (!parsed) {
        *problem = u"The workbook is not well-formed XML: %1"_s.arg(error.localizedDescription());
        return false;
    }
    return true;
}

} // namespace

WorkbookReceiver::~WorkbookReceiver() = default;

bool readWorkbookXML(QByteArrayView bytes, Workbook *workbook, QString *problem,
                     const WorkbookLimits &limits)
{
    WorkbookBuilder builder;
    if (!readWith(builder, limits, problem,
                  [&](Platform::XMLEventParser &parser, Platform::Error *error) {
                      return parser.parse(bytes, error);
                  }))
        return false;
    *workbook = std::move(builder.workbook);
    return true;
}

bool readWorkbookXMLFile(const QString &path, Workbook *workbook, QString *problem,
                         const WorkbookLimits &limits)
{
    WorkbookBuilder builder;
    if (!readWorkbookXMLFile(path, builder, problem, limits))
        return false;
    *workbook = std::move(builder.workbook);
    return true;
}

bool readWorkbookXMLFile(const QString &path, WorkbookReceiver &receiver, QString *problem,
                         const WorkbookLimits &limits)
{
    return readWith(receiver, limits, problem,
                    [&](Platform::XMLEventParser &parser, Platform::Error *error) {
                        return parser.parseFile(path, error);
                    });
}

qint64 largestSheetCellCount(QByteArrayView bytes)
{
    const char *at = bytes.data();
    const char *const end = at + bytes.size();
    // Whether \a text starts at \a p (compared inline: this runs once per tag).
    const auto startsWith = [end]<size_t N>(const char *p, const char(&text)[N]) {
        return size_t(end - p) >= N - 1 && std::memcmp(p, text, N - 1) == 0;
    };
    // Whether \a name starts at \a p and ends there as a tag name does.
    const auto names = [end, &startsWith]<size_t N>(const char *p, const char(&name)[N]) {
        if (size_t(end - p) <= N - 1 || !startsWith(p, name))
            return false;
        const char next = p[N - 1];
        return next == '>' || next == '/' || next == ' ' || next == '\t' || next == '\n'
            || next == '\r';
    };
    // Past the first \a closing after \a p, or the end.
    const auto past = [end](const char *p, QByteArrayView closing) {
        const qsizetype found = QByteArrayView(p, end - p).indexOf(closing);
        return found < 0 ? end : p + found + closing.size();
    };
    qint64 largest = 0;
    qint64 cells = 0;
    while (at < end) {
        const char *open = static_cast<const char *>(std::memchr(at, '<', size_t(end - at)));
        if (!open)
            break;
        const char *p = open + 1;
        at = p;
        if (p == end)
            break;
        switch (*p) {
        case 'c':
            if (names(p, "col"))
                largest = std::max(largest, ++cells);
            break;
        case 's':
            if (names(p, "sheet"))
                cells = 0;
            break;
        case '!':
            if (startsWith(p, "!--"))
                at = past(p + 3, "-->");
            else if (startsWith(p, "![CDATA["))
                at = past(p + 8, "]]>");
            break;
        case '?':
            at = past(p + 1, "?>");
            break;
        default:
            break;
        }
    }
    return largest;
}

} // namespace VKTConverterProgram
