/*
 * Produces the whole document in one pass over the session's collections, in fixed order, straight
 * into a text sink. A small local writer pairs the sink with the current progress monitor, and its
 * section() does the recurring work of tags, items, progress and cancellation. Users, the project,
 * colors and memo types write elements; the other sections give only their frame and their
 * progress. A stop in the middle leaves a partial document in the sink, so a caller must discard
 * the text when generateXML() returns false.
 */
#include "ProjectExchange/HPRX/VKTHPRXXMLGenerator.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTProject.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Log.h"
#include "ProjectExchange/HPRX/VKTHPRXColorElement.h"
#include "ProjectExchange/HPRX/VKTHPRXExportSession.h"
#include "ProjectExchange/HPRX/VKTHPRXProjectElement.h"
#include "ProjectExchange/HPRX/VKTHPRXTextSink.h"
#include "ProjectExchange/HPRX/VKTHPRXUserElement.h"
#include "ProjectExchange/ProjectExchangeLogging.h"
#include "Query/VKTDocument+VKTQueries.h"

#include <QDateTime>
#include <QRegularExpression>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The English text is both the lookup key and the default, so a missing translation still shows
// readable words.
QString hprxLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// The writing of one document: the sink, the progress and the session at hand.
class HPRXDocumentWriter
{
public:
    // The monitor is looked up once per document. Without one, cancelled() stays false and task
    // names and progress go nowhere, so the generator also runs outside an action.
    HPRXDocumentWriter(VKTHPRXExportSession &session, VKTHPRXTextSink &sink)
        : session(session)
        , sink(sink)
        , monitor(VKTProgressMonitor::hasCurrentProgressMonitor()
                      ? VKTProgressMonitor::currentProgressMonitor()
                      : nullptr)
    { }

    bool cancelled() const { return monitor && monitor->isCancelled(); }
    void setTaskName(const QString &name) const
    {
        if (monitor)
            monitor->setTaskName(name);
    }
    // Zero units are not passed on; a section whose items count nothing gives 0 per item.
    void advance(quint64 units) const
    {
        if (monitor && units > 0)
            monitor->updateTask(units);
    }
    void line(int blanks, const QString &text) const
    {
        sink.append(QString(blanks, u' '));
        sink.append(text);
        sink.append(u"\n"_s);
    }
    void open(int blanks, const QString &name) const { line(blanks, u'<' + name + u'>'); }
    void close(int blanks, const QString &name) const { line(blanks, u"</"_s + name + u'>'); }

    // A section of \a count items: the tag lines, each item's element (where \a writeItem is
    // given; the sections whose items have no element writer yet have none) and the progress of
    // each item.
    bool section(const char *progressText, int blanks, const QString &name, qsizetype count,
                 quint64 unitsPerItem = 100,
                 const std::function<void(qsizetype)> &writeItem = {}) const
    {
        // False means cancelled, and possibly with the opening tag written and no closing one. The
        // caller has to give up the document then, not go on to the next section.
        if (cancelled())
            return false;
        setTaskName(hprxLocalized(progressText));
        // An empty name writes no tags. The relation and link lists use this, as several of them
        // share one outer tag that generateXML() writes around them.
        if (!name.isEmpty())
            open(blanks, name);
        for (qsizetype i = 0; i < count; ++i) {
            // The monitor is asked before items 99, 199, 299 and so on, counted from 0. A section
            // of 99 items or fewer is therefore written to its end once begun.
            if (i % 100 == 99 && cancelled())
                return false;
            if (writeItem)
                writeItem(i);
            // Progress moves on even when nothing was written for the item.
            advance(unitsPerItem);
        }
        if (!name.isEmpty())
            close(blanks, name);
        return true;
    }

    VKTHPRXExportSession &session;
    VKTHPRXTextSink &sink;
    VKTProgressMonitor *monitor;
};

// The text with the project's password verifier left out: it is never logged.
QString hprxWithoutVerifier(QString text)
{
    // Compiled once for all calls. The leading blank keeps the pattern from matching the tail of a
    // longer attribute name, and the match ends at the next quote: ' pass="x1" name="A"' becomes '
    // pass="…" name="A"'. Only the copy passed in is changed, not the document.
    static const QRegularExpression verifier(u" pass=\"[^\"]*\""_s);
    return text.replace(verifier, u" pass=\"…\""_s);
}

Platform::Error hprxMissingLinkedFileError(const VKTDocument *document, const VKTContent &content)
{
    const QString suggestion = VKTLocalization::VKTLocalizedString(
        "error.linkedDocumentContentNotFound.recoverySuggestion",
        u"Content for linked document %d: \"%@\" was not found at %@.\n\nMaybe the file was "
        u"moved or the volume is not mounted.\n\nYou can change the source location by "
        u"right-clicking the document and choosing \"Change source location\"."_s);
    QString filled = suggestion;
    const QString path = content.lastKnownLinkedURL().toLocalFile();
    // A missing file that no exported document uses: its medium stands in for the document.
    filled.replace(u"%d"_s, document ? QString::number(document->numberValue()) : u"0"_s);
    // The path goes after the name, never into a "%@" that the name itself holds.
    const QString name = document ? document->name() : QString();
    // The placeholders are filled by position, so a translated text has to name the document
    // before the path.
    const qsizetype first = filled.indexOf(u"%@"_s);
    if (first >= 0)
        filled.replace(first, 2, name);
    // The search goes on behind the inserted name. With the first placeholder at 30 and the name
    // "a%@b", it starts at 34 and finds the text's own second placeholder rather than the one in
    // the name.
    const qsizetype second = filled.indexOf(u"%@"_s, first < 0 ? 0 : first + name.size());
    if (second >= 0)
        filled.replace(second, 2, path);
    return Platform::Error(
        VKTErrorDomain, VKTHPRXLinkedDocumentContentNotFoundError,
        { { Platform::LocalizedDescriptionKey, hprxLocalized("Error exporting project") },
          { Platform::LocalizedRecoverySuggestionErrorKey, filled } });
}

} // namespace

VKTHPRXXMLGenerator::VKTHPRXXMLGenerator(VKTHPRXExportSession &session)
    : m_session(session)
{ }

QString VKTHPRXXMLGenerator::generateXMLWithError(Platform::Error *error)
{
    // A sink without a file, so the text can be read back and needs no close(). On failure the
    // partial text goes with it.
    VKTHPRXTextSink sink;
    if (!generateXML(sink, error))
        return {};
    return sink.text();
}

// A failed write does not end the run: the sink drops what follows its first error, and this still
// returns true. For a file sink, success is known only after the caller's close().
bool VKTHPRXXMLGenerator::generateXML(VKTHPRXTextSink &sink, Platform::Error *error)
{
    const VKTHPRXDefinition &definition = m_session.HPRXDefinition();
    HPRXDocumentWriter w(m_session, sink);
    // Each cancelled exit goes through here, so all of them report the same user-cancelled error.
    const auto stop = [&]() { return Platform::setError(error, Platform::Error::userCancelled()); };

    // The header: the declaration, then the root with its attributes in their order.
    sink.append(u"<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"_s);
    QString root = u'<' + definition.kHPRXHeader();
    // Values go in unescaped, so each must already be fit to stand between double quotes.
    const auto attribute = [&root](const QString &name, const QString &value) {
        root += u' ' + name + u"=\""_s + value + u'"';
    };
    attribute(u"xmlns:trml"_s, VKTHPRXNamespaceURI);
    attribute(u"saved"_s, m_session.stringFromDate(QDateTime::currentDateTimeUtc()));
    attribute(definition.attCreator(), VKTHPRXCreatorPlatformStringMac);
    attribute(definition.attCreatorVersion(), definition.creator().versionAsString());
    attribute(u"method"_s, u"TRML (TAVREL Markup Language)"_s);
    attribute(definition.attHPRXVersion(), definition.HPRXVersionAsString());
    // The three optional flags are left out when they do not hold, never written as "false".
    if (m_session.hasQHTML1Content())
        attribute(definition.attHasQHTML1Content(), u"true"_s);
    if (m_session.hasLinkedContent())
        attribute(definition.attHasLinkedContent(), u"true"_s);
    if (m_session.project()->allowsDuplicateTagQuotationLinksValue())
        attribute(definition.attAllowDuplicateCodings(), u"true"_s);
    attribute(u"mode"_s, u"complete"_s);
    sink.append(root + u">\n"_s);

    if (!w.section("Writing users section", 2, definition.sUsers(), m_session.users().size(), 100,
                   [&](qsizetype i) {
                       VKTHPRXUserElement(m_session.users().at(i)).writeXML(m_session, sink, 2);
                   }))
        return stop();
    // The project element stands under the root, between the users and the co-authors.
    if (w.cancelled())
        return stop();
    // The project is a single element, not a list, so the steps of section() are spelled out: it
    // counts as one item of 100 units.
    w.setTaskName(hprxLocalized("Writing project section"));
    w.advance(100);
    {
        const VKTHPRXProjectElement project(m_session.project());
        project.writeXML(m_session, sink, 1);
        // The element is rendered a second time for the log, since a file sink cannot be read
        // back. The check keeps that cost out of normal runs.
        if (lcProjectExchange().isDebugEnabled())
            TAVREL_LOG(lcProjectExchange, Debug).noquote()
                << hprxWithoutVerifier(project.XMLStringForExportSession(m_session, 1));
    }
    // Written as an empty frame in every document; no collection feeds it.
    w.open(2, definition.sCoAuthors());
    w.close(2, definition.sCoAuthors());
    // Fetched once, so that the count and the items written come from the same list.
    const QList<const VKTMemoTypeForHPRXExport *> memoTypes = m_session.memoTypes();
    // The chain stops at the first false, so memo types begin only when the colors section is
    // complete.
    if (!w.section("Writing colors section", 2, definition.sColors(), m_session.colors().size(),
                   100,
                   [&](qsizetype i) {
                       VKTHPRXColorElement(m_session.colors().at(i)).writeXML(m_session, sink, 2);
                   })
        || !w.section("Writing memo types section", 2, definition.sMemoTypes(), memoTypes.size(),
                      100, [&](qsizetype i) { memoTypes.at(i)->writeXML(m_session, sink, 2); }))
        return stop();

    // The contents: the one section that can stop the document (a linked file gone).
    if (w.cancelled())
        return stop();
    w.setTaskName(hprxLocalized("Writing data sources section"));
    w.open(2, definition.sContents());
    // Set by the first missing file, which also ends the loop. The error is returned only after
    // the closing tag is written.
    Platform::Error missing;
    for (VKTContentHandle *handle : m_session.contentHandles()) {
        if (w.cancelled())
            return stop();
        const VKTContent *main = handle->mainContent();
        // Only linked contents are checked, for only they depend on a file the user can move away.
        if (main && main->isLinked()) {
            const QUrl url = main->currentURL();
            bool isFolder = false;
            // Three cases count as missing: a URL that is not a local file, a path where nothing
            // exists, and a path that leads to a folder.
            if (!url.isLocalFile() || !Platform::FileSystem::exists(url.toLocalFile(), &isFolder)
                || isFolder) {
                // The message names the first exported document that uses this content. None may
                // be found, and the error then shows number 0 and an empty name.
                const VKTDocument *owner = nullptr;
                for (const VKTDocument *document : m_session.documents()) {
                    VKTMedium *medium = document->medium();
                    if (medium && medium->contentHandle() == handle) {
                        owner = document;
                        break;
                    }
                }
                missing = hprxMissingLinkedFileError(owner, *main);
                break;
            }
        }
        w.advance(100);
    }
    w.close(2, definition.sContents());
    if (!missing.isNull())
        return Platform::setError(error, missing);

    if (!w.section("Writing media section", 2, definition.sMedia(), m_session.media().size()))
        return stop();
    if (w.cancelled())
        return stop();
    w.setTaskName(hprxLocalized("Writing documents section"));
    w.open(2, definition.sDocuments());
    for (VKTDocument *document : m_session.documents()) {
        if (w.cancelled())
            return stop();
        // A document weighs 100 units for itself and 100 for each of its quotations: 12 quotations
        // give 1300, and a document without a query term gives 100.
        const auto term = VKTDocumentQueries::allQuotationsComputationQueryTerm(document);
        w.advance(100 * ((term ? quint64(term->validResultIDs().size()) : 0) + 1));
    }
    w.close(2, definition.sDocuments());

    // Shown as it is, without a string-table lookup.
    if (w.cancelled())
        return stop();
    w.setTaskName(u"Writing synchro-lists section"_s);
    w.open(2, definition.sSynchroLists());
    // Spelled out instead of calling section(), which would look the task name up. The loop only
    // counts, so a cancel during it is noticed by the codes section.
    for (qsizetype i = 0; i < m_session.synchroLists().size(); ++i)
        w.advance(100);
    w.close(2, definition.sSynchroLists());

    if (!w.section("Writing codes section", 2, definition.sTags(), m_session.tags().size())
        || !w.section("Writing memos section", 2, definition.sMemos(), m_session.memos().size())
        || !w.section("Writing networks section", 2, definition.sNetworkViews(),
                      m_session.networks().size()))
        return stop();

    // The outer tag spans both relation lists, and each list still has its own task name and
    // cancel check.
    w.open(2, definition.sRelations());
    if (!w.section("Writing code-code relations section", 0, {}, m_session.tagTagRelations().size())
        || !w.section("Writing quotation-quotation relations section", 0, {},
                      m_session.quotationQuotationRelations().size()))
        return stop();
    w.close(2, definition.sRelations());

    w.open(2, definition.sLinks());
    // Six kinds of link follow one another inside the one outer tag, with nothing written to tell
    // them apart.
    if (!w.section("Writing code-code links section", 0, {}, m_session.tagTagLinks().size())
        || !w.section("Writing quotation-quotation links section", 0, {},
                      m_session.quotationQuotationLinks().size())
        || !w.section("Writing code-quotation links section", 0, {},
                      m_session.tagQuotationLinks().size())
        || !w.section("Writing memo-quotation links section", 0, {},
                      m_session.memoQuotationLinks().size())
        || !w.section("Writing memo-code links section", 0, {}, m_session.memoTagLinks().size())
        || !w.section("Writing memo-memo links section", 0, {}, m_session.memoMemoLinks().size()))
        return stop();
    w.close(2, definition.sLinks());

    w.open(2, definition.sGroups());
    // The four group sections lie one level deeper, hence four blanks inside the two of the outer
    // tag.
    if (!w.section("Writing code groups section", 4, definition.sTagGroups(),
                   m_session.tagGroups().size())
        || !w.section("Writing memo groups section", 4, definition.sMemoGroups(),
                      m_session.memoGroups().size())
        || !w.section("Writing document groups section", 4, definition.sDocumentGroups(),
                      m_session.docGroups().size())
        || !w.section("Writing network groups section", 4, definition.sNetworkGroups(),
                      m_session.netGroups().size()))
        return stop();
    w.close(2, definition.sGroups());

    // The query terms advance no units.
    if (!w.section("Writing query terms section", 2, definition.sQueryTerms(),
                   m_session.queryTermContainers().size(), 0)
        || !w.section("Writing Stop and Go Lists section", 4, definition.sWordLists(),
                      m_session.wordLists().size()))
        return stop();

    // Appended directly, because close() of the writer would add a line feed and the text has to
    // end with the tag.
    sink.append(u"</"_s + definition.kHPRXHeader() + u'>');
    // Only a text in memory is at hand to be logged whole.
    if (lcProjectExchange().isDebugEnabled() && !sink.isFile())
        TAVREL_LOG(lcProjectExchange, Debug).noquote()
            << u"XMLString:\n\n\n%1\n\n\n"_s.arg(hprxWithoutVerifier(sink.text()));
    return true;
}
