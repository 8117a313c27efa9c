// Feeds arbitrary bytes, as a file, to the converter program's reader of office documents, which
// tells a text, a presentation, a protected, an old or an unknown document from its bytes before
// any office runs: it reads OLE2 compound files, zip archives and the OpenDocument manifest.
// Every answer is one of its kinds, and a zip of the wrong kind is never called protected.

#include "OfficeDocument.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    static const QString path = QDir(folder.path()).filePath(QStringLiteral("document"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    using Kind = VKTConverterProgram::OfficeDocumentKind;
    const Kind kind = VKTConverterProgram::classifyOfficeDocument(path);
    switch (kind.kind) {
    case Kind::Text:
    case Kind::Presentation:
    case Kind::Protected:
    case Kind::OldWord:
    case Kind::Unknown:
    case Kind::Unreadable:
        break;
    default:
        std::abort();
    }
    if (kind.presentation && kind.kind != Kind::Protected)
        std::abort();
    return 0;
}
