/*
 * Turns the project's documents into a small XML report and has the Word export action convert it,
 * using the format and URL given to the constructor. performWithContext drives the work: reportXML
 * builds the whole report in memory, the bytes go to a temporary file, and convertReport gets that
 * file's URL. ReportXMLWriter carries a failure flag through the building, so reportXML checks the
 * outcome once at the end. A failed build, file creation, write or sync ends the action with a
 * failure result before the conversion starts.
 */
#include "Exports/Reports/VKTDocumentsAndGroupsReportAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Exports/ExportsLogging.h"
#include "Exports/Reports/VKTWordExportAction.h"
#include "Exports/VKTWorkbookCells.h"
#include "ModelKit/Model/VKTEntity.h"
#include "Platform/FileSystem/FaultInjection.h"
#include "Platform/FileSystem/FileHandle.h"
#include "Platform/FileSystem/TemporaryFile.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObject.h"

#include <libxml/xmlwriter.h>

#include <cerrno>
#include <memory>

using namespace Qt::StringLiterals;
using Platform::FileSystem::FaultStep;

namespace {

QString documentsReportLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// \a text as UTF-8 XML can hold: characters outside XML 1.0's range (controls but tab, line
// feed and return, U+FFFE, U+FFFF, lone surrogates) become U+FFFD.
QByteArray xmlText(const QString &text)
{
    QString held;
    held.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // A valid pair is copied whole, and the inner ++i steps over its second half. U+1F600,
        // stored as D83D DE00, therefore survives, while a D83D followed by "A" falls through to
        // the range test and is replaced.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size()
            && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            held.append(text.at(i));
            held.append(text.at(++i));
            continue;
        }
        // The gap from D800 to DFFF is what rejects lone surrogates. Each rejected unit becomes
        // exactly one U+FFFD, so the text keeps its length.
        const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c < 0xD800)
            || (c >= 0xE000 && c <= 0xFFFD);
        held.append(allowed ? QChar(c) : QChar(QChar::ReplacementCharacter));
    }
    return held.toUtf8();
}

// One run of the XML writer into memory; the first failing call ends it.
struct ReportXMLWriter
{
    std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buffer { xmlBufferCreate(),
                                                                  &xmlBufferFree };
    xmlTextWriterPtr writer = nullptr;
    // Once true it stays true: the element, attribute and text methods then do nothing, so callers
    // can chain them without checking each one.
    bool failed = false;

    ReportXMLWriter()
    {
        writer = buffer ? xmlNewTextWriterMemory(buffer.get(), 0) : nullptr;
        // Covers both a missing buffer and a missing writer, so the methods below never pass a
        // null writer to libxml2.
        failed = !writer;
    }
    ~ReportXMLWriter()
    {
        // Freeing the writer flushes what it still holds into the buffer. This body runs before
        // the members are destroyed, so the buffer still exists at that point.
        if (writer)
            xmlFreeTextWriter(writer);
    }
    void written(int result) { failed = failed || result < 0; }
    void start(const char *name)
    {
        if (!failed)
            written(xmlTextWriterStartElement(writer, BAD_CAST name));
    }
    void end()
    {
        if (!failed)
            written(xmlTextWriterEndElement(writer));
    }
    void attribute(const char *name, const char *value)
    {
        if (!failed)
            written(xmlTextWriterWriteAttribute(writer, BAD_CAST name, BAD_CAST value));
    }
    void text(const QString &value)
    {
        // The temporary from xmlText lives until the end of this statement, long enough for the
        // call. libxml2 escapes markup characters itself, so "A & B" must be passed unescaped.
        if (!failed)
            written(xmlTextWriterWriteString(writer, BAD_CAST xmlText(value).constData()));
    }
};

} // namespace

VKTDocumentsAndGroupsReportAction::VKTDocumentsAndGroupsReportAction(quint64 format,
                                                                     const QUrl &url)
    : m_format(format)
    , m_url(url)
{
    TAVREL_ASSERT(!url.isEmpty(), Platform::invalidParameterMessage("URL"));
}

VKTDocumentsAndGroupsReportAction::~VKTDocumentsAndGroupsReportAction() = default;

QString VKTDocumentsAndGroupsReportAction::className() const
{
    return u"VKTDocumentsAndGroupsReportAction"_s;
}

// Returns an empty array only on failure; error may be null. A project without documents still
// gives a report, with an empty table.
QByteArray VKTDocumentsAndGroupsReportAction::reportXML(Platform::ManagedObjectContext &context,
                                                        Platform::Error *error)
{
    QList<Platform::ManagedObject *> documents;
    for (Platform::ManagedObject *object :
         VKTEntity::allWithResultType(VKTResultTypeWithEntityType(VKTEntityTypeDocument), &context))
        if (!object->isDeleted())
            documents.append(object);
    documents = VKTWorkbookCells::sorted(
        documents, { Platform::SortDescriptor(u"number"_s), Platform::SortDescriptor(u"name"_s) });

    ReportXMLWriter xml;
    if (!xml.failed) {
        xml.written(xmlTextWriterSetIndent(xml.writer, 1));
        xml.written(xmlTextWriterSetIndentString(xml.writer, BAD_CAST "  "));
        // With US-ASCII as the output encoding, libxml2 writes other characters as numeric
        // references: "é" becomes "&#233;".
        xml.written(xmlTextWriterStartDocument(xml.writer, "1.0", "US-ASCII", "yes"));
    }
    xml.start("report");
    xml.start("styles");
    xml.start("style");
    xml.attribute("name", "title");
    xml.attribute("alignment", "center");
    xml.attribute("spaceAfter", "0");
    xml.start("font");
    xml.attribute("name", "Verdana");
    xml.attribute("size", "24");
    xml.attribute("isBold", "true");
    xml.attribute("color", "#ff3333");
    xml.end();
    xml.end();
    xml.start("style");
    xml.attribute("name", "text");
    xml.start("font");
    xml.attribute("name", "Verdana");
    xml.attribute("size", "12");
    xml.end();
    xml.end();
    xml.end(); // styles
    xml.start("docs");
    xml.start("doc");
    xml.start("page");
    xml.start("p");
    // Refers by name to the style declared above; the two strings have to stay equal.
    xml.attribute("style", "title");
    xml.text(documentsReportLocalized("List of Documents and Associated Groups"));
    xml.end();
    xml.start("table");
    for (Platform::ManagedObject *document : std::as_const(documents)) {
        xml.start("tr");
        xml.start("td");
        xml.text(document->stringValue(u"name"_s));
        xml.end();
        xml.end();
    }
    // Closes the elements still open here: table, page, doc, docs and report. That is why they
    // have no end() of their own.
    if (!xml.failed)
        xml.written(xmlTextWriterEndDocument(xml.writer));
    // The writer is still alive when the buffer is read below, so its pending output has to be
    // pushed there first.
    if (!xml.failed)
        xml.written(xmlTextWriterFlush(xml.writer));
    if (xml.failed) {
        // Whichever writer call failed, the caller sees ENOMEM, since only the flag is kept.
        if (error)
            *error = Platform::Error::posix(ENOMEM, u"report XML"_s);
        return {};
    }
    // Copies the bytes, because the buffer is freed when xml goes out of scope on return.
    return QByteArray(reinterpret_cast<const char *>(xmlBufferContent(xml.buffer.get())),
                      xmlBufferLength(xml.buffer.get()));
}

VKTActionResultPtr VKTDocumentsAndGroupsReportAction::performWithContext(VKTActionContext &context)
{
    VKTProgressMonitor *monitor = VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
    VKTActionProgressTask task(monitor, 2, documentsReportLocalized("Generating report…"));
    const auto projectContext = context.projectContext();
    TAVREL_PARAMETER_ASSERT(projectContext);

    Platform::Error error;
    const QByteArray data = reportXML(*projectContext, &error);
    // Emptiness is a sufficient failure test, since a successful report holds at least the XML
    // declaration.
    if (data.isEmpty())
        return VKTActionResult::failureWithError(error);

    // Owner-only, removed when the action ends; the converter reads it only once it is whole.
    Platform::TemporaryFile file;
    file.setPrefix(u"VKTDocumentsAndGroupsReport-"_s);
    file.setSuffix(u".xml"_s);
    if (!file.create(&error))
        return VKTActionResult::failureWithError(error);
    const QString path = file.path();
    // Returns true, with error set, when a fault is injected for the step; a result of 0 leaves
    // error untouched.
    const auto fault = [&](FaultStep step) {
        if (const int injected = Platform::FileSystem::injectedFault(step, path)) {
            error = Platform::Error::posix(injected, path);
            return true;
        }
        return false;
    };
    // The short-circuit order matters: an injected fault skips the real call it precedes, and
    // syncing is reached only after a complete write.
    if (fault(FaultStep::WriteData) || !file.fileHandle().writeAll(data, &error)
        || fault(FaultStep::SyncFile) || !file.fileHandle().synchronize(&error))
        return VKTActionResult::failureWithError(error);
    const QUrl xmlURL = QUrl::fromLocalFile(path);
    TAVREL_LOG(lcExports, Info).noquote() << u"xmlURL=%1"_s.arg(xmlURL.toString());
    // The temporary file lives until this function returns, so convertReport has to be finished
    // with the path by then.
    return VKTWordExportAction::convertReport(task, xmlURL, m_url, m_format);
}
