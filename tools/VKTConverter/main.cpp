// The converter program: one request per run, given as arguments, answered as reply lines on
// standard output (docs/converter.md).
//
// This executable answers the requests that need no office and no drawing itself (the version,
// the font cache, the end of the warm office, the sheet modes and the spreadsheet writers), so that
// those runs load only the few libraries they use. Every other request (office import, transcripts,
// reports) is handed as it is, by exec, to VKTConverterDocuments beside it: the same process, the
// same standard input, output and error, the same arguments.

#include "ConverterArguments.h"
#include "ProgramSupport.h"
#include "ReplyWriter.h"
#include "SheetModes.h"
#include "SpreadsheetWriters.h"
#include "WarmOffice.h"

#include "Platform/Foundation/Bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace VKTConverterProgram;

namespace {

void logLine(const QString &text)
{
    const QByteArray line = u"VKTConverter: "_s.toUtf8() + text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

int buildFontCache()
{
    if (!fontCacheIsStale())
        return 0;
    const QString program = QStandardPaths::findExecutable(u"fc-cache"_s);
    if (program.isEmpty()) {
        logLine(u"fc-cache is not installed: the font cache stays as it is"_s);
        return 1;
    }
    return runChild(program, {}) == 0 ? 0 : 1;
}

// Replaces this process by the documents program beside this executable, with the arguments
// this one was given; returns only when that program could not be started.
int runDocumentsProgram(const std::vector<QByteArray> &arguments, ReplyWriter &replies)
{
    const QByteArray program = QFile::encodeName(
        QDir(QCoreApplication::applicationDirPath()).filePath(u"VKTConverterDocuments"_s));
    std::vector<char *> argv;
    argv.reserve(arguments.size() + 1);
    argv.push_back(const_cast<char *>(program.constData()));
    for (std::size_t i = 1; i < arguments.size(); ++i)
        argv.push_back(const_cast<char *>(arguments[i].constData()));
    argv.push_back(nullptr);
    std::fflush(stdout);
    std::fflush(stderr);
    ::execv(program.constData(), argv.data());
    const int error = errno;
    logLine(u"cannot start %1: %2"_s.arg(QFile::decodeName(program),
                                         QString::fromLocal8Bit(std::strerror(error))));
    replies.exceptionInfo(u"The converter's document program cannot be started."_s);
    return 2;
}

int fileRequest(const ConverterRequest &request, const std::vector<QByteArray> &arguments,
                ReplyWriter &replies)
{
    QString problem;
    if (!isPrivateFolder(request.requestFolder, &problem)) {
        replies.exceptionInfo(problem);
        return 2;
    }
    const QString mode = request.mode();
    // In the order the documents program asks: a transcript mode goes there, whatever else the
    // request names.
    if (mode != u"transcriptF4"_s) {
        if (isSheetMode(mode))
            return runSheetMode(request, replies);
        if (isSpreadsheetRequest(request))
            return runSpreadsheetWriter(request, replies);
    }
    return runDocumentsProgram(arguments, replies);
}

} // namespace

int main(int argc, char *argv[])
{
    installTerminationHandler();
    // The arguments as given, for the documents program (the application object may take some
    // of its own out of argv).
    std::vector<QByteArray> given(argv, argv + argc);
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(u"VKTConverter"_s);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const ConverterRequest request = parseArguments(arguments);
    ReplyWriter replies;
    switch (request.kind) {
    case ConverterRequest::Kind::ShowVersion:
        replies.plainLine(u"VKTConverter "_s + Platform::Bundle::mainBundle().shortVersionString());
        return 0;
    case ConverterRequest::Kind::BuildFontCache:
        return buildFontCache();
    case ConverterRequest::Kind::EndWarmOffice:
        return endWarmOffice() ? 0 : 1;
    case ConverterRequest::Kind::File:
        return fileRequest(request, given, replies);
    case ConverterRequest::Kind::Invalid:
        break;
    }
    replies.exceptionInfo(request.problem);
    return 2;
}
