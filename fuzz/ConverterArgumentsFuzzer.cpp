// Feeds arbitrary bytes, split at NUL into arguments, to the converter program's argument
// parser, and each argument to its reply cleaning: a file request keeps its first two arguments
// as they are, every option has a key, and cleaned text holds no line end and no marker.

#include "ConverterArguments.h"
#include "ReplyWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QStringList arguments;
    for (const QByteArray &piece : bytes.split('\0'))
        arguments << QString::fromUtf8(piece);
    const VKTConverterProgram::ConverterRequest request
        = VKTConverterProgram::parseArguments(arguments);
    if (request.kind == VKTConverterProgram::ConverterRequest::Kind::File) {
        if (request.inputPath != arguments.at(0) || request.requestFolder != arguments.at(1))
            std::abort();
        for (const auto &option : request.options) {
            if (option.first.isEmpty())
                std::abort();
        }
        const QChar separator = request.separator();
        if (!separator.isNull() && separator != u',' && separator != u';')
            std::abort();
    }
    static const char *const markers[] = { "max:",           "done:", "return:", "exception:",
                                           "exceptionInfo:", "url:",  "image:",  "warning:" };
    for (const QString &argument : arguments) {
        const QString cleaned = VKTConverterProgram::ReplyWriter::cleaned(argument);
        if (cleaned.contains(u'\n') || cleaned.contains(u'\r'))
            std::abort();
        for (const char *marker : markers) {
            if (cleaned.contains(QLatin1StringView(marker)))
                std::abort();
        }
    }
    return 0;
}
