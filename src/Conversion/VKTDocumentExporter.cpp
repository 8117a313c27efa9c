/*
 * Converts one HTML file to DOCX by describing the job in a WriterRun and leaving the launch, the
 * replies and the outcome to runWriter(). The overrides choose which replies count and how
 * exception numbers are worded.
 */
#include "Conversion/VKTDocumentExporter.h"

#include "Common/NSString+VKTLocalization.h"

using namespace Qt::StringLiterals;

namespace {

// The number the exporter's exception descriptions carry.
constexpr quint64 exporterExceptionCode = 275;

} // namespace

VKTDocumentExporter::VKTDocumentExporter() = default;

VKTDocumentExporter::~VKTDocumentExporter() = default;

bool VKTDocumentExporter::convertHTML(const QUrl &htmlURL, const QUrl &docxURL,
                                      Platform::Error *error)
{
    m_inputFile = htmlURL.toLocalFile();
    WriterRun run;
    run.targetURL = docxURL;
    run.exceptionLogFormat = u"Exception occured: %1"_s;
    // The target path is set only inside runWriter(), so the arguments are built by this call from
    // there. Capturing by reference works because runWriter() calls it before returning.
    run.arguments = [&](const QString &requestFolder) {
        return htmlToDocxArguments(m_inputFile, requestFolder, targetPath());
    };
    return runWriter(run, error);
}

QList<VKTConverterWriter::Reply> VKTDocumentExporter::replies() const
{
    return { Reply::Done, Reply::Exception, Reply::ExceptionInfo, Reply::Return, Reply::Max };
}

QString VKTDocumentExporter::exceptionDescription(quint64 number) const
{
    QString text;
    // The last branch takes what is left up to 13, that is 0, 2 to 11 and 13. From 14 on the text
    // stays empty and nothing is stored.
    if (number == 1)
        text = VKTLocalization::VKTLocalizedString("Unknown file format. (Error code: %llu)",
                                                   u"Unknown file format. (Error code: %llu)"_s);
    else if (number == 12)
        text = VKTLocalization::VKTLocalizedString("Out of memory. (Error code: %llu)",
                                                   u"Out of memory. (Error code: %llu)"_s);
    else if (number <= 13)
        text = VKTLocalization::VKTLocalizedString(
            "Error converting document. (Error code: %llu)",
            u"Error converting document. (Error code: %llu)"_s);
    // Number 12 gives "Out of memory. (Error code: 275)" when untranslated.
    return text.isEmpty() ? text : text.replace(u"%llu"_s, QString::number(exporterExceptionCode));
}
