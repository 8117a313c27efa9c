// Stylesheets as bytes on a fixed document of the legacy project XML: whatever the bytes, no
// crash, no file written (relative writes would land in the scratch folder, which stays as it
// was), the run bounded by the transform's time limit.

#include "Platform/XML/XMLSchema.h"
#include "Platform/XML/XSLTransform.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <cstdlib>

namespace {

// The declared encoding is US-ASCII, so the one accented letter is written as the reference
// &#233;. The document also offers escaped markup in an attribute, an empty colour and a nested
// HTML comment for stylesheets to select.
const QByteArray legacyXML
    = "<?xml version=\"1.0\" encoding=\"US-ASCII\" standalone=\"yes\"?>\n"
      "<ziziziRU xmlns:trml=\"http://www.tavrel.com/project/ns2003\" creator=\"Tavrel\" "
      "version=\"7.1.5\" mode=\"complete\">\n"
      "  <dovaZode name=\"Interviews\" au=\"Editor\"/>\n"
      "  <codes size=\"3\">\n"
      "    <code name=\"Caf&#233; &amp; &lt;b&gt;\" id=\"co_1\" color=\"FF8000\" cCount=\"1\" "
      "qCount=\"4\"/>\n"
      "    <code name=\"Joy\" id=\"co_2\" color=\"\" cCount=\"1\" qCount=\"0\"/>\n"
      "    <code name=\"Anger\" id=\"co_3\" color=\"00FF00\" cCount=\"0\" qCount=\"1\"/>\n"
      "  </codes>\n"
      "  <links>\n"
      "    <codeLinkProtos size=\"1\"><codeLinkProto id=\"IS A\" descr=\"is "
      "a\"/></codeLinkProtos>\n"
      "    <codeLinks size=\"1\"><codeLink rel=\"IS A\" source=\"co_1\" target=\"co_2\">"
      "<comment type=\"text/html\" size=\"3\"><p>why</p></comment></codeLink></codeLinks>\n"
      "  </links>\n"
      "</ziziziRU>\n";

// Set once in LLVMFuzzerInitialize and read by every run after it.
QString &scratch()
{
    static QString folder;
    return folder;
}

// Hidden entries count, so a dot file is noticed too. Without NoDotAndDotDot the list would hold
// "." and ".." and never be empty.
QStringList scratchEntries()
{
    return QDir(scratch()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// libFuzzer calls this once, before the first input. The process id in the folder name keeps
// parallel fuzzers apart, and the folder must exist before it can become the current one.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Platform::XML::initializeParser();
    scratch() = QDir::temp().filePath(QStringLiteral("XSLTReportFuzzer-%1").arg(::getpid()));
    QDir().mkpath(scratch());
    QDir::setCurrent(scratch());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Only a name to resolve relative references against: neither this file nor project.xml is
    // created, so the folder can be expected to stay empty.
    const QString base = scratch() + QStringLiteral("/sheet.xsl");
    Platform::Error error;
    const auto transform = Platform::XSLTransform::fromData(bytes, base, &error);
    if (transform) {
        Platform::XSLTransform::Options options;
        options.timeLimit = std::chrono::seconds(2);
        const auto started = std::chrono::steady_clock::now();
        const std::optional<QByteArray> page = transform->transformData(
            legacyXML, scratch() + QStringLiteral("/project.xml"), options, &error);
        if (!page && error.isNull())
            std::abort();
        // The clock starts after the stylesheet is compiled. The bound is ten times the two-second
        // limit, which leaves room for slow instrumented builds.
        if (std::chrono::steady_clock::now() - started > std::chrono::seconds(20))
            std::abort();
    } else if (error.isNull()) {
        std::abort();
    }
    // Reached whether or not the stylesheet compiled, so compiling is held to the same rule as
    // running.
    if (!scratchEntries().isEmpty())
        std::abort();
    return 0;
}
