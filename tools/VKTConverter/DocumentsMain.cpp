// The converter's documents program: the whole converter, which VKTConverter hands every
// request it does not answer itself (office import, transcripts, reports) by exec, with the
// same arguments (docs/converter.md). Run on its own it answers any request as VKTConverter
// does.

#include "ConverterArguments.h"
#include "OfficeImport.h"
#include "ProgramSupport.h"
#include "ReplyWriter.h"
#include "ReportWriters.h"
#include "SheetModes.h"
#include "SpreadsheetWriters.h"
#include "TranscriptMode.h"
#include "WarmOffice.h"

#include "Platform/Foundation/Bundle.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace VKTConverterProgram;

namespace {

void logLine(const QString &text)
{
    const QByteArray line = u"VKTConverter: "_s.toUtf8() + text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

// Answers the exit code of the program: 0 if the cache is current or fc-cache succeeded, 1 if
// fc-cache is missing or failed.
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

// Picks the one runner for a file request and passes its result on as the exit code. The import
// mode is asked before the target options, so a request with both a transcript or sheet mode and a
// target goes to the mode's runner.
int fileRequest(const ConverterRequest &request, ReplyWriter &replies)
{
    QString problem;
    // Checked before any runner gets the request, since the runners are handed this folder to work
    // with.
    if (!isPrivateFolder(request.requestFolder, &problem)) {
        replies.exceptionInfo(problem);
        return 2;
    }
    const QString mode = request.mode();
    if (mode == u"transcriptF4"_s)
        return runTranscriptMode(request, replies);
    if (isSheetMode(mode))
        return runSheetMode(request, replies);
    if (isSpreadsheetRequest(request))
        return runSpreadsheetWriter(request, replies);
    if (isReportRequest(request))
        return runReportWriter(request, replies);
    // Whatever no test above claimed is an office import, including a request with no options at
    // all.
    return runOfficeImport(request, replies);
}

} // namespace

int main(int argc, char *argv[])
{
    installTerminationHandler();
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(u"VKTConverter"_s);
    QStringList arguments = QCoreApplication::arguments();
    // parseArguments counts from the first real argument. With the program name left in, a lone
    // "-showVersion" would be two arguments and so a file request.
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
        return fileRequest(request, replies);
    // The only kind that leaves the switch; the others have returned by now. Its problem text is
    // set by parseArguments, and the exit code 2 is the same as for a refused request folder.
    case ConverterRequest::Kind::Invalid:
        break;
    }
    replies.exceptionInfo(request.problem);
    return 2;
}
