// The report writers of the converter program, run for real with the headless office through the
// report writer and the HTML-to-DOCX exporter: each format of a two-page report with a heading,
// bold text outside ASCII and a picture beside the page (the document holds the picture, the PDF
// has its two pages, the HTML copy has nothing that runs), a text document's page as DOCX, the
// failures that keep the file at the target with their texts, and a Cancel (before the office and
// while it runs) that leaves no file and no office.

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTConverter.h"
#include "Conversion/VKTDocumentExporter.h"
#include "Conversion/VKTWordWriter.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Archiving/ZipReader.h"
#include "Platform/PDF/PDFDocument.h"
#include "Shell/VKTConstants.h"

#include "TestSupport/TavrelTest.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Encodes a 16 by 8 blue picture as PNG in memory. A QBuffer has no file name to take a format
// from, so "PNG" is passed to save().
QByteArray reportPicture()
{
    QImage image(16, 8, QImage::Format_RGB32);
    // A QImage made from a size starts with undefined pixels, so the fill is what makes the
    // picture the same on each run.
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A report as the report actions write it: XHTML, two pages, a picture beside it; and what a
// copy must not keep (a script, event attributes, a script address).
const QByteArray reportPage
    = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Codes</title></head><body>"
      "<h1>Code report</h1><p><b>M\xC3\xBCller</b> \xE2\x80\x93 \xE4\xBC\x9A\xE8\xAD\xB0</p>"
      "<p><img src=\"chart.png\" alt=\"chart\"/></p>"
      "<p onclick=\"steal()\"><a href=\"javascript:steal()\">link</a></p>"
      // An event attribute whose name has a capital outside ASCII.
      "<p onmouse\xC3\x96ver=\"steal()\">hover</p>"
      "<script>steal();</script>"
      "<p style=\"page-break-before: always\">Second page</p></body></html>";

// A file that cannot be opened reads as empty, just as an empty file does. Callers therefore
// compare with text or a signature that is not empty, so a missing file fails the check.
QByteArray readReportFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only if each byte was taken. The QFile closes when the function returns, so the converter
// finds complete content; an older file of that name is truncated, and a missing parent folder is
// a failure.
bool writeReportFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The names of the package's parts, and one part.
QStringList packagePartNames(const QString &path)
{
    Platform::ZipReader reader;
    QStringList names;
    // A package that cannot be opened gives an empty list. A check that a name is absent would
    // pass on it, so pair such a check with one that needs a part to exist.
    if (reader.open(path)) {
        for (const Platform::ZipReaderEntry &entry : reader.entries())
            names << entry.name;
    }
    return names;
}

// A closed package, an absent part and a failed read all come back as an empty string. Checks for
// contained text fail on it, while checks that text is absent pass.
QString reportPart(const QString &path, const QString &name)
{
    Platform::ZipReader reader;
    if (!reader.open(path))
        return {};
    const Platform::ZipReaderEntry *entry = reader.entry(name);
    return entry ? QString::fromUtf8(reader.readEntryData(*entry, 64 << 20).value_or(QByteArray()))
                 : QString();
}

// Cancels from inside the first progress report, so the cancel comes at a fixed point of the run
// and needs no timing or second thread.
class CancelAtFirstStep : public VKTProgressMonitor
{
public:
    void updateTask(quint64 units) override
    {
        // The base class counts the units first; the check after it keeps later reports from
        // cancelling again.
        VKTProgressMonitor::updateTask(units);
        if (!isCancelled())
            cancel();
    }
};

// GoogleTest makes a new fixture object for each test, so each has its own folder, and
// QTemporaryDir deletes it with the object.
class ConverterReportsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A path already in the environment wins, so the tests can be run against another
        // converter program. Once set here, the variable stays for the later tests of the process.
        if (qEnvironmentVariableIsEmpty(VKTConverterPathEnvironmentVariable))
            qputenv(VKTConverterPathEnvironmentVariable, TAVREL_CONVERTER_PROGRAM);
        // A failed ASSERT in SetUp keeps the test body from running, so the tests can rely on both
        // fixture files.
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_TRUE(writeReportFile(path(u"report.xhtml"_s), reportPage));
        ASSERT_TRUE(writeReportFile(path(u"chart.png"_s), reportPicture()));
    }
    QString path(const QString &name) const { return m_folder.filePath(name); }

    // The report is a name inside the test's folder, but the target is a full path, which lets a
    // case aim at a folder that does not exist.
    bool exportReport(quint64 format, const QString &target, Platform::Error *error,
                      const QString &report = u"report.xhtml"_s,
                      VKTProgressMonitor *monitor = nullptr)
    {
        VKTWordWriter writer;
        QList<QUrl> documents;
        bool written = false;
        // The block captures locals by reference and its result is read right after, so
        // performBlock has to run it to the end before returning.
        const auto run = [&] {
            written = writer.exportWord(QUrl::fromLocalFile(path(report)),
                                        QUrl::fromLocalFile(target), format, &documents, error);
        };
        // exportWord has no monitor parameter; running the call inside the monitor's performBlock
        // is what ties the two together.
        if (monitor)
            monitor->performBlock(run);
        else
            run();
        // On success the list names the target alone; the picture is not reported as a document of
        // its own.
        if (written)
            EXPECT_EQ(documents, QList<QUrl> { QUrl::fromLocalFile(target) });
        return written;
    }
    // The files of the folder besides the fixtures.
    QStringList otherFiles() const
    {
        // Hidden files are listed too, so a leftover dot file is noticed, but a leftover folder is
        // not. QDir sorts by name by default, and the tests that compare whole lists depend on
        // that order.
        QStringList names
            = QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        names.removeAll(u"report.xhtml"_s);
        names.removeAll(u"chart.png"_s);
        return names;
    }

    QTemporaryDir m_folder;
};

TEST_F(ConverterReportsTest, EachFormatHoldsTheReportWithItsPicture)
{
    const QString umlaut = u"M\u00FCller"_s;
    const QString meeting = u"\u4F1A\u8B70"_s;
    const struct
    {
        quint64 format;
        const char *extension;
    } formats[] = {
        { VKTWordWriter::FormatDOC, "doc" },   { VKTWordWriter::FormatDOCX, "docx" },
        { VKTWordWriter::FormatPDF, "pdf" },   { VKTWordWriter::FormatOpenOffice, "odt" },
        { VKTWordWriter::FormatHTML, "html" },
    };
    // Each pass leaves its target in place, so the five formats end as five files; one stray
    // temporary file would make six.
    for (const auto &format : formats) {
        SCOPED_TRACE(format.extension);
        // The quote and the blank in the name show that the path reaches the converter whole.
        const QString target = path(u"O'Brien report."_s + QLatin1StringView(format.extension));
        Platform::Error error;
        ASSERT_TRUE(exportReport(format.format, target, &error))
            << error.debugDescription().toStdString();
        const QByteArray bytes = readReportFile(target);
        switch (format.format) {
        case VKTWordWriter::FormatDOC:
            EXPECT_TRUE(bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"));
            break;
        case VKTWordWriter::FormatDOCX: {
            const QString text = reportPart(target, u"word/document.xml"_s);
            EXPECT_TRUE(text.contains(u"Code report"_s));
            EXPECT_TRUE(text.contains(umlaut) && text.contains(meeting)) << text.toStdString();
            // The fixture has this word in the script, both event attributes and the link address,
            // so one search covers them all.
            EXPECT_FALSE(text.contains(u"steal"_s));
            // One media part means the picture is stored in the package and not linked to
            // chart.png.
            EXPECT_EQ(packagePartNames(target).filter(u"word/media/"_s).size(), 1);
            break;
        }
        case VKTWordWriter::FormatPDF: {
            const std::shared_ptr<Platform::PDFDocument> pdf
                = Platform::PDFDocument::documentWithContentsOfFile(target);
            ASSERT_TRUE(pdf);
            // The second page comes only from the page-break-before style; a conversion that
            // dropped it would give one page.
            EXPECT_EQ(pdf->pageCount(), 2);
            break;
        }
        case VKTWordWriter::FormatOpenOffice:
            EXPECT_EQ(reportPart(target, u"mimetype"_s),
                      u"application/vnd.oasis.opendocument.text"_s);
            EXPECT_TRUE(reportPart(target, u"content.xml"_s).contains(umlaut));
            EXPECT_EQ(packagePartNames(target).filter(u"Pictures/"_s).size(), 1);
            break;
        case VKTWordWriter::FormatHTML: {
            const QString html = QString::fromUtf8(bytes);
            EXPECT_TRUE(html.contains(umlaut) && html.contains(u"Second page"_s));
            // The picture has to be inside the HTML as a data address, so that the copy still
            // shows it when moved away from chart.png.
            EXPECT_TRUE(html.contains(u"<img src=\"data:image/png;base64,"_s))
                << html.toStdString();
            EXPECT_TRUE(html.contains(u"charset=utf-8"_s));
            EXPECT_FALSE(html.contains(u"steal"_s)) << html.toStdString();
            break;
        }
        }
    }
    // Nothing of the runs is left beside the targets.
    EXPECT_EQ(otherFiles().size(), 5) << otherFiles().join(u", "_s).toStdString();
}

// The page's head holds what an imported text's does (the office's "created" and "changed" of no
// date among them): none of it becomes a note or a property of the DOCX.
TEST_F(ConverterReportsTest, ATextDocumentsPageBecomesADOCXWithItsPicture)
{
    // The page lies in the same folder as chart.png, so its relative picture address resolves.
    ASSERT_TRUE(writeReportFile(path(u"content.html"_s),
                                "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                                "<meta name=\"application\" content=\"MacOS\">"
                                "<meta name=\"created\" content=\"00:00:00\">"
                                "<meta name=\"changed\" content=\"00:00:00\"></head><body>"
                                "<p id=\"1\"><b>Speaker A:</b> we met in <i>spring</i></p>"
                                "<p id=\"2\"><img src=\"chart.png\"></p></body></html>"));
    // The target comes to the program as it is, quote and blank included.
    const QString target = path(u"O'Brien notes.docx"_s);
    VKTDocumentExporter exporter;
    Platform::Error error;
    ASSERT_TRUE(exporter.convertHTML(QUrl::fromLocalFile(path(u"content.html"_s)),
                                     QUrl::fromLocalFile(target), &error))
        << error.debugDescription().toStdString();
    const QString text = reportPart(target, u"word/document.xml"_s);
    EXPECT_TRUE(text.contains(u"Speaker A:"_s) && text.contains(u"spring"_s));
    EXPECT_EQ(packagePartNames(target).filter(u"word/media/"_s).size(), 1);
    EXPECT_FALSE(packagePartNames(target).contains(u"word/comments.xml"_s))
        << reportPart(target, u"word/comments.xml"_s).toStdString();
    // Passes both when the part is absent and when it is there without the value, since an absent
    // part reads as empty.
    EXPECT_FALSE(reportPart(target, u"docProps/custom.xml"_s).contains(u"MacOS"_s));
}

TEST_F(ConverterReportsTest, AFailureKeepsTheFileAtTheTargetAndSaysWhy)
{
    // The length is needed because the data has NUL bytes: 4 + 2 + 6 makes 12. Without it the
    // array would end at the first NUL, after 4 bytes.
    ASSERT_TRUE(writeReportFile(path(u"binary.xhtml"_s), QByteArray("PK\x03\x04\0\0binary", 12)));
    const QString target = path(u"old.docx"_s);
    const struct
    {
        const char *name;
        QString report;
        QString target;
        QString description;
        bool hasExceptionText;
    } cases[] = {
        { "MissingReport", u"missing.xhtml"_s, target, u"Cannot parse report. (Error code: 275)"_s,
          false },
        { "NoPage", u"binary.xhtml"_s, target, u"Unknown file format. (Error code: 275)"_s, false },
        // The program's own words are the description.
        { "FolderNotThere", u"report.xhtml"_s, path(u"missing/new.docx"_s),
          u"The report cannot be written to the folder %1: No such file or directory "
          "(Error code: 262)"_s.arg(path(u"missing"_s)),
          true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, so damage done by one cannot show up in the next. In the
        // last case the target lies elsewhere, and this file must still be untouched.
        ASSERT_TRUE(writeReportFile(target, "the older file"));
        Platform::Error error;
        EXPECT_FALSE(exportReport(VKTWordWriter::FormatDOCX, c.target, &error, c.report));
        EXPECT_EQ(error.code(), 262);
        EXPECT_EQ(error.userInfo().value(Platform::LocalizedDescriptionKey).toString(),
                  c.description);
        // Without the key the value converts to an empty string, so the first two cases pass with
        // no exception text at all.
        EXPECT_EQ(error.userInfo()
                      .value(kVKTAsposeExceptionKey)
                      .toString()
                      .contains(u"cannot be written"_s),
                  c.hasExceptionText)
            << error.debugDescription().toStdString();
        EXPECT_EQ(readReportFile(target), "the older file");
        EXPECT_EQ(otherFiles(), (QStringList { u"binary.xhtml"_s, u"old.docx"_s }));
    }
}

TEST_F(ConverterReportsTest, CancelEndsTheProgramAndLeavesNoFile)
{
    CancelAtFirstStep monitor;
    Platform::Error error;
    EXPECT_FALSE(exportReport(VKTWordWriter::FormatPDF, path(u"report.pdf"_s), &error,
                              u"report.xhtml"_s, &monitor));
    EXPECT_TRUE(monitor.isCancelled());
    EXPECT_EQ(error.code(), 262);
    EXPECT_TRUE(otherFiles().isEmpty()) << otherFiles().join(u", "_s).toStdString();
}

// The processes whose command line names \a text.
QList<qint64> reportProcessesNaming(const QString &text)
{
    // An empty text would match each readable process, because an empty needle is contained in any
    // array; callers must have a real path first.
    QList<qint64> found;
    const QByteArray needle = text.toUtf8();
    for (const QString &entry : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        bool isNumber = false;
        const qint64 pid = entry.toLongLong(&isNumber);
        // Entries of /proc that are not numbers are no processes, and the test's own process is
        // left out.
        if (!isNumber || pid == QCoreApplication::applicationPid())
            continue;
        QFile cmdline(u"/proc/%1/cmdline"_s.arg(pid));
        // A process can end between the listing and the open; the open then fails and the process
        // is skipped.
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(needle))
            found << pid;
    }
    return found;
}

// A Cancel while the office writes the document ends the office too and leaves no file.
TEST_F(ConverterReportsTest, ACancelWhileTheOfficeRunsLeavesNoOfficeAndNoFile)
{
    // The report's own office: none kept warm.
    Platform::UserDefaults::standardUserDefaults().setInteger(
        0, VKTConverterOfficeIdleTimeDefaultsKey);
    // The guard also runs when an ASSERT leaves the test early, so the setting cannot reach later
    // tests.
    const auto restore = qScopeGuard([] {
        Platform::UserDefaults::standardUserDefaults().removeObjectForKey(
            VKTConverterOfficeIdleTimeDefaultsKey);
    });
    QByteArray page = "<html><body>";
    // 600 headings, each starting a page, with 8 paragraphs each give 4800 paragraphs, enough work
    // for the office to be still busy when the cancel comes.
    for (int p = 0; p < 600; ++p) {
        page += "<h2 style=\"page-break-before: always\">Code " + QByteArray::number(p) + "</h2>";
        for (int q = 0; q < 8; ++q)
            page += "<p><b>Quotation:</b> a passage of the interview, told at some length.</p>";
    }
    ASSERT_TRUE(writeReportFile(path(u"long.html"_s), page + "</body></html>"));
    VKTProgressMonitor monitor;
    VKTWordWriter writer;
    Platform::Error error;
    // Starts as true, so the check below passes only if the export really returned false.
    std::atomic_bool written { true };
    std::atomic_bool finished { false };
    // The thread uses this function's locals by reference, and destroying an unjoined std::thread
    // ends the process. So nothing between here and join() may return, which rules out an ASSERT
    // there.
    std::thread run([&] {
        monitor.performBlock([&] {
            written = writer.exportData(QUrl::fromLocalFile(path(u"long.html"_s)),
                                        QUrl::fromLocalFile(path(u"long.pdf"_s)),
                                        VKTWordWriter::FormatPDF, &error);
        });
        finished = true;
    });
    QString profile;
    QDeadlineTimer started(60000);
    while (!finished && !started.hasExpired()) {
        if (!writer.requestFolderPath().isEmpty()) {
            profile = QDir(writer.requestFolderPath()).filePath(u"office-profile"_s);
            // One process naming the profile is not yet taken as a running office; the loop waits
            // for two, for at most 60 seconds.
            if (reportProcessesNaming(profile).size() >= 2)
                break;
        }
        QThread::msleep(10);
    }
    // Taken before the cancel, since the cancel itself makes the run finish. The result is
    // asserted only after the join.
    const bool officeRan = !finished && !profile.isEmpty();
    monitor.setCancelled(true);
    // After the join the plain error object can be read without a lock.
    run.join();
    ASSERT_TRUE(officeRan) << "the report was written before the cancel";
    EXPECT_FALSE(written);
    EXPECT_EQ(error.code(), 262);
    // The processes may take a moment to disappear after the export has returned, so they get up
    // to 5 seconds.
    QDeadlineTimer gone(5000);
    while (!reportProcessesNaming(profile).isEmpty() && !gone.hasExpired())
        QThread::msleep(20);
    EXPECT_TRUE(reportProcessesNaming(profile).isEmpty());
    // Only the input is left: neither a partial long.pdf nor another file beside it.
    EXPECT_EQ(otherFiles(), QStringList { u"long.html"_s });
}

} // namespace
