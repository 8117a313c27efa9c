#include "WorkbookXML.h"

#include "Platform/XML/XMLEventParser.h"
#include "Platform/XML/XMLSchema.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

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

// Whether \a name is \a expected, compared inline: every element and attribute name is.
template<size_t N> bool isName(const QString &name, const char16_t (&expected)[N])
{
    return name.size() == qsizetype(N - 1)
        && std::memcmp(name.constData(), expected, (N - 1) * sizeof(char16_t)) == 0;
}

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
        if (trimmed.size() == type.size() && trimmed == type)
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
            if (!isName(name, u"workbook"))
                return stop(parser,
                            u"The document is no workbook: its root is \"%1\"."_s.arg(name));
            return;
        }
        if (isName(name, u"col") && m_inRow && !m_inCell) {
            startCell(parser, attributes);
        } else if (m_inCell && (isName(name, u"bold") || isName(name, u"textColor"))) {
            Style style = m_styles.last();
            if (isName(name, u"bold"))
                style.bold = true;
            else if (const QString color = workbookColor(attributes.value(u"color"));
                     !color.isEmpty())
                style.color = color;
            m_styles.append(style);
        } else if (isName(name, u"row") && m_inSheet && !m_inRow) {
            if (m_rows >= m_limits.maximumRows)
                return stop(parser,
                            u"The sheet \"%1\" has more than %2 rows."_s.arg(
                                m_sheetName, QString::number(m_limits.maximumRows)));
            ++m_rows;
            m_inRow = true;
            m_columns = 0;
            m_receiver.beginRow(WorkbookRow {
                {}, isTrue(attributes, u"freeze"), isTrue(attributes, u"autofitRow") });
        } else if (isName(name, u"sheet") && !m_inSheet) {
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
        if (m_inCell && (isName(name, u"bold") || isName(name, u"textColor"))
            && m_styles.size() > 1) {
            m_styles.removeLast();
        } else if (m_inCell && isName(name, u"col")) {
            m_inCell = false;
            QString refused;
            if (!m_receiver.cell(m_cell, &refused))
                stop(parser, refused);
        } else if (m_inRow && isName(name, u"row")) {
            m_inRow = false;
        } else if (m_inSheet && isName(name, u"sheet")) {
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
            if (isName(attribute, u"type"))
                cell.type = cellType(value);
            else if (isName(attribute, u"numericFormat"))
                cell.numericFormat = value;
            else if (isName(attribute, u"width"))
                cell.width = workbookNumber(value, 255);
            else if (isName(attribute, u"wrap"))
                cell.wrap = value.trimmed() == u"true"_s;
            else if (isName(attribute, u"autofitCol"))
                cell.autofitColumn = value.trimmed() == u"true"_s;
            else if (isName(attribute, u"freeze"))
                cell.freeze = value.trimmed() == u"true"_s;
            else if (isName(attribute, u"textAlignment"))
                cell.textAlignment = value.trimmed();
            else if (isName(attribute, u"verticalAlignment"))
                cell.verticalAlignment = value.trimmed();
            else if (isName(attribute, u"backgroundColor"))
                cell.backgroundColor = workbookColor(value);
            else if (isName(attribute, u"textColor"))
                cell.textColor = workbookColor(value);
            else if (isName(attribute, u"span"))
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

namespace {

// What the reading thread hands over: the receiver's calls written one after the other into
// blocks of bytes, each text as its UTF-16 code units. Nothing the two threads exchange is
// shared between them but the blocks, which change hands whole.
enum class WorkbookEvent : char { Sheet = 'S', Row = 'R', Cell = 'C' };

// A block of events: bytes written at its end, the storage kept when it is emptied.
class WorkbookEventBlock
{
public:
    bool isEmpty() const { return m_size == 0; }
    size_t size() const { return m_size; }
    const char *data() const { return m_data.get(); }
    void clear() { m_size = 0; }

    // Room for \a bytes more, to be written with the writers below.
    void reserve(size_t bytes)
    {
        if (m_capacity - m_size >= bytes)
            return;
        const size_t capacity = std::max(m_capacity * 2, m_size + bytes);
        auto data = std::make_unique_for_overwrite<char[]>(capacity);
        if (m_size)
            std::memcpy(data.get(), m_data.get(), m_size);
        m_data = std::move(data);
        m_capacity = capacity;
    }

    void byte(char value) { m_data[m_size++] = value; }
    void number(qint32 value)
    {
        std::memcpy(m_data.get() + m_size, &value, sizeof value);
        m_size += sizeof value;
    }
    // The text's length and its code units; a null text is written by its absence (see
    // presence()).
    void text(const QString &value)
    {
        const qsizetype length = value.size();
        std::memcpy(m_data.get() + m_size, &length, sizeof length);
        m_size += sizeof length;
        const size_t bytes = size_t(value.size()) * sizeof(QChar);
        std::memcpy(m_data.get() + m_size, value.constData(), bytes);
        m_size += bytes;
    }
    void textIfPresent(const QString &value)
    {
        if (!value.isNull())
            text(value);
    }
    // What text() writes of \a value at most.
    static size_t textSize(const QString &value)
    {
        return sizeof(qsizetype) + size_t(value.size()) * sizeof(QChar);
    }
    // Bit \a bit when \a value is not null.
    static char presence(const QString &value, int bit) { return value.isNull() ? 0 : 1 << bit; }

private:
    std::unique_ptr<char[]> m_data;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

class WorkbookEventReader
{
public:
    WorkbookEventReader(const char *at, const char *end)
        : m_at(at)
        , m_end(end)
    { }

    bool atEnd() const { return m_at == m_end; }
    char byte() { return *m_at++; }
    qint32 number()
    {
        qint32 value;
        std::memcpy(&value, m_at, sizeof value);
        m_at += sizeof value;
        return value;
    }
    // Into \a target, whose storage is kept when it has room: the text when bit \a bit of
    // \a presence is set, else a null text.
    void text(QString &target, char presence, int bit)
    {
        if (presence & (1 << bit))
            text(target);
        else if (!target.isNull())
            target = QString();
    }
    void text(QString &target)
    {
        qsizetype size;
        std::memcpy(&size, m_at, sizeof size);
        m_at += sizeof size;
        if (size == 0) {
            // Empty, not null.
            if (target.isNull())
                target = u""_s;
            else
                target.resize(0);
            return;
        }
        target.resize(size);
        std::memcpy(target.data(), m_at, size_t(size) * sizeof(QChar));
        m_at += size_t(size) * sizeof(QChar);
    }

private:
    const char *m_at;
    const char *m_end;
};

// The blocks on their way from the reading thread to the receiving one, and the reader's end.
class WorkbookEventQueue
{
public:
    // Blocks of about this size change hands, at most this many at a time.
    static constexpr size_t blockSize = 64 * 1024;
    static constexpr size_t blocksInFlight = 8;

    // From the reader: \a block is handed on, and it gets an empty one back; false once the
    // receiver has stopped.
    bool hand(WorkbookEventBlock &block)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_stopped || m_full.size() < blocksInFlight; });
        if (m_stopped)
            return false;
        m_full.push_back(std::move(block));
        block = takeSpare();
        m_changed.notify_all();
        return true;
    }

    void finish(bool read, QString problem)
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
        m_read = read;
        m_problem = std::move(problem);
        m_changed.notify_all();
    }

    // From the receiver: the next block, or false once the reader has finished and every block
    // was taken.
    bool next(WorkbookEventBlock &block)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_finished || !m_full.empty(); });
        if (block.data()) {
            block.clear();
            m_spare.push_back(std::move(block));
        }
        if (m_full.empty())
            return false;
        block = std::move(m_full.front());
        m_full.pop_front();
        m_changed.notify_all();
        return true;
    }

    // The receiver is done taking: the reader ends at its next hand-over.
    void stop()
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_changed.notify_all();
    }

    bool stopped()
    {
        std::lock_guard lock(m_mutex);
        return m_stopped;
    }

    // Once the reader has finished.
    bool read() const { return m_read; }
    const QString &problem() const { return m_problem; }

private:
    WorkbookEventBlock takeSpare()
    {
        WorkbookEventBlock block;
        if (!m_spare.empty()) {
            block = std::move(m_spare.back());
            m_spare.pop_back();
        } else {
            block.reserve(blockSize + blockSize / 4);
        }
        return block;
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<WorkbookEventBlock> m_full;
    std::vector<WorkbookEventBlock> m_spare;
    bool m_stopped = false;
    bool m_finished = false;
    bool m_read = false;
    QString m_problem;
};

// On the reading thread: writes what it is given into blocks for the queue.
class WorkbookEventSender : public WorkbookReceiver
{
public:
    explicit WorkbookEventSender(WorkbookEventQueue &queue)
        : m_queue(queue)
    {
        m_block.reserve(WorkbookEventQueue::blockSize + WorkbookEventQueue::blockSize / 4);
    }

    void beginSheet(const QString &name) override
    {
        m_block.reserve(2 + WorkbookEventBlock::textSize(name));
        m_block.byte(char(WorkbookEvent::Sheet));
        m_block.byte(WorkbookEventBlock::presence(name, 0));
        m_block.textIfPresent(name);
    }

    void beginRow(const WorkbookRow &row) override
    {
        m_block.reserve(2);
        m_block.byte(char(WorkbookEvent::Row));
        m_block.byte(char((row.freeze ? 1 : 0) | (row.autofitRow ? 2 : 0)));
    }

    bool cell(const WorkbookCell &cell, QString *problem) override
    {
        size_t size = 3 + 3 * sizeof(qint32) + WorkbookEventBlock::textSize(cell.type)
            + WorkbookEventBlock::textSize(cell.numericFormat)
            + WorkbookEventBlock::textSize(cell.textAlignment)
            + WorkbookEventBlock::textSize(cell.verticalAlignment)
            + WorkbookEventBlock::textSize(cell.backgroundColor)
            + WorkbookEventBlock::textSize(cell.textColor);
        for (const WorkbookRun &run : cell.runs)
            size += 1 + WorkbookEventBlock::textSize(run.text)
                + WorkbookEventBlock::textSize(run.color);
        m_block.reserve(size);
        m_block.byte(char(WorkbookEvent::Cell));
        m_block.byte(
            char((cell.wrap ? 1 : 0) | (cell.autofitColumn ? 2 : 0) | (cell.freeze ? 4 : 0)));
        m_block.byte(char(WorkbookEventBlock::presence(cell.type, 0)
                          | WorkbookEventBlock::presence(cell.numericFormat, 1)
                          | WorkbookEventBlock::presence(cell.textAlignment, 2)
                          | WorkbookEventBlock::presence(cell.verticalAlignment, 3)
                          | WorkbookEventBlock::presence(cell.backgroundColor, 4)
                          | WorkbookEventBlock::presence(cell.textColor, 5)));
        m_block.number(cell.width);
        m_block.number(cell.span);
        m_block.number(qint32(cell.runs.size()));
        m_block.textIfPresent(cell.type);
        m_block.textIfPresent(cell.numericFormat);
        m_block.textIfPresent(cell.textAlignment);
        m_block.textIfPresent(cell.verticalAlignment);
        m_block.textIfPresent(cell.backgroundColor);
        m_block.textIfPresent(cell.textColor);
        for (const WorkbookRun &run : cell.runs) {
            m_block.byte(char((run.bold ? 1 : 0) | WorkbookEventBlock::presence(run.text, 1)
                              | WorkbookEventBlock::presence(run.color, 2)));
            m_block.textIfPresent(run.text);
            m_block.textIfPresent(run.color);
        }
        if (m_block.size() < WorkbookEventQueue::blockSize || flush())
            return true;
        // The receiver refused a cell before: its sentence is the read's, not this one.
        *problem = u"The workbook's receiver has stopped."_s;
        return false;
    }

    // Hands on what is written; false once the receiver has stopped.
    bool flush()
    {
        if (m_block.isEmpty())
            return !m_queue.stopped();
        return m_queue.hand(m_block);
    }

private:
    WorkbookEventQueue &m_queue;
    WorkbookEventBlock m_block;
};

// On the receiving thread: the calls a block holds, made on \a receiver with objects that keep
// their storage from call to call. False, with the receiver's sentence, once it refused a cell.
class WorkbookEventReplay
{
public:
    explicit WorkbookEventReplay(WorkbookReceiver &receiver)
        : m_receiver(receiver)
    { }

    bool replay(const WorkbookEventBlock &block, QString *problem)
    {
        WorkbookEventReader reader(block.data(), block.data() + block.size());
        while (!reader.atEnd()) {
            switch (WorkbookEvent(reader.byte())) {
            case WorkbookEvent::Sheet:
                reader.text(m_name, reader.byte(), 0);
                m_receiver.beginSheet(m_name);
                break;
            case WorkbookEvent::Row: {
                const char flags = reader.byte();
                m_row.freeze = flags & 1;
                m_row.autofitRow = flags & 2;
                m_receiver.beginRow(m_row);
                break;
            }
            case WorkbookEvent::Cell:
                readCell(reader);
                if (!m_receiver.cell(m_cell, problem))
                    return false;
                break;
            }
        }
        return true;
    }

private:
    void readCell(WorkbookEventReader &reader)
    {
        WorkbookCell &cell = m_cell;
        const char flags = reader.byte();
        cell.wrap = flags & 1;
        cell.autofitColumn = flags & 2;
        cell.freeze = flags & 4;
        const char present = reader.byte();
        cell.width = reader.number();
        cell.span = reader.number();
        const qsizetype runs = reader.number();
        reader.text(cell.type, present, 0);
        reader.text(cell.numericFormat, present, 1);
        reader.text(cell.textAlignment, present, 2);
        reader.text(cell.verticalAlignment, present, 3);
        reader.text(cell.backgroundColor, present, 4);
        reader.text(cell.textColor, present, 5);
        if (cell.runs.size() != runs)
            cell.runs.resize(runs);
        for (WorkbookRun &run : cell.runs) {
            const char runFlags = reader.byte();
            run.bold = runFlags & 1;
            reader.text(run.text, runFlags, 1);
            reader.text(run.color, runFlags, 2);
        }
    }

    WorkbookReceiver &m_receiver;
    QString m_name;
    WorkbookRow m_row;
    WorkbookCell m_cell;
};

} // namespace

bool readWorkbookXMLFileAlongside(const QString &path, WorkbookReceiver &receiver, QString *problem,
                                  const WorkbookLimits &limits)
{
    // libxml2's process-wide set-up is made here, before a second thread uses it.
    Platform::XML::initializeParser();
    WorkbookEventQueue queue;
    std::thread reading;
    try {
        reading = std::thread([&queue, path, limits] {
            WorkbookEventSender sender(queue);
            QString readProblem;
            const bool read = readWorkbookXMLFile(path, sender, &readProblem, limits);
            // What came before a failure is handed on too.
            const bool handed = sender.flush();
            queue.finish(read && handed, std::move(readProblem));
        });
    } catch (const std::system_error &) {
        return readWorkbookXMLFile(path, receiver, problem, limits);
    }
    // The reader is stopped and waited for on every way out, an exception from the receiver
    // among them.
    struct ReaderEnd
    {
        WorkbookEventQueue &queue;
        std::thread &reading;
        ~ReaderEnd()
        {
            queue.stop();
            reading.join();
        }
    };
    WorkbookEventReplay replay(receiver);
    WorkbookEventBlock block;
    QString refused;
    bool accepted = true;
    {
        const ReaderEnd end { queue, reading };
        while (queue.next(block)) {
            if (!replay.replay(block, &refused)) {
                accepted = false;
                break;
            }
        }
    }
    if (!accepted) {
        *problem = refused;
        return false;
    }
    if (!queue.read()) {
        *problem = queue.problem();
        return false;
    }
    return true;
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
