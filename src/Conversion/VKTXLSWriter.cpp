#include "Conversion/VKTXLSWriter.h"

#include "Conversion/ConversionLogging.h"
#include "Platform/Foundation/Log.h"

#include <QMutexLocker>

using namespace Qt::StringLiterals;

VKTXLSWriter::VKTXLSWriter()
{
    setDefaultTimeLimitMilliseconds(SheetTimeLimitSeconds * 1000);
}

VKTXLSWriter::~VKTXLSWriter() = default;

bool VKTXLSWriter::exportExcel(const QUrl &workbookURL, const QUrl &targetURL,
                               Platform::Error *error)
{
    return exportToDocument(workbookURL, targetURL, FormatExcel, u' ', error);
}

bool VKTXLSWriter::exportOpenOffice(const QUrl &workbookURL, const QUrl &targetURL,
                                    Platform::Error *error)
{
    return exportToDocument(workbookURL, targetURL, FormatOpenOffice, u' ', error);
}

bool VKTXLSWriter::exportCSV(const QUrl &workbookURL, const QUrl &targetURL, char16_t delimiter,
                             Platform::Error *error)
{
    return exportToDocument(workbookURL, targetURL, FormatCSV, delimiter, error);
}

bool VKTXLSWriter::exportToDocument(const QUrl &workbookURL, const QUrl &targetURL, quint64 format,
                                    char16_t delimiter, Platform::Error *error)
{
    m_inputFile = workbookURL.toLocalFile();
    WriterRun run;
    run.targetURL = targetURL;
    run.exceptionLogFormat = u"Exception occurred: %1"_s;
    run.restoresTaskName = true;
    run.arguments = [&](const QString &requestFolder) {
        return spreadsheetArguments(m_inputFile, requestFolder, format, targetPath(),
                                    QChar(delimiter));
    };
    return runWriter(run, error);
}

QList<VKTConverterWriter::Reply> VKTXLSWriter::replies() const
{
    return { Reply::Done, Reply::ExceptionInfo, Reply::URL, Reply::Return, Reply::Max };
}

void VKTXLSWriter::runEnded(bool written, const Platform::Error &error,
                            const QStringList &arguments)
{
    if (written)
        return;
    QString output;
    QString errorOutput;
    {
        QMutexLocker locker(&stateLock());
        output = m_completeOutput;
        errorOutput = m_completeErrorOutput;
    }
    TAVREL_LOG(lcConversion, Warning).noquote()
        << u"Unable to write spreadsheet format: %1"_s.arg(error.debugDescription());
    TAVREL_LOG(lcConversion, Warning).noquote() << u"LaunchPath: %1"_s.arg(converterPath());
    TAVREL_LOG(lcConversion, Warning).noquote() << u"Arguments: %1"_s.arg(arguments.join(u", "_s));
    TAVREL_LOG(lcConversion, Warning).noquote() << u"Output: \n%1"_s.arg(output);
    TAVREL_LOG(lcConversion, Warning).noquote() << u"Error Output: \n%1"_s.arg(errorOutput);
}
