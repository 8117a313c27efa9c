#pragma once

#include <QString>
#include <QVariantList>

#include <functional>

/*!
    Formats \a format with \a arguments as Platform::stringWithFormat() does and writes the text,
    followed by a line end, to standard output (UTF-8), flushed at once: the command-line
    options' messages, which must be out before the process exits.

    A writer set with setVKTConsoleWriter() takes the text (with its line end) instead; tests set
    one, an empty function restores standard output.
*/
void VKTOutputToConsole(const QString &format, const QVariantList &arguments = {});

void setVKTConsoleWriter(std::function<void(const QString &text)> writer);
