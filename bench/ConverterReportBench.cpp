// The converter program's report writer at size: a 100-page report (XHTML, a heading and prose
// a page) written as PDF by the program, against the office converting the same page to PDF
// alone with a fresh profile (what the program runs, without reading, preparing and putting the
// file in place): goal ratio at most 1.15.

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

QByteArray reportPage()
{
    QByteArray xhtml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html "
                       "xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Report</title></head>"
                       "<body>";
    for (int page = 0; page < pageCount; ++page) {
        xhtml += "<h2" + QByteArray(page ? " style=\"page-break-before: always\"" : "") + ">Code "
            + QByteArray::number(page + 1) + "</h2>";
        for (int paragraph = 0; paragraph < 6; ++paragraph)
            xhtml += "<p><b>Quotation " + QByteArray::number(paragraph + 1)
                + ":</b> a passage of the interview that the code was given to, told at some "
                  "length so that the page holds a few lines of text.</p>";
    }
    return xhtml + "</body></html>";
}

QString converterPath()
{
    const QString path = qEnvironmentVariable("VKT_CONVERTER_PATH");
    return path.isEmpty() ? QStringLiteral(TAVREL_CONVERTER_PROGRAM) : path;
}

double secondsOf(const QString &program, const QStringList &arguments, bool *succeeded,
                 QByteArray *output = nullptr)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(300000);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const QByteArray out = process.readAllStandardOutput();
    if (output)
        *output = out;
    *succeeded = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return seconds;
}

void BM_ConverterReport_PDFAgainstOffice(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString input = folder.filePath(u"report.xhtml"_s);
    {
        QFile file(input);
        const QByteArray page = reportPage();
        if (!file.open(QIODevice::WriteOnly) || file.write(page) != page.size()) {
            state.SkipWithError("the report could not be written");
            return;
        }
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
        programSeconds += secondsOf(
            converterPath(),
            { input, request.path(),
              u"exportPDF='%1'"_s.arg(QString::fromLatin1(QUrl::toPercentEncoding(target, "/"))) },
            &ran, &replies);
        succeeded
            = succeeded && ran && replies.contains("return: 0") && QFileInfo(target).size() > 0;

        const QString profile = folder.filePath(u"profile-%1"_s.arg(run));
        const QString outFolder = folder.filePath(u"office-%1"_s.arg(run));
        officeSeconds += secondsOf(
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
