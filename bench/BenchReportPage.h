#pragma once

// The report page the report benchmarks convert: a heading and prose a page, each page after
// the first on a new page, as XHTML; and the time of one program run.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace BenchReportPage {

inline QByteArray reportPage(int pageCount)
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

// Writes the report page of \a pageCount pages to \a path; false when it could not be written.
inline bool writeReportPage(const QString &path, int pageCount)
{
    QFile file(path);
    const QByteArray page = reportPage(pageCount);
    return file.open(QIODevice::WriteOnly) && file.write(page) == page.size();
}

// The seconds \a program took; \a succeeded when it exited normally with 0, its output into
// \a output and its standard error into \a errors when given.
inline double secondsOf(const QString &program, const QStringList &arguments, bool *succeeded,
                        QByteArray *output = nullptr, QByteArray *errors = nullptr)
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
    if (errors)
        *errors = process.readAllStandardError();
    *succeeded = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return seconds;
}

} // namespace BenchReportPage
