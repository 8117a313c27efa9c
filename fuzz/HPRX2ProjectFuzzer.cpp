// The version 2 reader's project, users and colours with arbitrary attributes, in documents that
// are always well-formed, so every input reaches those readers (the whole-document fuzzer mostly
// stops in the parser). Each input line is one element: its first character the kind ('r' the
// root, 'u' a user, 'p' the project, 'c' a colour), the rest "name=value" pairs separated by '|',
// escaped here. The value "@empty" of "pass" is the empty password's verifier for the project's
// "guid" (a real verifier is too slow to reach by chance). The import runs into a new project
// store of a library in a temporary folder; a result that has not completed carries an error (a
// cancel aside), and the unsuccessful finish leaves nothing under "Projects".

#include "ImportFuzzLibrary.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdint>
#include <cstdlib>

namespace {

QByteArray hprx2FuzzDocument(const QString &input)
{
    QString root, users, project, colors;
    QString guid;
    const QList<QStringView> lines = QStringView(input).split(u'\n');
    for (const QStringView line : lines) {
        if (line.startsWith(u'p')) {
            const qsizetype at = line.indexOf(QStringLiteral("guid="));
            if (at >= 0)
                guid = line.mid(at + 5).split(u'|').front().toString();
        }
    }
    for (const QStringView line : lines) {
        if (line.isEmpty())
            continue;
        const QString attributes = importFuzzAttributes(line.mid(1), guid);
        switch (line.front().unicode()) {
        case 'r':
            root += attributes;
            break;
        case 'u':
            users += QStringLiteral("<user") + attributes + QStringLiteral("/>\n");
            break;
        case 'p':
            if (project.isEmpty())
                project = QStringLiteral("<dovaZode") + attributes + QStringLiteral("/>\n");
            break;
        case 'c':
            colors += QStringLiteral("<color") + attributes + QStringLiteral("/>\n");
            break;
        default:
            break;
        }
    }
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<ziziziRU version=\"2.2\" "
                           "creator=\"Tavrel for Mac OS X\" creatorVersion=\"8.4.4\"")
            + root + QStringLiteral(">\n<users>\n") + users + QStringLiteral("</users>\n") + project
            + QStringLiteral("<colors>\n") + colors + QStringLiteral("</colors>\n</ziziziRU>\n"))
        .toUtf8();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "HPRX2ProjectFuzzer";
    static char *argv[] = { name, nullptr };
    static QCoreApplication application(argc, argv);
    static ImportFuzzLibrary library;

    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString path = library.folder.filePath(QStringLiteral("input.hprx"));
    QFile file(path);
    const QByteArray document = hprx2FuzzDocument(input);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(document) != document.size())
        std::abort();
    file.close();

    library.importAndCheck(path, false);
    return 0;
}
