#pragma once

#include "Platform/Foundation/Error.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringEncoder>

#include <limits>
#include <memory>
#include <optional>

namespace Platform {
class TemporaryFile;
}

/*!
    \brief A workbook XML document on its way to the converter program, kept in a file of the
    user's temporary folder (mode 0600, removed when the spool goes) instead of in memory.

    Appends are buffered and go to the file in blocks, so a table of millions of cells holds one
    block in memory. finish() writes the rest; after that the spool is read only. A failed write is
    kept and reported by finish() and every later call.

    \note Used by one thread at a time.
*/
class VKTWorkbookSpool
{
public:
    VKTWorkbookSpool();
    ~VKTWorkbookSpool();
    VKTWorkbookSpool(const VKTWorkbookSpool &) = delete;
    VKTWorkbookSpool &operator=(const VKTWorkbookSpool &) = delete;

    void append(QByteArrayView bytes);
    // \a text as UTF-8 (a lone surrogate as the encoder writes it).
    void appendUtf8(QStringView text);
    // Writes what is buffered; false with the file system's error when a write failed.
    bool finish(Platform::Error *error = nullptr);

    bool isFinished() const { return m_finished; }
    qint64 size() const { return m_size; }
    // The file holding the document (empty when it could not be made).
    QString path() const;
    // The whole document (tests and small exports).
    QByteArray readAll() const;

private:
    bool flushBuffer();

    std::unique_ptr<Platform::TemporaryFile> m_file;
    QByteArray m_buffer;
    QStringEncoder m_encoder { QStringEncoder::Utf8, QStringEncoder::Flag::Stateless };
    qint64 m_size = 0;
    Platform::Error m_error;
    bool m_finished = false;
};

/*!
    \brief Writes workbook XML into a spool one element at a time, in the forms of the
    workbook helper: rows with autofitRow="true", text cells with wrap="true", bold cells with a
    "bold" element, integer and date cells typed, empty cells bare.

    Text is escaped once here (the five markup characters), characters XML 1.0 cannot hold
    become U+FFFD, and nothing is cut: the converter program cuts what a format cannot hold.
    Sheets, rows and cells go on lines of their own, indented by one, two and three spaces.
*/
class VKTWorkbookXMLWriter
{
public:
    using Attributes = QList<QPair<QString, QString>>;

    explicit VKTWorkbookXMLWriter(VKTWorkbookSpool &spool);

    void beginWorkbook();
    void endWorkbook();
    // A null \a name gives an unnamed sheet.
    void beginSheet(const QString &name = QString());
    void endSheet();
    // A row with autofitRow="true" and the given attributes (freeze).
    void beginRow(const Attributes &attributes = {});
    void endRow();

    void textCell(const QString &text, const Attributes &attributes = {});
    void boldTextCell(const QString &text, const Attributes &attributes = {});
    void emptyCell();
    void emptyCells(int count);
    void integerCell(qint64 number);
    void dateCell(const QDateTime &date);
    // A cell with exactly the given attributes and \a text (no wrap added).
    void cell(const QString &text, const Attributes &attributes, bool bold = false);
    // A cell whose text is shown in \a color (a "textColor" element around it).
    void coloredTextCell(const QString &text, const QString &color);

    qint64 rowsWritten() const { return m_rows; }

private:
    void appendAttributes(const Attributes &attributes);
    // \a text into the spool as UTF-8: the five markup characters escaped, characters XML 1.0
    // cannot hold as U+FFFD; a carriage return (and in an attribute a line feed or tab) as a
    // character reference, so that a reader sees it as written.
    void appendEscaped(QStringView text, bool inAttribute = false);
    // A cell of \a type ("integer", "date") with \a text.
    void typedCell(QLatin1StringView type, const QString &text);
    qsizetype localDateText(const QDateTime &date, char *text);

    VKTWorkbookSpool &m_spool;
    qint64 m_rows = 0;
    // The local zone's offset from UTC over one quarter hour of UTC (its number), kept between
    // date cells: converting every date to local time asks the C library each time.
    qint64 m_offsetQuarter = std::numeric_limits<qint64>::min();
    int m_offsetSeconds = 0;
};
