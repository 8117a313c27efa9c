// The streaming cell writer of the workbook XML: the helper's forms, text that reaches a reader
// as written, what XML cannot hold; a cell's prepared text; the spool's file and a failed
// write; the export's sizes.

#include "LocalTimeZone.h"

#include "EntityLists/VKTExcelExporterXMLHelper.h"
#include "Exports/VKTWorkbookCells.h"
#include "Exports/VKTWorkbookSpool.h"
#include "Platform/FileSystem/FaultInjection.h"
#include "Platform/XML/XMLDocument.h"

#include "TestSupport/TavrelTest.h"

#include <QFileInfo>
#include <QTimeZone>

#include <cerrno>
#include <random>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray written(const std::function<void(VKTWorkbookXMLWriter &)> &body)
{
    VKTWorkbookSpool spool;
    VKTWorkbookXMLWriter writer(spool);
    writer.beginWorkbook();
    body(writer);
    writer.endWorkbook();
    EXPECT_TRUE(spool.finish());
    return spool.readAll();
}

TEST(WorkbookXMLWriter, WritesTheHelpersFormsOnLinesOfTheirOwn)
{
    const QByteArray xml = written([](VKTWorkbookXMLWriter &writer) {
        writer.beginSheet(u"Codes"_s);
        writer.beginRow({ { u"freeze"_s, u"true"_s } });
        writer.boldTextCell(u"Name"_s, { { u"width"_s, u"30"_s } });
        writer.emptyCell();
        writer.endRow();
        writer.beginRow();
        writer.textCell(u"a"_s);
        writer.integerCell(-42);
        writer.endRow();
        writer.endSheet();
        writer.beginSheet();
        writer.endSheet();
    });
    EXPECT_EQ(xml,
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<workbook>\n"
              " <sheet name=\"Codes\">\n"
              "  <row freeze=\"true\" autofitRow=\"true\">\n"
              "   <col width=\"30\" wrap=\"true\"><bold>Name</bold></col>\n"
              "   <col/>\n"
              "  </row>\n"
              "  <row autofitRow=\"true\">\n"
              "   <col wrap=\"true\">a</col>\n"
              "   <col type=\"integer\">-42</col>\n"
              "  </row>\n"
              " </sheet>\n"
              " <sheet>\n </sheet>\n"
              "</workbook>\n");
}

// Date cells are the helper's local form, at a change of the local offset, a second either side
// and the quarter hours around it: changes by an hour (now and in 2100), by half an hour, of
// offsets of 3:30 and 12:45/13:45 and of 5:30 to 5:45, changes inside a quarter hour of UTC (one
// minute past, and before 1970 between offsets of whole minutes), an offset of seconds before
// 1970, a date of 1969 with milliseconds, and dates past the year 9999 and before the year 1.
TEST(WorkbookXMLWriter, DateCellsAreTheHelpersLocalForm)
{
    const auto utc = [](int year, int month, int day, int hour, int minute, int second = 0,
                        int millisecond = 0) {
        return QDateTime(QDate(year, month, day), QTime(hour, minute, second, millisecond),
                         QTimeZone::utc());
    };
    const struct
    {
        const char *zone;
        QDateTime change;
    } cases[] = {
        { "Europe/Berlin", utc(2021, 3, 28, 1, 0) },
        { "Europe/Berlin", utc(2021, 10, 31, 1, 0) },
        { "Europe/Berlin", utc(2100, 3, 28, 1, 0) },
        { "Australia/Lord_Howe", utc(2021, 4, 3, 15, 0) },
        { "America/St_Johns", utc(2021, 11, 7, 4, 30) },
        { "America/St_Johns", utc(2010, 3, 14, 3, 31) },
        { "Pacific/Chatham", utc(2021, 4, 3, 14, 0) },
        { "Asia/Kathmandu", utc(1985, 12, 31, 18, 30) },
        { "Europe/Amsterdam", utc(1937, 10, 3, 1, 40) },
        { "Europe/Amsterdam", utc(1937, 5, 22, 1, 40, 28) },
        { "UTC", utc(1969, 12, 31, 23, 59, 59, 500) },
        { "Asia/Tokyo", utc(9999, 12, 31, 15, 0) },
        { "UTC", utc(1, 1, 1, 0, 0) },
        // Days around the leap days of the calendar's rules (every 4, not 100, every 400 years).
        { "UTC", utc(2000, 2, 29, 23, 59, 59) },
        { "UTC", utc(1900, 3, 1, 0, 0) },
        { "UTC", utc(2100, 2, 28, 23, 45) },
        { "Asia/Tokyo", utc(1600, 2, 29, 12, 0) },
        { "America/Sao_Paulo", utc(2400, 2, 29, 2, 0) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.zone);
        const LocalTimeZone zone(c.zone);
        QList<QDateTime> dates;
        for (const qint64 step : { -1800, -900, -1, 0, 1, 899, 900, 3600 })
            dates.append(c.change.addSecs(step));
        const QByteArray xml = written([&](VKTWorkbookXMLWriter &writer) {
            writer.beginSheet();
            writer.beginRow();
            for (const QDateTime &date : std::as_const(dates))
                writer.dateCell(date);
            writer.endRow();
            writer.endSheet();
        });
        QByteArray expected;
        for (const QDateTime &date : std::as_const(dates))
            expected += "   <col type=\"date\">"
                + VKTExcelExporterXMLHelper::dateString(date).toUtf8() + "</col>\n";
        EXPECT_TRUE(xml.contains(expected)) << xml.constData();
    }
}

// Seeded random dates in zones with changes of an hour, of half an hour, at quarter-hour
// offsets, past the date line and with offsets of seconds long ago: from before the year 1 to
// after 9999, with milliseconds, given in UTC, in local time and at a fixed offset, in an order
// that jumps about; an invalid date among them. Every cell is the helper's local form.
TEST(WorkbookXMLWriter, RandomDateCellsAreTheHelpersLocalForm)
{
    std::mt19937_64 random(20270104);
    const qint64 first
        = QDateTime(QDate(-50, 1, 1), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    const qint64 last
        = QDateTime(QDate(10050, 1, 1), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    const qint64 recent
        = QDateTime(QDate(1890, 1, 1), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    for (const char *name : { "UTC", "Europe/Berlin", "America/Sao_Paulo", "Asia/Kathmandu",
                              "Pacific/Chatham", "America/St_Johns", "Australia/Lord_Howe",
                              "Europe/Amsterdam", "Pacific/Kiritimati", "America/Adak" }) {
        SCOPED_TRACE(name);
        const LocalTimeZone zone(name);
        QList<QDateTime> dates;
        for (int index = 0; index < 2000; ++index) {
            // Half of them since 1890, where the zones' changes are.
            const qint64 low = index % 2 ? recent : first;
            const qint64 milliseconds = low + qint64(random() % quint64(last - low));
            QDateTime date = QDateTime::fromMSecsSinceEpoch(milliseconds, QTimeZone::utc());
            if (index % 3 == 1)
                date = date.toLocalTime();
            else if (index % 3 == 2)
                date = date.toOffsetFromUtc(int(random() % 100000) - 50000);
            dates.append(date);
        }
        dates.insert(7, QDateTime());
        const QByteArray xml = written([&](VKTWorkbookXMLWriter &writer) {
            writer.beginSheet();
            writer.beginRow();
            for (const QDateTime &date : std::as_const(dates))
                writer.dateCell(date);
            writer.endRow();
            writer.endSheet();
        });
        QByteArray expected;
        for (const QDateTime &date : std::as_const(dates)) {
            const QString text = VKTExcelExporterXMLHelper::dateString(date);
            expected += text.isEmpty() ? QByteArray("   <col type=\"date\"/>\n")
                                       : "   <col type=\"date\">" + text.toUtf8() + "</col>\n";
        }
        EXPECT_TRUE(xml.contains(expected)) << xml.constData();
    }
}

// Markup characters, a line feed and a carriage return reach a reader as written; characters
// XML 1.0 cannot hold (a control character, U+FFFE, a lone surrogate) become U+FFFD; an emoji
// stays whole.
TEST(WorkbookXMLWriter, TextReachesAReaderAsWrittenOrAsAReplacement)
{
    const struct
    {
        QString text;
        QString read;
    } cases[] = {
        { u"A & <b> \"q\" 's"_s, u"A & <b> \"q\" 's"_s },
        { u"two\nlines\r\nCRLF"_s, u"two\nlines\r\nCRLF"_s },
        { u"bell\u0007 \uFFFE"_s, u"bell\uFFFD \uFFFD"_s },
        { u"lone "_s + QChar(0xD800) + u"!"_s, u"lone \uFFFD!"_s },
        { u"\U0001F600"_s, u"\U0001F600"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.read.toStdString());
        const QByteArray xml = written([&](VKTWorkbookXMLWriter &writer) {
            writer.beginSheet(c.text);
            writer.beginRow();
            writer.textCell(c.text);
            writer.endRow();
            writer.endSheet();
        });
        Platform::Error error;
        const auto document = Platform::XMLDocument::fromData(xml, &error);
        ASSERT_TRUE(document) << error.debugDescription().toStdString();
        const Platform::XMLNode sheet = document->root().firstChildElement(u"sheet"_s);
        EXPECT_EQ(sheet.attributeValue(u"name"_s), c.read);
        EXPECT_EQ(sheet.firstChildElement(u"row"_s).firstChildElement(u"col"_s).stringValue(),
                  c.read);
    }
}

// A cell's text leaves out the C0 and C1 control characters and DEL (a line feed and a tab
// too), whether or not the rest of it needs a copy; the characters around them stay.
TEST(WorkbookCells, PreparedTextLeavesOutControlCharacters)
{
    const struct
    {
        QString text;
        QString prepared;
    } cases[] = {
        { u"plain \u00A0 \u00E9 \U0001F600"_s, u"plain \u00A0 \u00E9 \U0001F600"_s },
        { u"a\u0007b\u001Fc\td\ne"_s, u"abcde"_s },
        { u"only C1: \u0080x\u0085y\u009Fz"_s, u"only C1: xyz"_s },
        { u"DEL\u007F"_s, u"DEL"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.prepared.toStdString());
        EXPECT_EQ(VKTWorkbookCells::preparedText(c.text), c.prepared);
    }
}

TEST(WorkbookSpool, IsTheOwnersFileAndGoesWithTheSpool)
{
    QString path;
    {
        VKTWorkbookSpool spool;
        spool.append("<workbook/>");
        ASSERT_TRUE(spool.finish());
        path = spool.path();
        struct stat status
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u);
        EXPECT_EQ(spool.readAll(), "<workbook/>");
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(WorkbookSpool, AFailedWriteIsReportedAtTheEnd)
{
    const Platform::FileSystem::ScopedFaultHook hook(
        [](Platform::FileSystem::FaultStep step, const QString &) {
            return step == Platform::FileSystem::FaultStep::WriteData ? ENOSPC : 0;
        });
    VKTWorkbookSpool spool;
    spool.append("<workbook/>");
    Platform::Error error;
    EXPECT_FALSE(spool.finish(&error));
    EXPECT_EQ(error.code(), ENOSPC);
}

} // namespace
