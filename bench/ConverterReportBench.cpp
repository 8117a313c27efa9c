// The converter program's report writer at size: a 100-page report (XHTML, a heading and prose
// a page) written as PDF by the program, against the office converting the same page to PDF
// alone with a fresh profile (what the program runs, without reading, preparing and putting the
// file in place): goal ratio at most 1.15.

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

using namespace Qt::StringLiterals;

namespace {

constexpr int pageCount = 100;

QString converterPath()
{
    const QString path = qEnvironmentVariable("VKT_CONVERTER_PATH");
    return path.isEmpty() ? QStringLiteral(TAVREL_CONVERTER_PROGRAM) : path;
}

void BM_ConverterReport_PDFAgainstOffice(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString input = folder.filePath(u"report.xhtml"_s);
    if (!BenchReportPage::writeReportPage(input, pageCount)) {
        state.SkipWithError("the report could not be written");
        return;
    }
    double programSeconds = 0;
    double officeSeconds = 0;
    bool succeeded = true;
    int run = 0;
    for (auto _ : state) {
        ++run;
        QTemporaryDir request;
        QFile::setPermissions(request.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                  | QFileDevice::ExeOwner);
        const QString target = folder.filePath(u"written.pdf"_s);
        QFile::remove(target);
        bool ran = false;
        QByteArray replies;
        programSeconds += BenchReportPage::secondsOf(
            converterPath(),
            { input, request.path(),
              u"exportPDF='%1'"_s.arg(QString::fromLatin1(QUrl::toPercentEncoding(target, "/"))) },
            &ran, &replies);
        succeeded
            = succeeded && ran && replies.contains("return: 0") && QFileInfo(target).size() > 0;

        const QString profile = folder.filePath(u"profile-%1"_s.arg(run));
        const QString outFolder = folder.filePath(u"office-%1"_s.arg(run));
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
    if (!succeeded)
        state.SkipWithError("the program or the office failed");
    const double iterations = double(state.iterations());
    state.counters["program_s"] = programSeconds / iterations;
    state.counters["office_s"] = officeSeconds / iterations;
    state.counters["ratio"] = officeSeconds > 0 ? programSeconds / officeSeconds : 0;
    state.counters["limit"] = 1.15;
    state.counters["pages"] = pageCount;
}
BENCHMARK(BM_ConverterReport_PDFAgainstOffice)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
