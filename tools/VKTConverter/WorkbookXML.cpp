#include "WorkbookXML.h"

#include "Platform/XML/XMLEventParser.h"

#include <cctype>

using namespace Qt::StringLiterals;

namespace VKTConverterProgram {

QString WorkbookCell::text() const
{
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

bool isTrue(const Platform::XMLAttributes &attributes, QStringView name)
{
    return attributes.value(name).trimmed() == u"true"_s;
}

class WorkbookHandler : public Platform::XMLEventHandler
{
public:
    explicit WorkbookHandler(const WorkbookLimits &limits)
        : m_limits(limits)
    { }

    Workbook workbook;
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
        if (name == u"sheet"_s && !m_inSheet) {
            if (workbook.sheets.size() >= m_limits.maximumSheets)
                return stop(parser,
                            u"The workbook has more than %1 sheets."_s.arg(m_limits.maximumSheets));
            m_inSheet = true;
            workbook.sheets.append(WorkbookSheet { attributes.value(u"name"), {} });
        } else if (name == u"row"_s && m_inSheet && !m_inRow) {
            WorkbookSheet &sheet = workbook.sheets.last();
            if (sheet.rows.size() >= m_limits.maximumRows)
                return stop(parser,
                            u"The sheet \"%1\" has more than %2 rows."_s.arg(
                                sheet.name, QString::number(m_limits.maximumRows)));
            m_inRow = true;
            m_columns = 0;
            sheet.rows.append(WorkbookRow {
                {}, isTrue(attributes, u"freeze"), isTrue(attributes, u"autofitRow") });
        } else if (name == u"col"_s && m_inRow && !m_inCell) {
            WorkbookCell cell;
            // One pass over the attributes: most cells have none or one.
            for (const auto &[attribute, value] : attributes.list()) {
                if (attribute == u"type"_s)
                    cell.type = value.trimmed();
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
                return stop(
                    parser,
                    u"A row of the sheet \"%1\" has more than %2 columns."_s.arg(
                        workbook.sheets.last().name, QString::number(m_limits.maximumColumns)));
            if (++m_cells > m_limits.maximumCells)
                return stop(parser,
                            u"The workbook has more than %1 cells."_s.arg(m_limits.maximumCells));
            m_inCell = true;
            m_cellLength = 0;
            m_styles = { Style { false, {} } };
            workbook.sheets.last().rows.last().cells.append(std::move(cell));
        } else if (m_inCell && (name == u"bold"_s || name == u"textColor"_s)) {
            Style style = m_styles.last();
            if (name == u"bold"_s)
                style.bold = true;
            else if (const QString color = workbookColor(attributes.value(u"color"));
                     !color.isEmpty())
                style.color = color;
            m_styles.append(style);
        } else {
            // Outside the vocabulary, or in a place it has no meaning: passed over whole.
            m_skipDepth = m_depth;
        }
    }

    void endElement(Platform::XMLEventParser &, const QString &name) override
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
            return stop(
                parser,
                u"A cell of the sheet \"%1\" holds more than %2 characters."_s.arg(
                    workbook.sheets.last().name, QString::number(m_limits.maximumCellLength)));
        QList<WorkbookRun> &runs = workbook.sheets.last().rows.last().cells.last().runs;
        const Style &style = m_styles.last();
        if (!runs.isEmpty() && runs.last().bold == style.bold && runs.last().color == style.color)
            runs.last().text += text;
        else
            runs.append(WorkbookRun { text.toString(), style.bold, style.color });
    }

private:
    struct Style
    {
        bool bold;
        QString color;
    };

    void stop(Platform::XMLEventParser &parser, const QString &why)
    {
        problem = why;
        parser.abort();
    }

    WorkbookLimits m_limits;
    bool m_sawRoot = false;
    bool m_inSheet = false;
    bool m_inRow = false;
    bool m_inCell = false;
    int m_depth = 0;
    int m_skipDepth = 0;
    qint64 m_columns = 0;
    qint64 m_cells = 0;
    qint64 m_cellLength = 0;
    QList<Style> m_styles;
};

template<typename Parse>
bool readWith(const WorkbookLimits &limits, Workbook *workbook, QString *problem, Parse parse)
{
    WorkbookHandler handler(limits);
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
    *workbook = std::move(handler.workbook);
    return true;
}

} // namespace

bool readWorkbookXML(QByteArrayView bytes, Workbook *workbook, QString *problem,
                     const WorkbookLimits &limits)
{
    return readWith(limits, workbook, problem,
                    [&](Platform::XMLEventParser &parser, Platform::Error *error) {
                        return parser.parse(bytes, error);
                    });
}

bool readWorkbookXMLFile(const QString &path, Workbook *workbook, QString *problem,
                         const WorkbookLimits &limits)
{
    return readWith(limits, workbook, problem,
                    [&](Platform::XMLEventParser &parser, Platform::Error *error) {
                        return parser.parseFile(path, error);
                    });
}

} // namespace VKTConverterProgram
