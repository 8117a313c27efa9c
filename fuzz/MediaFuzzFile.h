#pragma once

// The input of a media fuzzer written as a file in a temporary folder: its first byte chooses
// the file's extension among six (the demuxer probes the content either way), the rest is the
// file.

#include <QDir>
#include <QFile>
#include <QLatin1StringView>
#include <QString>
#include <QTemporaryDir>

#include <array>
#include <cstddef>
#include <cstdint>

// The file's path; empty when the input has no byte or the file cannot be written.
inline QString mediaFuzzFile(const uint8_t *data, size_t size,
                             const std::array<const char *, 6> &extensions)
{
    if (size < 1)
        return {};
    static QTemporaryDir folder;
    const QString path
        = QDir(folder.path())
              .filePath(QStringLiteral("input.%1").arg(QLatin1StringView(extensions[data[0] % 6])));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1));
    return path;
}
