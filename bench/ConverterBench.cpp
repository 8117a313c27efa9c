// The office import at a transcript's size: a 30-page interview (a heading a page, bold speaker
// names, one table, two pictures) as DOCX through the document importer to a validated QHTML2
// file, against the office converting the same file to HTML alone with a fresh profile (goal
// ratio at most 1.25); and a batch of 20 such files through one importer, against 20 times that
// single conversion (goal ratio at most 0.4).
//
// Each is measured three ways: over the converter's warm office ("ratio"; the single file with
// the office already running, the batch from no office at all), on the first run of a fresh
// warm office ("ratio_cold": none running, no profile yet) and with the warm office switched
// off, each request starting its own office ("ratio_private").

#include "BenchReportPage.h"

#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTConverter.h"
#include "Conversion/VKTRTFConverter.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Foundation/Error.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <QUrl>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

constexpr int pageCount = 30;
constexpr int batchSize = 20;
constexpr int turnsPerPage = 16;

const char officeNamespaces[]
    = R"(xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
      R"(xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" )"
      R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" )"
      R"(xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" )"
      R"(xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" )"
      R"(xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" )"
      R"(xmlns:xlink="http://www.w3.org/1999/xlink" )"
      R"(xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" )";

QString pictureParagraph(const QString &name, Qt::GlobalColor colour)
{
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return uR"(<text:p><draw:frame draw:name="%1" svg:width="8cm" svg:height="5cm" )"
           uR"(text:anchor-type="as-char"><draw:image><office:binary-data>%2)"
           uR"(</office:binary-data></draw:image></draw:frame></text:p>)"_s.arg(
               name, QString::fromLatin1(bytes.toBase64()));
}

// A flat OpenDocument text of the interview numbered \a number: a page a session, each with its
// heading and the speakers' turns; the table on the first page, a picture on the second and the
// last.
QByteArray interviewText(int number)
{
    QString body;
    for (int page = 1; page <= pageCount; ++page) {
        body += u"<text:h text:style-name=\"%1\" text:outline-level=\"2\">Session %2 of "
                u"interview %3</text:h>"_s.arg(page == 1 ? u"First"_s : u"Break"_s)
                    .arg(page)
                    .arg(number);
        for (int turn = 0; turn < turnsPerPage; ++turn) {
            body += u"<text:p><text:span text:style-name=\"B\">Speaker %1:</text:span> "_s.arg(
                QChar(turn % 2 == 0 ? u'A' : u'B'));
            body
                += u"In week %1 we talked about the family, the work and how the days went; "
                   u"<text:span text:style-name=\"I\">some of it</text:span> was hard to say, "
                   u"and the rest came slowly, over coffee at the Café naïve.</text:p>"_s.arg(page);
        }
        if (page == 1) {
            QString rows;
            for (int row = 1; row <= 4; ++row) {
                rows += u"<table:table-row>"_s;
                for (int column = 1; column <= 3; ++column)
                    rows += u"<table:table-cell><text:p>Row %1, column %2</text:p>"
                            u"</table:table-cell>"_s.arg(row)
                                .arg(column);
                rows += u"</table:table-row>"_s;
            }
            body += u"<table:table table:name=\"Participants\"><table:table-column "
                    u"table:number-columns-repeated=\"3\"/>%1</table:table>"_s.arg(rows);
        }
        if (page == 2)
            body += pictureParagraph(u"Kitchen"_s, Qt::darkCyan);
        if (page == pageCount)
            body += pictureParagraph(u"Garden"_s, Qt::darkGreen);
    }
    return uR"(<?xml version="1.0" encoding="UTF-8"?>
<office:document %1 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:styles><style:style style:name="Heading_20_2" style:display-name="Heading 2" style:family="paragraph" style:default-outline-level="2" style:class="text"><style:text-properties fo:font-size="14pt" fo:font-weight="bold"/></style:style></office:styles>
<office:automatic-styles><style:style style:name="B" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style><style:style style:name="I" style:family="text"><style:text-properties fo:font-style="italic"/></style:style><style:style style:name="First" style:family="paragraph" style:parent-style-name="Heading_20_2"/><style:style style:name="Break" style:family="paragraph" style:parent-style-name="Heading_20_2"><style:paragraph-properties fo:break-before="page"/></style:style></office:automatic-styles>
<office:body><office:text>
<text:h text:outline-level="1">Interview %2</text:h>
%3
</office:text></office:body></office:document>)"_s
        .arg(QString::fromLatin1(officeNamespaces), QString::number(number), body)
        .toUtf8();
}

QStringList officeArguments(const QString &profile)
{
    return {
        u"--headless"_s,  u"--invisible"_s,
        u"--norestore"_s, u"--nologo"_s,
        u"--nodefault"_s, u"-env:UserInstallation="_s + QUrl::fromLocalFile(profile).toString()
    };
}

// The DOCX interviews 1 … \a count in \a folder, made by the office from flat texts; an empty
// list when the office fails.
QStringList makeInterviews(const QString &folder, int count)
{
    QStringList sources;
    for (int number = 1; number <= count; ++number) {
        const QString source = QDir(folder).filePath(u"interview-%1.fodt"_s.arg(number));
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly) || file.write(interviewText(number)) < 0)
            return {};
        sources.append(source);
    }
    bool ran = false;
    BenchReportPage::secondsOf(
        u"soffice"_s,
        officeArguments(QDir(folder).filePath(u"maker-profile"_s))
            + QStringList { u"--convert-to"_s, u"docx"_s, u"--outdir"_s, folder } + sources,
        &ran);
    QStringList made;
    for (int number = 1; number <= count; ++number) {
        const QString docx = QDir(folder).filePath(u"interview-%1.docx"_s.arg(number));
        if (!ran || !QFileInfo(docx).isFile())
            return {};
        made.append(docx);
    }
    return made;
}

// Whether the office's HTML at \a path shows the interview as made: the session headings as
// headings, the speakers' names bold, the table and both pictures.
bool holdsInterview(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray html = file.readAll();
    return html.count("<h2") == pageCount && html.count("<b>") == pageCount * turnsPerPage
        && html.count("<table") == 1 && html.count("<img") == 2;
}

// What the office alone does for one file: the conversion to HTML with a fresh profile.
double officeSeconds(const QString &docx, const QString &work, int run, bool *succeeded)
{
    const QString profile = QDir(work).filePath(u"profile-%1"_s.arg(run));
    const QString outFolder = QDir(work).filePath(u"office-%1"_s.arg(run));
    bool ran = false;
    const double seconds = BenchReportPage::secondsOf(
        u"soffice"_s,
        officeArguments(profile)
            + QStringList { u"--convert-to"_s, u"html"_s, u"--outdir"_s, outFolder, docx },
        &ran);
    const QString html = QDir(outFolder).filePath(QFileInfo(docx).completeBaseName() + u".html"_s);
    *succeeded = *succeeded && ran && holdsInterview(html);
    QDir(profile).removeRecursively();
    QDir(outFolder).removeRecursively();
    return seconds;
}

// The importer's whole work for each file of \a files in turn, as the library runs it.
double importSeconds(VKTRTFConverter &importer, const QStringList &files, bool *succeeded)
{
    VKTProgressMonitor monitor;
    QElapsedTimer timer;
    timer.start();
    monitor.performBlock([&] {
        for (const QString &file : files) {
            QUrl output;
            QList<QUrl> pictures;
            Platform::Error error;
            const bool imported
                = importer.convert(QUrl::fromLocalFile(file), &output, &pictures, &error);
            *succeeded = *succeeded && imported && QFileInfo(output.toLocalFile()).size() > 0
                && pictures.size() == 2;
        }
    });
    return double(timer.nsecsElapsed()) / 1e9;
}

void prepareConverter()
{
    if (qEnvironmentVariableIsEmpty(VKTConverterPathEnvironmentVariable))
        qputenv(VKTConverterPathEnvironmentVariable, TAVREL_CONVERTER_PROGRAM);
}

// No warm office running, and none started before: the next import starts a fresh one.
void endWarmOffice()
{
    VKTConverter().endWarmOffice();
    QDir(QDir(VKTConverter::fontCacheFolderPath()).filePath(u"VKTConverter/warm-office"_s))
        .removeRecursively();
}

// \a body with the warm office switched off: each request starts an office of its own.
double withPrivateOffices(const std::function<double()> &body)
{
    Platform::UserDefaults &defaults = Platform::UserDefaults::standardUserDefaults();
    defaults.setInteger(0, VKTConverterOfficeIdleTimeDefaultsKey);
    const double seconds = body();
    defaults.removeObjectForKey(VKTConverterOfficeIdleTimeDefaultsKey);
    return seconds;
}

void BM_ConverterOffice_DOCXAgainstOffice(benchmark::State &state)
{
    prepareConverter();
    QTemporaryDir folder;
    const QStringList interviews = makeInterviews(folder.path(), 1);
    if (interviews.isEmpty()) {
        state.SkipWithError("the office could not make the interview");
        return;
    }
    double warm = 0;
    double cold = 0;
    double privately = 0;
    double office = 0;
    bool succeeded = true;
    int run = 0;
    for (auto _ : state) {
        VKTRTFConverter importer;
        endWarmOffice();
        cold += importSeconds(importer, interviews, &succeeded);
        warm += importSeconds(importer, interviews, &succeeded);
        privately
            += withPrivateOffices([&] { return importSeconds(importer, interviews, &succeeded); });
        office += officeSeconds(interviews.first(), folder.path(), ++run, &succeeded);
    }
    endWarmOffice();
    if (!succeeded)
        state.SkipWithError("the import or the office failed, or the office did not keep the "
                            "interview's headings, names, table and pictures");
    const double iterations = double(state.iterations());
    state.counters["program_s"] = warm / iterations;
    state.counters["program_cold_s"] = cold / iterations;
    state.counters["program_private_s"] = privately / iterations;
    state.counters["office_s"] = office / iterations;
    state.counters["ratio"] = office > 0 ? warm / office : 0;
    state.counters["ratio_cold"] = office > 0 ? cold / office : 0;
    state.counters["ratio_private"] = office > 0 ? privately / office : 0;
    state.counters["limit"] = 1.25;
    state.counters["pages"] = pageCount;
}
BENCHMARK(BM_ConverterOffice_DOCXAgainstOffice)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ConverterOffice_BatchAgainstOffice(benchmark::State &state)
{
    prepareConverter();
    QTemporaryDir folder;
    const QStringList interviews = makeInterviews(folder.path(), batchSize);
    if (interviews.isEmpty()) {
        state.SkipWithError("the office could not make the interviews");
        return;
    }
    double warm = 0;
    double privately = 0;
    double office = 0;
    bool succeeded = true;
    int run = 0;
    for (auto _ : state) {
        VKTRTFConverter importer;
        // The batch starts with no office: its first file pays the office's start.
        endWarmOffice();
        warm += importSeconds(importer, interviews, &succeeded);
        privately
            += withPrivateOffices([&] { return importSeconds(importer, interviews, &succeeded); });
        for (const QString &interview : interviews)
            office += officeSeconds(interview, folder.path(), ++run, &succeeded);
    }
    endWarmOffice();
    if (!succeeded)
        state.SkipWithError("the import or the office failed, or the office did not keep the "
                            "interview's headings, names, table and pictures");
    const double iterations = double(state.iterations());
    state.counters["program_s"] = warm / iterations;
    state.counters["program_private_s"] = privately / iterations;
    state.counters["office_s"] = office / iterations;
    state.counters["ratio"] = office > 0 ? warm / office : 0;
    state.counters["ratio_private"] = office > 0 ? privately / office : 0;
    state.counters["limit"] = 0.4;
    state.counters["files"] = batchSize;
}
BENCHMARK(BM_ConverterOffice_BatchAgainstOffice)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The run's own cache and settings: its warm office and its user defaults are no one
    // else's.
    QTemporaryDir home;
    for (const char *name : { "XDG_CACHE_HOME", "XDG_CONFIG_HOME" })
        qputenv(name, QFile::encodeName(QDir(home.path()).filePath(QString::fromLatin1(name))));
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
