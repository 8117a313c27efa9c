// The converter program's report writer at size: a 100-page report (XHTML, a heading and prose
// a page) written as PDF by the program, against the office converting the same page to PDF
// alone with a fresh profile (what the program runs, without reading, preparing and putting the
// file in place): goal ratio at most 1.15.
//
// The program is run as the application runs it, over its warm office ("ratio": the office
// already running), on the first run of a fresh warm office ("ratio_cold": none running, no
// profile yet) and with the warm office switched off, each request starting its own office
// ("ratio_private").

#include "BenchReportPage.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int pageCount = 100;

QString converterPath()
{
    const QString path = qEnvironmentVariable("VKT_CONVERTER_PATH");
    return path.isEmpty() ? QStringLiteral(TAVREL_CONVERTER_PROGRAM) : path;
}

// The idle time the application gives the program for its warm office (its default).
constexpr char officeIdleSeconds[] = "120";

QString warmOfficeFolder()
{
    return QDir(qEnvironmentVariable("XDG_CACHE_HOME")).filePath(u"VKTConverter/warm-office"_s);
}

// No warm office running, and none started before: the next report starts a fresh one.
void endWarmOffice()
{
    QProcess program;
    program.start(converterPath(), { u"-endWarmOffice"_s });
    program.waitForFinished(60000);
    QDir(warmOfficeFolder()).removeRecursively();
}

void BM_ConverterReport_PDFAgainstOffice(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString input = folder.filePath(u"report.xhtml"_s);
    if (!BenchReportPage::writeReportPage(input, pageCount)) {
        state.SkipWithError("the report could not be written");
        return;
    }
    double warmSeconds = 0;
    double coldSeconds = 0;
    double privateSeconds = 0;
    double officeSeconds = 0;
    bool succeeded = true;
    int run = 0;
    // One report written by the program; the warm office is used when \a warm, and its log
    // must say so (and \a expected besides), else the figure would be another path's.
    const auto report = [&](bool warm, const char *expected) {
        if (warm)
            qputenv("VKT_OFFICE_IDLE_SECONDS", officeIdleSeconds);
        else
            qunsetenv("VKT_OFFICE_IDLE_SECONDS");
        QTemporaryDir request;
        QFile::setPermissions(request.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                  | QFileDevice::ExeOwner);
        const QString target = folder.filePath(u"written.pdf"_s);
        QFile::remove(target);
        bool ran = false;
        QByteArray replies;
        QByteArray log;
        const double seconds = BenchReportPage::secondsOf(
            converterPath(),
            { input, request.path(),
              u"exportPDF='%1'"_s.arg(QString::fromLatin1(QUrl::toPercentEncoding(target, "/"))) },
            &ran, &replies, &log);
        qunsetenv("VKT_OFFICE_IDLE_SECONDS");
        succeeded
            = succeeded && ran && replies.contains("return: 0") && QFileInfo(target).size() > 0;
        const bool measured = warm
            ? log.contains("warm office: converted (status 0") && log.contains(expected)
            : !log.contains("warm office");
        if (!measured) {
            std::fprintf(stderr, "the report did not take the path measured: %s\n",
                         log.constData());
            succeeded = false;
        }
        return seconds;
    };
    for (auto _ : state) {
        ++run;
        endWarmOffice();
        coldSeconds += report(true, "warm office: started");
        warmSeconds += report(true, "");
        privateSeconds += report(false, "");

        const QString profile = folder.filePath(u"profile-%1"_s.arg(run));
        const QString outFolder = folder.filePath(u"office-%1"_s.arg(run));
        bool ran = false;
        officeSeconds += BenchReportPage::secondsOf(
            u"soffice"_s,
            { u"--headless"_s, u"--invisible"_s, u"--norestore"_s, u"--nologo"_s, u"--nodefault"_s,
              u"-env:UserInstallation="_s + QUrl::fromLocalFile(profile).toString(),
              u"--infilter=HTML (StarWriter)"_s, u"--convert-to"_s, u"pdf:writer_pdf_Export"_s,
              u"--outdir"_s, outFolder, input },
            &ran);
        succeeded
            = succeeded && ran && QFileInfo(QDir(outFolder).filePath(u"report.pdf"_s)).size() > 0;
    }
    endWarmOffice();
    if (!succeeded)
        state.SkipWithError("the program or the office failed");
    const double iterations = double(state.iterations());
    state.counters["program_s"] = warmSeconds / iterations;
    state.counters["program_cold_s"] = coldSeconds / iterations;
    state.counters["program_private_s"] = privateSeconds / iterations;
    state.counters["office_s"] = officeSeconds / iterations;
    state.counters["ratio"] = officeSeconds > 0 ? warmSeconds / officeSeconds : 0;
    state.counters["ratio_cold"] = officeSeconds > 0 ? coldSeconds / officeSeconds : 0;
    state.counters["ratio_private"] = officeSeconds > 0 ? privateSeconds / officeSeconds : 0;
    state.counters["limit"] = 1.15;
    state.counters["pages"] = pageCount;
}
BENCHMARK(BM_ConverterReport_PDFAgainstOffice)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The run's own cache: its warm office is no one else's.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(QDir(home.path()).filePath(u"XDG_CACHE_HOME"_s)));
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
