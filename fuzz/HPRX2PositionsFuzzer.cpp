// The version 2 reader's quotations, locators, transcripts and word lists with arbitrary
// attributes, over fixed contents (a QHTML2 text "doc_1", a picture "doc_2", a sound "doc_3") in
// documents that are always well-formed and containers that are always readable. Each input line
// is one element: its first character the kind ('1', '2' or '3' makes that document current for
// the quotations that follow; 'q' a quotation of the current document's layer, holding the
// locators after it: 't' text, 'p' PDF text, 'r' image rectangle, 'f' PDF rectangle, 'u' time
// range, 'e' geographic position; 's' a transcript, holding 'y' entries, which hold 'x' text and
// 'a' time positions and 'd' documents; 'w' a word list holding 'o' words), the rest
// "name=value" pairs separated by '|', escaped here. The import runs into a new project store of
// a library in a temporary folder; a result that has not completed carries an error (a cancel
// aside), and the unsuccessful finish leaves nothing under "Projects".

#include "ImportFuzzLibrary.h"

#include "Platform/Archiving/ZipArchive.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdint>
#include <cstdlib>

namespace {

// The element of each locator and position kind.
QString hprx2PositionsFuzzElement(QChar kind)
{
    switch (kind.unicode()) {
    case 't':
        return QStringLiteral("segmentedTextLoc");
    case 'p':
        return QStringLiteral("pdfIndexLoc");
    case 'r':
        return QStringLiteral("graphicLoc");
    case 'f':
        return QStringLiteral("pdfGraphicLoc");
    case 'u':
        return QStringLiteral("multimediaLoc");
    case 'e':
        return QStringLiteral("geoLoc");
    case 'x':
        return QStringLiteral("segmentedTextPos");
    case 'a':
        return QStringLiteral("multimediaPos");
    case 'd':
        return QStringLiteral("synchroDoc");
    case 'o':
        return QStringLiteral("wordListEntry");
    default:
        return {};
    }
}

// Writes the container of \a input to \a path; false when the archive cannot be written.
bool hprx2PositionsFuzzContainer(const QString &input, const QString &path)
{
    const QString guid = QStringLiteral("5A6B7C8D-1E2F-4A3B-8C4D-665544332211");
    QString quotations[3]; // per document
    QString transcripts, wordLists;
    int document = 0;
    bool quotationOpen[3] = { false, false, false };
    bool transcriptOpen = false, entryOpen = false, listOpen = false;
    for (const QStringView line : QStringView(input).split(u'\n')) {
        if (line.isEmpty())
            continue;
        const QChar kind = line.front();
        const QString attributes = importFuzzAttributes(line.mid(1), guid);
        QString &open = quotations[document];
        switch (kind.unicode()) {
        case '1':
        case '2':
        case '3':
            document = kind.unicode() - '1';
            break;
        case 'q':
            if (quotationOpen[document])
                open += QStringLiteral("</quotation>\n");
            open += QStringLiteral("<quotation") + attributes + QStringLiteral(">\n");
            quotationOpen[document] = true;
            break;
        case 't':
        case 'p':
        case 'r':
        case 'f':
        case 'u':
        case 'e':
            open += u'<' + hprx2PositionsFuzzElement(kind) + attributes + QStringLiteral("/>\n");
            break;
        case 's':
            if (entryOpen)
                transcripts += QStringLiteral("</synchronization>\n");
            if (transcriptOpen)
                transcripts += QStringLiteral("</synchroSequence>\n");
            transcripts += QStringLiteral("<synchroSequence") + attributes + QStringLiteral(">\n");
            transcriptOpen = true;
            entryOpen = false;
            break;
        case 'y':
            if (entryOpen)
                transcripts += QStringLiteral("</synchronization>\n");
            transcripts += QStringLiteral("<synchronization") + attributes + QStringLiteral(">\n");
            entryOpen = true;
            break;
        case 'x':
        case 'a':
        case 'd':
            transcripts
                += u'<' + hprx2PositionsFuzzElement(kind) + attributes + QStringLiteral("/>\n");
            break;
        case 'w':
            if (listOpen)
                wordLists += QStringLiteral("</wordList>\n");
            wordLists += QStringLiteral("<wordList") + attributes + QStringLiteral(">\n");
            listOpen = true;
            break;
        case 'o':
            wordLists
                += u'<' + hprx2PositionsFuzzElement(kind) + attributes + QStringLiteral("/>\n");
            break;
        default:
            break;
        }
    }
    for (int i = 0; i < 3; ++i)
        if (quotationOpen[i])
            quotations[i] += QStringLiteral("</quotation>\n");
    if (entryOpen)
        transcripts += QStringLiteral("</synchronization>\n");
    if (transcriptOpen)
        transcripts += QStringLiteral("</synchroSequence>\n");
    if (listOpen)
        wordLists += QStringLiteral("</wordList>\n");
    const QString documentNames[]
        = { QStringLiteral("Text"), QStringLiteral("Picture"), QStringLiteral("Sound") };
    QString documents;
    for (int i = 0; i < 3; ++i)
        documents += QStringLiteral("<document id=\"doc_%1\" name=\"%2\" medium=\"med_%1\" "
                                    "number=\"%1\">\n<layer number=\"1\">\n")
                         .arg(i + 1)
                         .arg(documentNames[i])
            + quotations[i] + QStringLiteral("</layer>\n</document>\n");
    const QByteArray xml
        = (importFuzzVersion2Head(guid)
           + QStringLiteral("/>\n<contents>\n"
                            "<content id=\"cnt_1\" loc=\"c1\" type=\"qhtml2\"/>\n"
                            "<content id=\"cnt_2\" loc=\"c2\" type=\"graphic\"/>\n"
                            "<content id=\"cnt_3\" loc=\"c3\" type=\"audio\"/>\n"
                            "</contents>\n<media>\n"
                            "<medium id=\"med_1\" content=\"cnt_1\" ext=\"html\"/>\n"
                            "<medium id=\"med_2\" content=\"cnt_2\" ext=\"png\"/>\n"
                            "<medium id=\"med_3\" content=\"cnt_3\" ext=\"wav\"/>\n"
                            "</media>\n<documents>\n")
           + documents + QStringLiteral("</documents>\n<synchroSequences>\n") + transcripts
           + QStringLiteral("</synchroSequences>\n<wordLists>\n") + wordLists
           + QStringLiteral("</wordLists>\n</ziziziRU>\n"))
              .toUtf8();
    Platform::ZipArchive archive;
    Platform::Error error;
    return archive.create(path, &error)
        && archive.addData(xml, QStringLiteral("project.vrqx"), {}, &error)
        && archive.addData(QByteArrayLiteral("<!DOCTYPE html><html><head></head><body>"
                                             "<p id=\"1\">Hello world</p><p id=\"2\">Second "
                                             "line</p></body></html>"),
                           QStringLiteral("contents/c1/content"), {}, &error)
        && archive.addData(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'p'),
                           QStringLiteral("contents/c2/content"), {}, &error)
        && archive.addData(QByteArrayLiteral("RIFF") + QByteArray(64, 'a'),
                           QStringLiteral("contents/c3/content"), {}, &error)
        && archive.close(&error);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "HPRX2PositionsFuzzer";
    static char *argv[] = { name, nullptr };
    static QCoreApplication application(argc, argv);
    static ImportFuzzLibrary library;

    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString path = library.folder.filePath(QStringLiteral("input.vrqproj"));
    QFile::remove(path);
    if (!hprx2PositionsFuzzContainer(input, path))
        return 0;

    library.importAndCheck(path, true);
    return 0;
}
