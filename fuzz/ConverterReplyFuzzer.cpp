// Feeds arbitrary bytes, as the converter program's standard output cut into pieces, through
// the importer base's reply handling and the writers' (a fake launcher stands in for the
// program): no crash, the state stays within 0 to 5, every result file handed back lies in the
// request folder, and no writer answers written for a target the program never wrote.

#include "Conversion/VKTConverterImporter.h"
#include "Conversion/VKTDocumentExporter.h"
#include "Conversion/VKTWordWriter.h"
#include "Conversion/VKTXLSWriter.h"
#include "Platform/FileSystem/TemporaryFile.h"
#include "Platform/Process/ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>

using namespace Qt::StringLiterals;

namespace {

class BytesConnection : public Platform::ChildProcessConnection
{
public:
    explicit BytesConnection(std::deque<QByteArray> pieces)
        : m_pieces(std::move(pieces))
    { }
    void waitForActivity(int) override
    {
        if (!m_pieces.empty()) {
            m_current = m_pieces.front();
            m_pieces.pop_front();
        }
    }
    QByteArray readStandardOutput() override { return std::exchange(m_current, {}); }
    QByteArray readStandardError() override { return {}; }
    bool hasExited() const override { return m_pieces.empty(); }
    int exitStatus() const override { return 0; }
    bool exitedBySignal() const override { return false; }
    qint64 processIdentifier() const override { return 1; }
    void terminate() override { m_pieces.clear(); }

private:
    std::deque<QByteArray> m_pieces;
    QByteArray m_current;
};

class BytesLauncher : public Platform::ChildProcessLauncher
{
public:
    std::unique_ptr<Platform::ChildProcessConnection> launch(const Platform::ChildProcessRequest &,
                                                             Platform::Error *) override
    {
        return std::make_unique<BytesConnection>(pieces);
    }
    std::deque<QByteArray> pieces;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static BytesLauncher launcher;
    static const QString input = [] {
        const QString folder = *Platform::FileSystem::makeTemporaryDirectory(u"ReplyFuzz"_s);
        const QString path = QDir(folder).filePath(u"in.docx"_s);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        return path;
    }();
    Platform::ChildProcess::setLauncher(&launcher);
    // The first byte cuts the rest into pieces of 1 to 256 bytes.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype step = bytes.isEmpty() ? 1 : qsizetype(uchar(bytes.at(0))) + 1;
    launcher.pieces.clear();
    for (qsizetype i = 1; i < bytes.size(); i += step)
        launcher.pieces.push_back(bytes.mid(i, step));
    if (launcher.pieces.empty())
        launcher.pieces.push_back({});

    VKTConverterImporter importer;
    QList<QUrl> files;
    Platform::Error error;
    importer.convert(QUrl::fromLocalFile(input), &files, &error, u';', u"importExcel"_s,
                     u"Could not convert spreadsheet."_s);
    if (importer.documentState() > VKTConverter::DocumentStateFinishedWithReturnOne)
        std::abort();
    for (const QUrl &file : std::as_const(files)) {
        if (!file.toLocalFile().startsWith(importer.requestFolderPath() + u'/'))
            std::abort();
    }
    // The password prompt is not installed: a run is never repeated for a password.
    if (importer.documentState() == VKTConverter::DocumentStateRunAgain)
        std::abort();

    // The writers, whose target the fake program never writes.
    const QUrl target = QUrl::fromLocalFile(QDir(QFileInfo(input).path()).filePath(u"out"_s));
    VKTXLSWriter spreadsheet;
    VKTWordWriter report;
    VKTDocumentExporter exporter;
    if (spreadsheet.exportCSV(QUrl::fromLocalFile(input), target, u';', &error)
        || report.exportWord(QUrl::fromLocalFile(input), target, VKTWordWriter::FormatPDF, &error)
        || exporter.convertHTML(QUrl::fromLocalFile(input), target, &error))
        std::abort();
    for (const VKTConverter *writer :
         std::initializer_list<const VKTConverter *> { &spreadsheet, &report, &exporter }) {
        if (writer->documentState() > VKTConverter::DocumentStateFinishedWithReturnOne)
            std::abort();
    }
    return 0;
}
