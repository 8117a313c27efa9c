/*
 * Supplies the report-specific parts of a writer run whose launching and reply reading are left to
 * runWriter(). The exportWord() calls end in exportData(), which describes the run. The overrides
 * tell the base which replies to expect, what to say for an exception number and where an accepted
 * output file goes. The caller's document list is shared through images() for the length of one
 * call.
 */
#include "Conversion/VKTWordWriter.h"

#include "Common/NSString+VKTLocalization.h"

using namespace Qt::StringLiterals;

namespace {

// The number the writers' exception descriptions carry.
constexpr quint64 reportExceptionCode = 275;

} // namespace

VKTWordWriter::VKTWordWriter() = default;

VKTWordWriter::~VKTWordWriter() = default;

bool VKTWordWriter::exportWord(const QUrl &reportURL, const QUrl &targetURL, quint64 format,
                               Platform::Error *error)
{
    return exportWord(reportURL, targetURL, format, nullptr, error);
}

bool VKTWordWriter::exportWord(const QUrl &reportURL, const QUrl &targetURL, quint64 format,
                               QList<QUrl> *documents, Platform::Error *error)
{
    // Must be set before the run, since outputFileTaken() finds the list through images(), and
    // reset after it, so that no pointer to the caller's list stays behind.
    setImages(documents);
    const bool written = exportData(reportURL, targetURL, format, error);
    setImages(nullptr);
    return written;
}

bool VKTWordWriter::exportData(const QUrl &reportURL, const QUrl &targetURL, quint64 format,
                               Platform::Error *error)
{
    m_inputFile = reportURL.toLocalFile();
    WriterRun run;
    run.targetURL = targetURL;
    run.exceptionLogFormat = u"Exception occured: %1"_s;
    // Built on demand because the request folder is handed in by the run. The captures are
    // references to this call's locals, so the function must not be kept beyond it.
    run.arguments = [&](const QString &requestFolder) {
        return reportArguments(m_inputFile, requestFolder, format, targetPath());
    };
    return runWriter(run, error);
}

QList<VKTConverterWriter::Reply> VKTWordWriter::replies() const
{
    return { Reply::Done, Reply::Exception, Reply::ExceptionInfo,
             Reply::URL,  Reply::Return,    Reply::Max };
}

// Numbers 0, 3 to 11 and 13 share the general text. From 14 on the text is empty.
QString VKTWordWriter::exceptionDescription(quint64 number) const
{
    QString text;
    if (number == 1)
        text = VKTLocalization::VKTLocalizedString("Unknown file format. (Error code: %llu)",
                                                   u"Unknown file format. (Error code: %llu)"_s);
    else if (number == 2)
        text = VKTLocalization::VKTLocalizedString("Cannot parse report. (Error code: %llu)",
                                                   u"Cannot parse report. (Error code: %llu)"_s);
    else if (number == 12)
        text = VKTLocalization::VKTLocalizedString("Out of memory. (Error code: %llu)",
                                                   u"Out of memory. (Error code: %llu)"_s);
    else if (number <= 13)
        text = VKTLocalization::VKTLocalizedString("Error exporting report. (Error code: %llu)",
                                                   u"Error exporting report. (Error code: %llu)"_s);
    // Filled in after the lookup, so a translation has to keep "%llu" for the code to appear.
    return text.isEmpty() ? text : text.replace(u"%llu"_s, QString::number(reportExceptionCode));
}

void VKTWordWriter::outputFileTaken(const QUrl &url)
{
    if (images())
        images()->append(url);
}
