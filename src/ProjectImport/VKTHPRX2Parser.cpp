/*
 * Turns the element events of an HPRX 2.x file into calls of the reader's family operations, in
 * two passes over one spool. The constructor turns the version's vocabulary into lookups from
 * element names to table rows and counters, so it must run before either pass. willParse() then
 * does the counting pass, sizes the tables and settles what happens to linked media before an
 * element is routed. In the main pass startElement() and didEndElement() find the row of a name
 * and call its operation. Both passes share one stored result, abortedByActionResult(): a failure
 * or cancel is written there, and the checks around the events stop the parser on it.
 */
#include "ProjectImport/VKTHPRX2Parser.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTTextImportHelper.h"
#include "EntityActions/VKTCheckOrCreateUserAction.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "Library/NSFileManager+VKTDebug.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/XML/TextSpool.h"
#include "ProjectImport/ProjectImportLogging.h"
#include "ProjectImport/VKTHPRXParserDelegate.h"
#include "ProjectImport/VKTHPRXRangeConverters.h"
#include "ProjectImport/VKTHPRXRoutes_p.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

using Reader = VKTHPRX2Parser;

// The first row of a name wins ("content" is also the data source of 2.x files).
const Reader::StartRoute VKTHPRX2Parser::s_startTable[] = {
    { u"kHPRXHeader", false, &Reader::checkStoredProjectWithAttributes },
    { u"kProject", false, &Reader::createProjectWithAttributes },
    { u"kUser", false, &Reader::createUserWithAttributes },
    { u"kColorWithName", true, &Reader::createColorWithAttributes },
    { u"kMemoType", true, &Reader::registerMemoTypeWithAttributes },
    { u"kContent", true, &Reader::createContentEntryWithAttributes },
    { u"kSubContent", true, &Reader::createSubContentEntryWithAttributes },
    { u"kAttachment", true, &Reader::createAttachmentEntryWithAttributes },
    { u"kMedium", true, &Reader::createMediumWithAttributes },
    { u"kComment", false, &Reader::markCommentForCreationWithAttributes },
    { u"kMediaLink", true, &Reader::createMediaLinkWithAttributes },
    { u"kDocument", true, &Reader::createDocumentWithAttributes },
    { u"kGeoDocument", true, &Reader::createGeoDocumentWithAttributes },
    { u"kLayer", true, &Reader::createLayerWithAttributes },
    { u"kMemo", true, &Reader::createMemoWithAttributes },
    { u"kQuotation", true, &Reader::createQuotationWithAttributes },
    { u"kGeoLocation", true, &Reader::createGeoLocatorWithAttributes },
    { u"kGraphicLocation", true, &Reader::createGraphicLocatorWithAttributes },
    { u"kTextLocation", true, nullptr, &Reader::createTextLocatorWithAttributes },
    { u"kPDFTextLocation", true, nullptr, &Reader::createPDFTextLocatorWithAttributes },
    { u"kPDFGraphicLocation", true, &Reader::createPDFGraphicLocatorWithAttributes },
    { u"kMultimediaLocation", true, &Reader::createMultimediaLocatorWithAttributes },
    { u"kSynchroList", true, &Reader::createSynchroListWithAttributes },
    { u"kSynchroListDocument", true, nullptr, nullptr, &Reader::addDocumentToCurrentSynchroList },
    { u"kSynchroListEntry", true, &Reader::createSynchroListEntryWithAttributes },
    { u"kTextPosition", true, nullptr, &Reader::createTextPositionWithAttributes },
    { u"kMultimediaPosition", true, &Reader::createMultimediaPositionWithAttributes },
    { u"kEmptyPosition", true },
    { u"kTag", true, &Reader::createTagWithAttributes },
    { u"kTagGroup", true, &Reader::createTagGroupWithAttributes },
    { u"kDocumentGroup", true, &Reader::createDocumentGroupWithAttributes },
    { u"kNetworkGroup", true, &Reader::createNetworkGroupWithAttributes },
    { u"kMemoGroup", true, &Reader::createMemoGroupWithAttributes },
    { u"kSmartMemoGroup", true, &Reader::createMemoGroupWithAttributes },
    { u"kGroupItem", true, &Reader::addItemToCurrentGroup },
    { u"kQueryTerm", false, &Reader::createQueryTermWithAttributes },
    { u"kQueryOperationEmpty", false, &Reader::createQueryTermEmptyWithAttributes },
    { u"kQueryOperationIdentity", false, &Reader::createQueryTermIdentityWithAttributes },
    { u"kQueryOperationQuotationCooccurrence", false,
      &Reader::createQueryTermQuotationCooccurrenceWithAttributes },
    { u"kQueryOperationQuotationEncloses", false,
      &Reader::createQueryTermQuotationEnclosesWithAttributes },
    { u"kQueryOperationQuotationFollows", false,
      &Reader::createQueryTermQuotationFollowsWithAttributes },
    { u"kQueryOperationQuotationIsEnclosedBy", false,
      &Reader::createQueryTermQuotationIsEnclosedByWithAttributes },
    { u"kQueryOperationQuotationOverlapsAtEnd", false,
      &Reader::createQueryTermQuotationOverlapsAtEndWithAttributes },
    { u"kQueryOperationQuotationOverlapsAtStart", false,
      &Reader::createQueryTermQuotationOverlapsAtStartWithAttributes },
    { u"kQueryOperationQuotationPrecedes", false,
      &Reader::createQueryTermQuotationPrecedesWithAttributes },
    { u"kQueryOperationSemanticAllAncestors", false,
      &Reader::createQueryTermSemanticAllAncestorsWithAttributes },
    { u"kQueryOperationSemanticAllDescendants", false,
      &Reader::createQueryTermSemanticAllDescendantsWithAttributes },
    { u"kQueryOperationSemanticSiblings", false,
      &Reader::createQueryTermSemanticSiblingsWithAttributes },
    { u"kQueryOperationSetComplement", false, &Reader::createQueryTermSetComplementWithAttributes },
    { u"kQueryOperationSetIntersect", false,
      &Reader::createQueryTermSetIntersectionWithAttributes },
    { u"kQueryOperationSetSymmetricDifference", false,
      &Reader::createQueryTermSetExactlyOneWithAttributes },
    { u"kQueryOperationSetUnion", false, &Reader::createQueryTermSetUnionWithAttributes },
    { u"kTagTagRelation", true, &Reader::createTagTagRelationWithAttributes },
    { u"kQuotationQuotationRelation", true,
      &Reader::createQuotationQuotationRelationWithAttributes },
    { u"kTagTagLink", true, &Reader::createTagTagLinkWithAttributes },
    { u"kQuotationQuotationLink", true, &Reader::createQuotationQuotationLinkWithAttributes },
    { u"kTagQuotationLink", true, &Reader::createTagQuotationLinkWithAttributes },
    { u"kMemoQuotationLink", true, &Reader::createMemoQuotationLinkWithAttributes },
    { u"kMemoTagLink", true, &Reader::createMemoTagLinkWithAttributes },
    { u"kMemoMemoLink", true, &Reader::createMemoMemoLinkWithAttributes },
    { u"kNetwork", true, &Reader::createNetworkWithAttributes },
    { u"kNetworkNode", true, &Reader::markNetworkNodeForCreationWithAttributes },
    { u"kWordList", true, &Reader::createWordListWithAttributes },
    { u"kWordListEntry", true, &Reader::createWordListEntryAttributes },
};

// The flag in the second column means something else than in the start table: here true asks for
// the name exactly as the vocabulary writes it, there it asks for the project check. An operation
// that pushes a query term at its start needs a pop row here, or later terms would land under the
// wrong parent. The identity operation has a start row only, so its end leaves the stack alone.
const Reader::EndRoute VKTHPRX2Parser::s_endTable[] = {
    { u"kHPRXHeader", false, &Reader::finalizeImport },
    { u"kProject", false, &Reader::finalizeProject },
    { u"sMedia", true, &Reader::finalizeMedia },
    { u"kDocument", false, &Reader::clearCurrentDocument },
    { u"kGeoDocument", false, &Reader::clearCurrentDocument },
    { u"kLayer", false, &Reader::clearCurrentLayer },
    { u"kSynchroList", false, &Reader::clearCurrentSynchroList },
    { u"kSynchroListEntry", false, &Reader::clearCurrentSynchroListEntry },
    { u"sMemos", false, &Reader::finalizeMemos },
    { u"kQuotation", false, &Reader::clearCurrentQuotation },
    { u"kTag", false, &Reader::clearCurrentTag },
    { u"kQueryTerm", false, &Reader::clearCurrentQueryTerm },
    { u"kQueryOperationEmpty", false, &Reader::popCurrentQueryTermStack },
    { u"kQueryOperationQuotationCooccurrence", false, &Reader::popCurrentQueryTermStack },
    { u"kQueryOperationQuotationEncloses", false, &Reader::popCurrentQueryTermStack },
    { u"kQueryOperationQuotationFollows", false, &Reader::popCurrentQueryTermStack },
    { u"kQueryOperationQuotationIsEnclosedBy", false, &Reader::popCurrentQueryTermStack },
    { u"kQueryOperationQuotationOverlapsAtEnd", false, &Reader::popCurrentQueryTermStack },
    { u"kQueryOperationQuotationOverlapsAtStart", false, &Reader::popCurrentQueryTermStack },
    { u"kQueryOperationQuotationPrecedes", false, &Reader::popCurrentQueryTermStack },
    { u"kQueryOperationSemanticAllAncestors", false, &Reader::popCurrentQueryTermStack },
    { u"kQueryOperationSemanticAllDescendants", false, &Reader::popCurrentQueryTermStack },
    { u"kQueryOperationSemanticSiblings", false, &Reader::popCurrentQueryTermStack },
    { u"kQueryOperationSetComplement", false, &Reader::popCurrentQueryTermStack },
    { u"kQueryOperationSetIntersect", false, &Reader::popCurrentQueryTermStack },
    { u"kQueryOperationSetSymmetricDifference", false, &Reader::popCurrentQueryTermStack },
    { u"kQueryOperationSetUnion", false, &Reader::popCurrentQueryTermStack },
    { u"sQueryTerms", false, &Reader::finalizeQueries },
    { u"kNetwork", false, &Reader::clearCurrentNetwork },
    { u"kWordList", false, &Reader::clearCurrentWordList },
};

namespace {

// The pre-pass's elements, each with the count it adds to.
const struct
{
    const char16_t *property;
    // A pointer to a member, so one loop can raise whichever counter the name calls for. Two rows
    // may share a counter: documents and geo documents both add to numDocs, so 3 of one and 2 of
    // the other give 5.
    qint64 Reader::ElementCounts::*count;
} hprx2CountedElements[] = {
    { u"kUser", &Reader::ElementCounts::numUsers },
    { u"kColorWithName", &Reader::ElementCounts::numColors },
    { u"kDocument", &Reader::ElementCounts::numDocs },
    { u"kGeoDocument", &Reader::ElementCounts::numDocs },
    { u"kComment", &Reader::ElementCounts::numComments },
    { u"kMemo", &Reader::ElementCounts::numMemos },
    { u"kLayer", &Reader::ElementCounts::numLayers },
    { u"kQuotation", &Reader::ElementCounts::numQuotations },
    { u"kMedium", &Reader::ElementCounts::numMedia },
    { u"kTag", &Reader::ElementCounts::numTags },
    { u"kNetwork", &Reader::ElementCounts::numNetworks },
    { u"kDocumentGroup", &Reader::ElementCounts::numDocGroups },
    { u"kTagGroup", &Reader::ElementCounts::numTagGroups },
    { u"kMemoGroup", &Reader::ElementCounts::numMemoGroups },
    { u"kNetworkGroup", &Reader::ElementCounts::numNetworkGroups },
    { u"kNetworkNode", &Reader::ElementCounts::numNetworkNodes },
    { u"kTagTagLink", &Reader::ElementCounts::numTagTagLinks },
    { u"kMemoTagLink", &Reader::ElementCounts::numMemoTagLinks },
    { u"kMemoMemoLink", &Reader::ElementCounts::numMemoMemoLinks },
    { u"kMemoQuotationLink", &Reader::ElementCounts::numMemoQuotationLinks },
    { u"kQuotationQuotationLink", &Reader::ElementCounts::numQuotatonQuotationLinks },
    { u"kTagQuotationLink", &Reader::ElementCounts::numTagQuotationLinks },
};

// The pre-pass: counts, and stops at a cancel or a stored failure.
class HPRX2PrePass : public Platform::XMLEventHandler
{
public:
    // The pass keeps a reference to the reader and a plain pointer to the monitor, so both must
    // outlive it; the monitor may be null, which means the pass cannot be cancelled through it.
    explicit HPRX2PrePass(Reader &reader, VKTProgressMonitor *monitor)
        : m_reader(reader)
        , m_monitor(monitor)
    { }
    // Asked at each element's start and end before anything else is done with it. True means the
    // parser has been told to stop and the event must be dropped. The stop comes back from the
    // parser as an error, which hprx2IsOwnStop() tells apart from a broken file.
    bool stops(Platform::XMLEventParser &parser)
    {
        // The cancel is latched, as runPrePass() asks for it only after the parser has returned
        // and must then learn why the pass ended.
        if (m_monitor && m_monitor->isCancelled())
            m_cancelled = true;
        if (m_cancelled || m_reader.abortedByActionResult()->hasNotCompleted()) {
            parser.abort();
            return true;
        }
        return false;
    }
    void startElement(Platform::XMLEventParser &parser, const QString &name,
                      const Platform::XMLAttributes &attributes) override
    {
        if (!stops(parser))
            m_reader.preParserStartElement(parser, name, attributes);
    }
    // Ends count nothing, but checking here too lets a cancel take effect in a long run of closing
    // elements.
    void endElement(Platform::XMLEventParser &parser, const QString &) override { stops(parser); }
    bool cancelled() const { return m_cancelled; }

private:
    Reader &m_reader;
    VKTProgressMonitor *m_monitor;
    // Set once and not reset, so a pass object serves a single run.
    bool m_cancelled = false;
};

// True only for a stop that came from the handler itself. The code alone is not enough: a stop for
// another reason carries the same code, and it has to stay a failure of the import.
bool hprx2IsOwnStop(const Platform::Error &error)
{
    return error.hasDomainAndCode(Platform::XMLEventParserErrorDomain,
                                  Platform::XMLEventParserStoppedError)
        && error.userInfoValue(Platform::XMLStopReasonErrorKey).toInt()
        == int(Platform::XMLEventParserStop::Handler);
}

} // namespace

VKTHPRX2Parser::VKTHPRX2Parser(quint64 version, const VKTHPRXCreatorInfo &creator,
                               const Platform::TextSpool &spool, bool transient,
                               VKTHPRXParserDelegate *delegate)
    : VKTHPRXParser(version, creator, spool, transient, delegate)
{
    // The tables are written for the 2.x vocabularies; a reader of another version goes through
    // the SharedFamilies constructor, which makes no such check.
    TAVREL_ASSERT(version == VKTHPRXDefinition::version20 || version == VKTHPRXDefinition::version21
                      || version == VKTHPRXDefinition::version22,
                  u"HPRXParser version mismatch"_s);
    buildRoutes();
    VKTHPRXRangeConverters::install();
}

// Leaves the route indexes, the counted names and the medium name empty. A subclass built this way
// must bring its own routing and counting, because this class's startElement() and
// preParserStartElement() would find no name to act on.
VKTHPRX2Parser::VKTHPRX2Parser(SharedFamilies, quint64 version, const VKTHPRXCreatorInfo &creator,
                               const Platform::TextSpool &spool, bool transient,
                               VKTHPRXParserDelegate *delegate)
    : VKTHPRXParser(version, creator, spool, transient, delegate)
{
    VKTHPRXRangeConverters::install();
}

// Defined here and not in the header, where the types held by the unique_ptr members are only
// declared: destroying them needs their complete definitions.
VKTHPRX2Parser::~VKTHPRX2Parser() = default;

// Maps each lower-cased element name to its row number. Rows are walked from the top and a name
// already present is left alone, so the order of a table decides between two properties with the
// same name: if row 5 and a later row both give "content", the index keeps 5.
QHash<QString, int>
VKTHPRX2Parser::routeIndex(int rows, const std::function<const char16_t *(int row)> &property) const
{
    QHash<QString, int> routes;
    for (int row = 0; row < rows; ++row) {
        // A property the vocabulary does not define becomes an empty string and gets no entry, so
        // a table may list elements that only some versions know.
        const QString name
            = HPRXDefinition().name(QString::fromUtf16(property(row))).value_or(QString());
        if (!name.isEmpty() && !routes.contains(name.toLower()))
            routes.insert(name.toLower(), row);
    }
    return routes;
}

// A missing monitor counts as not cancelled. On true the cancelled result is already in place, and
// the caller must return without routing the element.
bool VKTHPRX2Parser::cancelParseIfAsked()
{
    VKTProgressMonitor *monitor = delegate()->monitor();
    if (!monitor || !monitor->isCancelled())
        return false;
    abortWithResult(VKTActionResult::cancelled());
    return true;
}

void VKTHPRX2Parser::abortParseOnFailure(Platform::XMLEventParser &parser)
{
    // An operation may have stopped the parser already, so abort() is called only while it still
    // runs.
    if (abortedByActionResult()->hasNotCompleted() && !parser.isStopped())
        parser.abort();
}

void VKTHPRX2Parser::buildRoutes()
{
    const VKTHPRXDefinition &definition = HPRXDefinition();
    const auto nameOf = [&](const char16_t *property) {
        const std::optional<QString> name = definition.name(QString::fromUtf16(property));
        return name ? *name : QString();
    };
    m_startRoutes = routeIndex(int(std::size(s_startTable)),
                               [](int row) { return s_startTable[row].property; });
    m_endRoutes
        = routeIndex(int(std::size(s_endTable)), [](int row) { return s_endTable[row].property; });
    // These names keep their case, unlike those of the routes: with "document" in the vocabulary,
    // an element "Document" is routed but not counted. insert() replaces, so if two properties had
    // one name the later row's counter would be kept, the reverse of routeIndex().
    for (const auto &element : hprx2CountedElements) {
        const QString name = nameOf(element.property);
        if (!name.isEmpty())
            m_countedNames.insert(name, element.count);
    }
    // Stays empty when the version defines no medium; no element name equals it then, and the
    // search for linked media is skipped.
    m_mediumName = nameOf(u"kMedium");
}

void VKTHPRX2Parser::recordResult(const VKTActionResultPtr &result)
{
    // Only stores the result, since operations have no parser at hand. After a start's operation,
    // abortParseOnFailure() finds it and stops the parse.
    setAbortedByActionResult(result);
}

// --- The parse ---

VKTActionResultPtr VKTHPRX2Parser::willParse()
{
    VKTProgressMonitor *monitor = delegate()->monitor();
    HPRX2PrePass pass(*this, monitor);
    QElapsedTimer timer;
    timer.start();
    // Must come before the rest of this method: it fills m_counts, which reserveForCounts() reads,
    // and m_hasLinkedContents, which decides whether the user is asked anything.
    runPrePass(pass, [&] { return pass.cancelled(); });
    TAVREL_LOG(lcProjectImport, Info).noquote()
        << u"Import step prepass: %1 ms"_s.arg(timer.elapsed());
    reserveForCounts();

    if (m_hasLinkedContents) {
        // Both sets start empty because they name files that may be deleted later; an entry left
        // in them would stand for a file this import did not write.
        m_createdLinkedContentFiles.clear();
        m_temporaryLinkedContentFilesToRemoveAfterSuccess.clear();
        // A cancelled import asks nothing: the media would be copied, and the main pass stops at
        // its first element.
        const bool cancelled = monitor && monitor->isCancelled();
        m_importLinkedAsLinked = !cancelled && askUserIfLinkedDocumentsShouldImportAsLinked();
        // The question can itself end in a cancel, which it stores instead of returning. Without
        // this check its answer would be taken as a plain no and the import would go on.
        if (abortedByActionResult()->isCancelled())
            return abortedByActionResult();
        if (m_importLinkedAsLinked) {
            m_linkedContentsPath = showLinkedDocumentsFolderPicker();
            // A panel closed without a folder (or a cancel meanwhile) cancels the import.
            if (m_linkedContentsPath.isEmpty())
                return VKTActionResult::cancelled();
            Platform::Error folderError;
            if (!initializeExistingLinkedContentFilesWithError(&folderError)) {
                // The folder check can fail without filling in an error; the delegate's default
                // error then stands in, so the failure always carries one.
                return VKTActionResult::failureWithError(
                    folderError.isNull() ? delegate()->defaultErrorWithUnderlyingError({})
                                         : folderError);
            }
        }
    }
    // Null means this method has no outcome of its own to report. A failure of the pre-pass is not
    // returned here but sits in abortedByActionResult().
    return nullptr;
}

void VKTHPRX2Parser::reserveForCounts()
{
    // The tables the main pass fills per element are sized once from the pre-pass's counts
    // instead of growing step by step; bounded, as elements counted may still be skipped.
    static constexpr qint64 bound = 1 << 20;
    // Limits a reservation to 1 << 20, that is 1048576 entries: a count of 300 reserves 300, a
    // count of 3000000 reserves 1048576. A reservation is only a hint, so a table that needs more
    // still grows.
    const auto size = [](qint64 count) { return qsizetype(std::clamp<qint64>(count, 0, bound)); };
    const ElementCounts &n = m_counts;
    // Users, colours, network nodes and links are left out of the sum; any of them that end up in
    // these two tables just make them grow.
    const qint64 entities = n.numDocs + n.numMedia + n.numLayers + n.numQuotations + n.numTags
        + n.numMemos + n.numNetworks + n.numDocGroups + n.numTagGroups + n.numMemoGroups
        + n.numNetworkGroups + n.numComments;
    m_quotations.reserve(size(n.numQuotations));
    m_tags.reserve(size(n.numTags));
    m_tagNames.reserve(size(n.numTags));
    m_entitiesByUUID.reserve(size(entities));
    m_registeredUUIDs.reserve(size(entities));
}

void VKTHPRX2Parser::runPrePass(Platform::XMLEventHandler &pass,
                                const std::function<bool()> &cancelled)
{
    Platform::XMLEventParserLimits limits;
    limits.ignoreDeclaredEncoding = true;
    Platform::XMLEventParser parser(pass, limits);
    Platform::Error error;
    Platform::Error readError;
    // Tells the two ways a read can fail apart. It turns false when the parser rejects a block,
    // and error then holds the reason; if it is still true after a failed read, the spool itself
    // failed and the reason is in readError.
    bool fed = true;
    const bool read = spool().read(
        [&](QByteArrayView bytes) { return fed = parser.feed(bytes, &error); }, &readError);
    // finish() is called only after a full read, so it cannot overwrite the error of a failed
    // feed(). It is needed even when every block was accepted, as a document that breaks off early
    // shows only at its end.
    const bool parsed = read && parser.finish(&error);
    if (!read && fed)
        error = readError;
    // Comes before the parse error check, which it switches off by storing a result. For a cancel
    // in mid-file, feed() fails with the handler's own stop, the cancelled result is stored here,
    // and the block below is skipped. A failure stored earlier is kept.
    if (cancelled() && abortedByActionResult()->hasCompleted())
        setAbortedByActionResult(VKTActionResult::cancelled());
    // Reports an error only if the pass did not stop itself and no other outcome is stored, so the
    // first failure is the one the user sees.
    if (!parsed && !hprx2IsOwnStop(error) && abortedByActionResult()->hasCompleted()) {
        TAVREL_LOG(lcProjectImport, Info).noquote()
            << u"Parse error on line %1, column %2: %3"_s.arg(parser.lineNumber())
                   .arg(parser.columnNumber())
                   .arg(error.debugDescription());
        setAbortedByActionResult(
            VKTActionResult::failureWithError(delegate()->defaultErrorWithUnderlyingError(error)));
    }
}

void VKTHPRX2Parser::didParse(const VKTActionResult &result)
{
    // Covers cancels as well as failures, since neither counts as completed.
    if (result.hasNotCompleted())
        removeWrittenLinkedFiles();
}

void VKTHPRX2Parser::preParserStartElement(Platform::XMLEventParser &, const QString &name,
                                           const Attributes &attributes)
{
    // The iterator yields a member pointer, which is applied to m_counts to raise the one counter
    // of this element. Names without a counter are passed over.
    if (const auto count = m_countedNames.constFind(name); count != m_countedNames.cend())
        ++(m_counts.*(*count));
    // The counts go on past the first linked medium: the validation compares them with the
    // whole project.
    if (name == m_mediumName && !m_hasLinkedContents)
        checkMediumXMLElementForLinkedContents(attributes);
}

void VKTHPRX2Parser::startElement(Platform::XMLEventParser &parser, const QString &name,
                                  const Attributes &attributes)
{
    // Asked before routing, so that no operation changes the project after a cancel.
    if (cancelParseIfAsked())
        return;
    routeStartElement(this, name, attributes, s_startTable, m_startRoutes);
    // Has to follow the routing, because operations report failure through the stored result and
    // not to this method.
    abortParseOnFailure(parser);
}

void VKTHPRX2Parser::didEndElement(Platform::XMLEventParser &parser, const QString &name)
{
    // Takes the parser along, unlike the start route, because the check for a stored failure
    // belongs before an end's operation: a section must not be finalized after something in it has
    // failed.
    routeEndElement(this, parser, name, s_endTable, m_endRoutes);
}

void VKTHPRX2Parser::didEndDocument()
{
    // Runs after the end rows of all elements, so the finalizing steps have had their turn before
    // the project is compared with the counts of the pre-pass.
    validateProject();
}
