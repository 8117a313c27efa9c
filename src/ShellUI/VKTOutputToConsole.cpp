/*
 * Formats a message, appends a line end and passes it to the installed writer or, without one, to
 * standard output.
 */
#include "ShellUI/VKTOutputToConsole.h"

#include "Platform/Text/StringFormat.h"

#include <QByteArray>

#include <cstdio>

namespace {
std::function<void(const QString &)> &outputToConsoleWriter()
{
    // Created on first use, so a writer can be set even during static initialisation.
    static std::function<void(const QString &)> writer;
    return writer;
}
} // namespace

void VKTOutputToConsole(const QString &format, const QVariantList &arguments)
{
    const QString text = Platform::stringWithFormat(format, arguments) + u'\n';
    if (const auto &writer = outputToConsoleWriter()) {
        writer(text);
        return;
    }
    const QByteArray bytes = text.toUtf8();
    // Written by byte count, so a null character in the text doesn't cut it short.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void setVKTConsoleWriter(std::function<void(const QString &text)> writer)
{
    outputToConsoleWriter() = std::move(writer);
}
