// The version 2 reader's contents, media, documents, layers and comments with arbitrary
// attributes and entry bytes, in documents that are always well-formed and containers that are
// always readable, so every input reaches those readers. Each input line is one element or one
// container entry: its first character the kind ('n' a content, 'm' a medium, 'd' a document,
// 'g' a geo document, 'l' a layer and 'k' a comment, both in the document opened last, else on
// the project; 'f' an entry, "name=bytes"), the rest "name=value" pairs separated by '|',
// escaped here. Every content's main file is there, a QHTML2 text, unless an 'f' line names it
// first. The import runs into a new project store of a library in a temporary folder; a result
// that has not completed carries an error (a cancel aside) and leaves no new file in the
// library's "Contents", and the unsuccessful finish leaves nothing under "Projects".

#include "ImportFuzzLibrary.h"

#include "Platform/Archiving/ZipArchive.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>

#include <cstdint>
#include <cstdlib>

namespace {

// Writes the container of \a input to \a path; false when the archive cannot be written.
bool hprx2ContentsFuzzContainer(const QString &input, const QString &path)
{
    const QString guid = QStringLiteral("5A6B7C8D-1E2F-4A3B-8C4D-665544332211");
    QString contents, media, documents, projectComments;
    QList<std::pair<QString, QByteArray>> entries;
    QString open; // the element of the document opened last
    for (const QStringView line : QStringView(input).split(u'\n')) {
        if (line.isEmpty())
            continue;
        const QString attributes = importFuzzAttributes(line.mid(1), guid);
        switch (line.front().unicode()) {
        case 'n': {
            contents += QStringLiteral("<content") + attributes + QStringLiteral("/>\n");
            const qsizetype at = line.indexOf(QStringLiteral("loc="));
            if (at >= 0)
                entries.append({ QStringLiteral("contents/")
                                     + line.mid(at + 4).split(u'|').front().toString()
                                     + QStringLiteral("/content"),
                                 QByteArrayLiteral("<!DOCTYPE html><html><head></head><body>"
                                                   "<p id=\"1\">Text</p></body></html>") });
            break;
        }
        case 'm':
            media += QStringLiteral("<medium") + attributes + QStringLiteral("/>\n");
            break;
        case 'd':
        case 'g':
            if (!open.isEmpty())
                documents += QStringLiteral("</") + open + QStringLiteral(">\n");
            open
                = line.front() == u'd' ? QStringLiteral("document") : QStringLiteral("geoDocument");
            documents += u'<' + open + attributes + QStringLiteral(">\n");
            break;
        case 'l':
            (open.isEmpty() ? projectComments : documents)
                += QStringLiteral("<layer") + attributes + QStringLiteral("/>\n");
            break;
        case 'k':
            (open.isEmpty() ? projectComments : documents)
                += QStringLiteral("<comment") + attributes + QStringLiteral("/>\n");
            break;
        case 'f': {
            const QStringView rest = line.mid(1);
            const qsizetype equals = rest.indexOf(u'=');
            if (equals > 0)
                entries.prepend({ rest.left(equals).toString(), rest.mid(equals + 1).toUtf8() });
            break;
        }
        default:
            break;
        }
    }
    if (!open.isEmpty())
        documents += QStringLiteral("</") + open + QStringLiteral(">\n");
    const QByteArray xml = (importFuzzVersion2Head(guid) + QStringLiteral(">\n") + projectComments
                            + QStringLiteral("</dovaZode>\n<contents>\n") + contents
                            + QStringLiteral("</contents>\n<media>\n") + media
                            + QStringLiteral("</media>\n<documents>\n") + documents
                            + QStringLiteral("</documents>\n</ziziziRU>\n"))
                               .toUtf8();
    Platform::ZipArchive archive;
    Platform::Error error;
    if (!archive.create(path, &error)
        || !archive.addData(xml, QStringLiteral("project.vrqx"), {}, &error))
        return false;
    QSet<QString> written;
    for (const auto &[name, bytes] : std::as_const(entries)) {
        // Each name once; a name the archive refuses is left out.
        if (written.contains(name))
            continue;
        written.insert(name);
        Platform::Error refused;
        archive.addData(bytes, name, {}, &refused);
    }
    return archive.close(&error);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "HPRX2ContentsFuzzer";
    static char *argv[] = { name, nullptr };
    static QCoreApplication application(argc, argv);
    static ImportFuzzLibrary library;

    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString path = library.folder.filePath(QStringLiteral("input.vrqproj"));
    QFile::remove(path);
    if (!hprx2ContentsFuzzContainer(input, path))
        return 0;

    library.importAndCheck(path, true);
    return 0;
}
