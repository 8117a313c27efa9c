/*
 * Reads a reference manager's XML file into a list of records, one for each "record" element below
 * the root. The import loads the whole file into a document tree, then walks it once in document
 * order and hands the elements to a reader that works by name. Two pieces of state link one
 * element to the next: the current record, which receives the values, and the current section,
 * which decides where a "url" goes. Because parents are visited before their children, both are
 * set by the time the nested elements arrive. A table maps the simple elements to a section and a
 * setter.
 */
#include "DataImport/VKTParseReferenceManagerXMLAction.h"

#include "Common/NSString+VKTAdditions.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTConverterImporter.h"
#include "DataImport/DataImportLogging.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/XML/XMLDocument.h"
#include "Shell/VKTConstants.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

using ReferenceSection = VKTParseReferenceManagerXMLAction::Section;
using ReferenceRecord = VKTReferenceManagerRecord;
using ReferenceFill = void (*)(ReferenceRecord &, const QString &);

// Takes the list by value, so a getter's result can be extended and passed straight back to the
// setter; duplicates are kept.
QStringList referenceAppended(QStringList list, const QString &text)
{
    list.append(text);
    return list;
}

// A recognised element: the section it sets (none: unchanged) and what its text fills.
struct ReferenceElement
{
    // Compared with the whole qualified name, ignoring case.
    const char *name;
    // "title" has none, so it leaves the section of the element before it in force.
    std::optional<ReferenceSection> section;
    // Null for the elements that only open a section; their "url" children carry the values.
    ReferenceFill fill;
};

// "record" is the walk's own; "ref-type" takes its attribute instead of its text.
const ReferenceElement referenceElements[] = {
    { "author", ReferenceSection::Author,
      [](ReferenceRecord &r, const QString &t) {
          r.setAuthors(referenceAppended(r.authors(), t));
      } },
    { "AuthorAddress", ReferenceSection::AuthorAddress,
      [](ReferenceRecord &r, const QString &t) {
          r.setAuthorAddresses(referenceAppended(r.authorAddresses(), t));
      } },
    { "title", std::nullopt,
      [](ReferenceRecord &r, const QString &t) { r.setTitles(referenceAppended(r.titles(), t)); } },
    { "keyword", ReferenceSection::Keyword,
      [](ReferenceRecord &r, const QString &t) {
          r.setKeywords(referenceAppended(r.keywords(), t));
      } },
    { "year", ReferenceSection::Year,
      [](ReferenceRecord &r, const QString &t) { r.setYears(referenceAppended(r.years(), t)); } },
    { "pdf-urls", ReferenceSection::PDFURLs, nullptr },
    { "web-urls", ReferenceSection::WebURLs, nullptr },
    { "full-title", ReferenceSection::FullTitle,
      [](ReferenceRecord &r, const QString &t) { r.setFullTitle(t); } },
    { "abstract", ReferenceSection::Abstract,
      [](ReferenceRecord &r, const QString &t) { r.setAbstract(t); } },
    { "source-app", ReferenceSection::SourceApp,
      [](ReferenceRecord &r, const QString &t) { r.setSourceApplication(t); } },
    { "notes", ReferenceSection::Notes,
      [](ReferenceRecord &r, const QString &t) { r.setNotes(t); } },
    { "researchNotes", ReferenceSection::ResearchNotes,
      [](ReferenceRecord &r, const QString &t) { r.setResearchNotes(t); } },
    { "language", ReferenceSection::Language,
      [](ReferenceRecord &r, const QString &t) {
          r.setLanguages(referenceAppended(r.languages(), t));
      } },
    { "number", ReferenceSection::Number,
      [](ReferenceRecord &r, const QString &t) {
          r.setNumbers(referenceAppended(r.numbers(), t));
      } },
    { "volume", ReferenceSection::Volume,
      [](ReferenceRecord &r, const QString &t) {
          r.setVolumes(referenceAppended(r.volumes(), t));
      } },
    { "edition", ReferenceSection::Edition,
      [](ReferenceRecord &r, const QString &t) {
          r.setEditions(referenceAppended(r.editions(), t));
      } },
    { "issue", ReferenceSection::Issue,
      [](ReferenceRecord &r, const QString &t) { r.setIssues(referenceAppended(r.issues(), t)); } },
    { "publisher", ReferenceSection::Publisher,
      [](ReferenceRecord &r, const QString &t) {
          r.setPublishers(referenceAppended(r.publishers(), t));
      } },
    { "database", ReferenceSection::Database,
      [](ReferenceRecord &r, const QString &t) { r.setDatabaseName(t); } },
};

// The whole name has to match: "Keyword" counts as "keyword", but the plural "keywords" does not.
bool referenceIs(const Platform::XMLNode &node, const char *name)
{
    return node.isElement()
        && node.qualifiedName().compare(QLatin1StringView(name), Qt::CaseInsensitive) == 0;
}

} // namespace

VKTParseReferenceManagerXMLAction::VKTParseReferenceManagerXMLAction(VKTProject *project,
                                                                     const QUrl &URL)
    : VKTImportDataAction(project, URL)
{
    TAVREL_ASSERT(project, Platform::invalidParameterMessage("project"));
    TAVREL_ASSERT(!URL.isEmpty(), Platform::invalidParameterMessage("URL"));
}

VKTParseReferenceManagerXMLAction::~VKTParseReferenceManagerXMLAction() = default;

QString VKTParseReferenceManagerXMLAction::className() const
{
    return u"VKTParseReferenceManagerXMLAction"_s;
}

VKTActionResultPtr VKTParseReferenceManagerXMLAction::performImport(VKTActionContext &context)
{
    setActionContext(&context);
    // A repeated run starts from an empty list instead of adding to the earlier records.
    m_records.clear();
    m_current.reset();
    // Two units of work: one for loading the tree, one for walking it.
    VKTProgressMonitor *run = beginMonitoredRun(2, localized("Importing reference manager data…"));
    Platform::Error parseError;
    // Dropped before loading, so that a file that cannot be opened leaves no earlier tree behind
    // and ends in the failure branch below.
    m_document.reset();
    QFile file(URL().toLocalFile());
    if (file.open(QIODevice::ReadOnly))
        m_document = Platform::XMLDocument::fromData(file.readAll(), &parseError);
    else
        parseError = Platform::Error::make(VKTErrorDomain, 128, file.errorString());
    // Covers a file that could not be opened, one that did not parse and one without a root
    // element.
    if (!m_document || !m_document->hasRootElement()) {
        TAVREL_LOG(lcDataImport, Info).noquote()
            << u"reference manager file not read: %1"_s.arg(parseError.debugDescription());
        m_document.reset();
        Platform::Error error = dataError(localized("Unable to load reference manager file."));
        if (!parseError.isNull())
            error = error.withUnderlyingError(parseError);
        return endMonitoredRun(VKTActionResult::failureWithError(error));
    }
    if (run)
        run->updateTask(1);
    const VKTActionResultPtr walked = processXMLFile();
    if (run)
        run->updateTask(1);
    // The walk reports either unchanged or cancelled; the records themselves are left in the
    // member list.
    return endMonitoredRun(VKTActionResult::unchanged()->resultByCombiningWithResult(*walked));
}

// Starts at the node after the root, so the root itself is never read as a record or field.
VKTActionResultPtr VKTParseReferenceManagerXMLAction::processXMLFile()
{
    m_xmlState = ReferenceSection::None;
    m_current.reset();
    if (!m_document)
        return VKTActionResult::unchanged();
    const Platform::XMLNode root = m_document->root();
    for (Platform::XMLNode node = root.nextInDocumentOrder({}); !node.isNull();
         node = node.nextInDocumentOrder({})) {
        // Checked at every node, text nodes included; records read up to then stay in the list,
        // the last one perhaps only partly filled.
        if (monitor() && monitor()->isCancelled())
            return VKTActionResult::cancelled();
        if (node.isElement())
            readElement(node);
    }
    return VKTActionResult::unchanged();
}

// An element known neither here nor in the table changes nothing, yet the walk still reaches its
// children.
void VKTParseReferenceManagerXMLAction::readElement(const Platform::XMLNode &element)
{
    if (referenceIs(element, "record")) {
        m_current = std::make_shared<VKTReferenceManagerRecord>();
        // The list shares the record with the current pointer, so fields read later show up in the
        // listed entry. A record stays current until the next "record" element starts.
        m_records.append(m_current);
        m_xmlState = ReferenceSection::Record;
        return;
    }
    if (referenceIs(element, "ref-type")) {
        m_xmlState = ReferenceSection::RefType;
        if (m_current) {
            if (const std::optional<QString> name = element.attribute(u"name"_s))
                m_current->setRefType(*name);
        }
        return;
    }
    // The section decides the target: after "pdf-urls", two "url" elements both join the PDF list,
    // until "web-urls" switches to the web list. In any other section the address is dropped. A
    // "url" never changes the section itself.
    if (referenceIs(element, "url")) {
        if (!m_current)
            return;
        const std::optional<QString> text = retrieveTextFromNode(element);
        if (!text)
            return;
        if (m_xmlState == ReferenceSection::PDFURLs)
            m_current->setPDFURLStrings(referenceAppended(m_current->PDFURLStrings(), *text));
        else if (m_xmlState == ReferenceSection::WebURLs)
            m_current->setWebURLStrings(referenceAppended(m_current->webURLStrings(), *text));
        return;
    }
    for (const ReferenceElement &known : referenceElements) {
        if (!referenceIs(element, known.name))
            continue;
        // Set even when there is no record yet or the element has no text, since later "url"
        // elements depend on it.
        if (known.section)
            m_xmlState = *known.section;
        // Fields before the first record are ignored. Two "keyword" elements add two entries,
        // while a second "abstract" is passed to the setter in place of the first.
        if (m_current && known.fill) {
            if (const std::optional<QString> text = retrieveTextFromNode(element))
                known.fill(*m_current, *text);
        }
        return;
    }
}

// Looks only at the first child: either text, or a "style" element whose own first child is text.
// So a year gives "2009" whether written directly or wrapped in "style". Anything else gives none,
// and the caller then adds no empty entry.
std::optional<QString>
VKTParseReferenceManagerXMLAction::retrieveTextFromNode(const Platform::XMLNode &node)
{
    const Platform::XMLNode first = node.firstChild();
    std::optional<QString> text;
    if (first.isText()) {
        text = first.stringValue();
    } else if (referenceIs(first, "style")) {
        const Platform::XMLNode inner = first.firstChild();
        if (inner.isText())
            text = inner.stringValue();
    }
    // The parser has already resolved the file's own entities, so this handles text that was
    // escaped twice: "&amp;amp;" in the file arrives here as "&amp;".
    if (text)
        text = VKTAdditions::vkt_stringByReplacingXMLEscapes(*text);
    return text;
}
