// The REFI-QDA export's check of its project file: our streaming validation
// (Platform::XMLSchema::validateFile, SAX-plugged, in 64 KiB blocks) against libxml2's own
// xmlSchemaValidateFile on the same file with a schema compiled from the same bytes. The file
// is a valid project of 20,000 codes and 20,000 notes of 2 KB text (about 45 MB), in the page
// cache. Goal: ratio at most 1.2.

#include "Platform/XML/XMLSchema.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

namespace {

// Each call gives a new random 36-character id, without braces and in upper case, so the codes and
// notes all differ while the file's size stays the same from run to run.
QString qdpxBenchGUID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Writes count codes, then count notes, piece by piece to the file, so the whole document is never
// held in memory.
bool qdpxBenchWriteProject(const QString &path, int count)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<Project name=\"Bench\" "
               "xmlns=\"urn:QDA-XML:project:1.0\" "
               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n  <CodeBook>\n    "
               "<Codes>\n");
    for (int i = 0; i < count; ++i)
        file.write(QStringLiteral("      <Code guid=\"%1\" name=\"Code %2\" isCodable=\"true\" "
                                  "color=\"#FF8000\"></Code>\n")
                       .arg(qdpxBenchGUID())
                       .arg(i)
                       .toUtf8());
    file.write("    </Codes>\n  </CodeBook>\n  <Notes>\n");
    // 33 bytes repeated 60 times make 1,980 bytes per note, about 40 MB over 20,000 notes. The
    // entity gives the parsers a reference to resolve in each repeat.
    const QByteArray text = QByteArray("Some words of a memo &amp; more. ").repeated(60);
    for (int i = 0; i < count; ++i)
        file.write(QStringLiteral("    <Note guid=\"%1\" name=\"Memo %2\" "
                                  "creationDateTime=\"2024-01-02T03:04:05Z\">\n      "
                                  "<PlainTextContent>")
                       .arg(qdpxBenchGUID())
                       .arg(i)
                       .toUtf8()
                   + text + "</PlainTextContent>\n    </Note>\n");
    file.write("  </Notes>\n</Project>");
    // Pushes out what is still buffered, so a failure there reaches the caller.
    return file.flush();
}

void BM_QDPXValidation(benchmark::State &state)
{
    QFile schemaFile(QStringLiteral(TAVREL_QDPX_SCHEMA_PATH));
    if (!schemaFile.open(QIODevice::ReadOnly)) {
        state.SkipWithError("cannot read the schema");
        return;
    }
    // libxml2 parses this buffer in place: it must outlive the xmlSchemaParse call below.
    const QByteArray schemaBytes = schemaFile.readAll();
    Platform::XML::initializeParser();
    Platform::Error error;
    const auto ours = Platform::XMLSchema::fromData(schemaBytes, QStringLiteral("schema"), &error);
    xmlSchemaParserCtxtPtr parser
        = xmlSchemaNewMemParserCtxt(schemaBytes.constData(), int(schemaBytes.size()));
    xmlSchemaPtr theirs = parser ? xmlSchemaParse(parser) : nullptr;
    // The compiled schema does not depend on its parser context, which can go even when compiling
    // failed.
    if (parser)
        xmlSchemaFreeParserCtxt(parser);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("project.qde"));
    // The project is written last, only once both schemas have compiled.
    if (!ours || !theirs || !qdpxBenchWriteProject(path, 20000)) {
        state.SkipWithError("cannot compile the schema or write the project");
        return;
    }
    double ourSeconds = 0;
    double limitSeconds = 0;
    bool valid = true;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        xmlSchemaValidCtxtPtr context = xmlSchemaNewValidCtxt(theirs);
        // Zero means valid; positive results are validation errors and -1 an internal one. The
        // call stands left of && so that it still runs, and is timed, after an earlier failure.
        valid
            = xmlSchemaValidateFile(context, QFile::encodeName(path).constData(), 0) == 0 && valid;
        xmlSchemaFreeValidCtxt(context);
        limitSeconds += double(timer.nsecsElapsed()) / 1e9;

        timer.restart();
        valid = ours->validateFile(path, &error) && valid;
        ourSeconds += double(timer.nsecsElapsed()) / 1e9;
    }
    // Freed before the check below, so the early return releases it too.
    xmlSchemaFree(theirs);
    if (!valid) {
        state.SkipWithError("the project does not validate");
        return;
    }
    const double iterations = double(state.iterations());
    state.counters["validation_s"] = ourSeconds / iterations;
    state.counters["limit_s"] = limitSeconds / iterations;
    // The ratio of the sums equals that of the means: 6 s against 5 s gives 1.2.
    state.counters["ratio"] = limitSeconds > 0 ? ourSeconds / limitSeconds : 0;
    state.counters["bytes"] = double(QFile(path).size());
}

} // namespace

// The benchmark's own time covers both validators together; the counters tell them apart.
BENCHMARK(BM_QDPXValidation)->Iterations(5)->Unit(benchmark::kMillisecond);
