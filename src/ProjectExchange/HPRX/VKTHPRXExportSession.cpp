/*
 * Collects what a project export writes and gives each object the ID text by which the file refers
 * to it. gatherEntities() fills the lists in an order based on UUIDs and numbers, and
 * calculateCost() sums their sizes, so it needs the gathering done. The element writers then ask
 * for IDs, dates, memo types and query-term containers. Most IDs come from running counters on the
 * first request and are remembered, so the order of requests decides the numbers.
 * documentWritten() drops that memory and the writers' lists, so it belongs after the last request
 * for an ID.
 */
#include "ProjectExchange/HPRX/VKTHPRXExportSession.h"

#include "Common/NSDate+VKTAdditions.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "ModelKit/Model/Categories/VKTContentHandleLookup.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoMemoLink.h"
#include "ModelKit/Model/VKTMemoQuotationLink.h"
#include "ModelKit/Model/VKTMemoTagLink.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTQuotationQuotationLink.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/Model/VKTWordList.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/Predicate.h"
#include "Platform/ObjectStore/RelationshipPrefetch.h"
#include "ProjectExchange/HPRX/VKTHPRXDateFormatter.h"
#include "ProjectExchange/ProjectExchangeLogging.h"
#include "Query/VKTDocument+VKTQueries.h"

#include <QLocale>
#include <QtEndian>

#include <algorithm>
#include <limits>
#include <type_traits>

using namespace Qt::StringLiterals;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

// fromRfc4122() gives the null UUID for data that is not 16 bytes long; HPRXIDForElement() then
// remembers the object by its pointer instead.
QUuid hprxSessionUUID(const Platform::Object *object)
{
    return QUuid::fromRfc4122(object->valueForKey(u"uuidData"_s).toByteArray());
}

// Without a current monitor the answer is false, so an export run that way goes through to the
// end.
bool hprxSessionCancelled()
{
    return VKTProgressMonitor::hasCurrentProgressMonitor()
        && VKTProgressMonitor::currentProgressMonitor()->isCancelled();
}

// The sort key of an object: the 16 bytes of its UUID as QUuid::toRfc4122() gives them (zeros
// without a valid one) read as four big-endian words, which order as the bytes do and as the
// UUID's text does (hexadecimal digits in the same places), without making the text; then the
// object's place in the fetch, so that equal UUIDs keep the fetch's order. Twenty bytes an
// object: the keys of the largest table are the gathering's largest allocation.
struct HPRXSessionKey
{
    quint32 words[4] = {};
    quint32 position = 0;

    friend bool operator<(const HPRXSessionKey &a, const HPRXSessionKey &b)
    {
        for (int i = 0; i < 4; ++i)
            if (a.words[i] != b.words[i])
                return a.words[i] < b.words[i];
        // The position makes the order total: std::sort is not stable, yet equal UUIDs still come
        // out in one definite order.
        return a.position < b.position;
    }
};

HPRXSessionKey hprxSessionKey(const Platform::Object *object, quint32 position)
{
    HPRXSessionKey key;
    key.position = position;
    const QByteArray data = object->valueForKey(u"uuidData"_s).toByteArray();
    // Data of another length leaves the words at zero, so such objects sort to the front, in the
    // order of the fetch.
    if (data.size() == 16)
        for (int i = 0; i < 4; ++i)
            key.words[i] = qFromBigEndian<quint32>(data.constData() + 4 * i);
    return key;
}

// Every object of \a entityName in a stable order, by UUID; none once the export's Cancel is
// pressed (reading the keys of a large table takes a while, so it asks between blocks of them).
// The fetched list itself is filtered and, for plain objects, put in order in place: a table of
// links is held once, beside its keys.
template<class T>
QList<T *> hprxSessionFetch(Platform::ManagedObjectContext &context, const QString &entityName)
{
    QList<Platform::ManagedObject *> found = Store::findAll(context, entityName);
    qsizetype kept = 0;
    // The filter writes into the list it reads. This works because kept never gets ahead of i, so
    // an object is stored only in a slot that has already been read.
    for (qsizetype i = 0; i < found.size(); ++i) {
        // The first check comes at i = 4095, so a table of fewer than 4096 objects runs through
        // both loops without asking. The empty list returned on a cancel looks like an empty
        // table; the caller learns of the cancel from the next hprxSessionStep().
        if ((i + 1) % 4096 == 0 && hprxSessionCancelled())
            return {};
        Platform::ManagedObject *object = found.at(i);
        if (auto *typed = dynamic_cast<T *>(object); typed && !typed->isDeleted())
            found[kept++] = object;
    }
    found.resize(kept);
    std::vector<HPRXSessionKey> keys;
    keys.reserve(std::size_t(kept));
    for (qsizetype i = 0; i < kept; ++i) {
        if ((i + 1) % 4096 == 0 && hprxSessionCancelled())
            return {};
        keys.push_back(hprxSessionKey(found.at(i), quint32(i)));
    }
    std::sort(keys.begin(), keys.end());
    if constexpr (std::is_same_v<T, Platform::ManagedObject>) {
        // The objects moved along each cycle of the order: the one for place j comes from
        // keys[j].position.
        constexpr quint32 placed = std::numeric_limits<quint32>::max();
        // Example: the fetch gave A, B, C and the sorted positions are 2, 0, 1. From i = 0, A is
        // set aside, C moves to place 0, B to place 2, and the position 0 found at place 1 closes
        // the cycle, so A goes there: C, A, B. Places 1 and 2 are marked by then and are skipped.
        // An object already in its place is a cycle of length one.
        for (qsizetype i = 0; i < kept; ++i) {
            // The marker is the largest quint32, which could be a real position only in a table of
            // more than four billion objects.
            if (keys[std::size_t(i)].position == placed)
                continue;
            // Its slot is overwritten by the first move of the cycle, while the object itself is
            // needed only for the last one.
            Platform::ManagedObject *first = found.at(i);
            qsizetype j = i;
            for (;;) {
                const qsizetype from = keys[std::size_t(j)].position;
                // Marked before the move, because the position has been read into from and the
                // outer loop must not start this cycle again.
                keys[std::size_t(j)].position = placed;
                if (from == i) {
                    found[j] = first;
                    break;
                }
                found[j] = found.at(from);
                j = from;
            }
        }
        return found;
    } else {
        // A list of another pointer type cannot be reordered in place, so a second one is built.
        // The cast cannot give null here, since the filter above kept only objects that passed the
        // same cast.
        QList<T *> objects;
        objects.reserve(kept);
        for (const HPRXSessionKey &key : keys)
            objects.append(dynamic_cast<T *>(found.at(key.position)));
        return objects;
    }
}

// Reads \a keyPath of every object of \a objects at once, before the gathering asks them one
// after the other.
template<class T>
void hprxSessionPrefetch(Platform::ManagedObjectContext &context, const QList<T *> &objects,
                         const QString &keyPath)
{
    // The prefetch takes plain managed objects, and a list of T pointers does not convert to a
    // list of base pointers, hence the copy.
    QList<Platform::ManagedObject *> owners;
    owners.reserve(objects.size());
    for (T *object : objects)
        owners.append(object);
    Platform::RelationshipPrefetch::prefetch(context, owners, { keyPath });
}

// Names the next step; false once the export's Cancel has been pressed.
bool hprxSessionStep(const char *english)
{
    // With no monitor there is no name to show and nobody to cancel, so the gathering carries on.
    if (!VKTProgressMonitor::hasCurrentProgressMonitor())
        return true;
    VKTProgressMonitor::currentProgressMonitor()->setTaskName(
        VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english)));
    return !hprxSessionCancelled();
}

// An HPRX ID held in one word: its kind in the top byte, below it its number, or for a
// quotation its document's number in the upper and its own in the lower 28 bits; 0 when the
// numbers do not fit (the text is kept then).
enum class HPRXIDKind : quint8 {
    // Counting from 1 keeps every packed entry different from 0, even for a document with number
    // 0, and so leaves 0 free as the sign for numbers that do not fit.
    Document = 1,
    Quotation,
    Tag,
    Medium,
    QuotationQuotationRelation,
    TagTagRelation,
    Memo,
    User,
    ContentHandle,
    Network,
    DocumentGroup,
    MemoGroup,
    TagGroup,
    NetworkGroup,
    Color,
};

// 56 bits remain below the kind's byte. A quotation's two numbers share them as 28 and 28 bits, so
// the three constants have to change together.
constexpr int hprxSessionKindShift = 56;
constexpr quint64 hprxSessionNumberLimit = quint64(1) << hprxSessionKindShift;
constexpr int hprxSessionQuotationShift = 28;
constexpr quint64 hprxSessionQuotationLimit = quint64(1) << hprxSessionQuotationShift;

// Packs an ID, for hprxSessionIDText() to take apart again. For quotation 5 of document 3 the
// number becomes 3 * 268435456 + 5 = 805306373, with the kind 2 above it. A document or quotation
// number of 268435456 or more would run into its neighbour's bits, so the result is 0. Kinds other
// than quotations ignore second.
quint64 hprxSessionEntry(HPRXIDKind kind, quint64 number, quint64 second)
{
    if (kind == HPRXIDKind::Quotation) {
        if (number >= hprxSessionQuotationLimit || second >= hprxSessionQuotationLimit)
            return 0;
        number = (number << hprxSessionQuotationShift) | second;
    }
    return number < hprxSessionNumberLimit ? (quint64(kind) << hprxSessionKindShift) | number : 0;
}

// The kind's prefix keeps IDs of different kinds apart even when their numbers are equal, as in
// t_1 and me_1. Only quotations use second: document 3 and quotation 5 give q_3_5.
QString hprxSessionIDText(HPRXIDKind kind, quint64 number, quint64 second)
{
    switch (kind) {
    case HPRXIDKind::Document:
        return u"doc_%1"_s.arg(number);
    case HPRXIDKind::Quotation:
        return u"q_%1_%2"_s.arg(number).arg(second);
    case HPRXIDKind::Tag:
        return u"t_%1"_s.arg(number);
    case HPRXIDKind::Medium:
        return u"med_%1"_s.arg(number);
    case HPRXIDKind::QuotationQuotationRelation:
        return u"qqr_%1"_s.arg(number);
    case HPRXIDKind::TagTagRelation:
        return u"ttr_%1"_s.arg(number);
    case HPRXIDKind::Memo:
        return u"me_%1"_s.arg(number);
    case HPRXIDKind::User:
        return u"usr_%1"_s.arg(number);
    case HPRXIDKind::ContentHandle:
        return u"cnt_%1"_s.arg(number);
    case HPRXIDKind::Network:
        return u"nw_%1"_s.arg(number);
    case HPRXIDKind::DocumentGroup:
        return u"dg_%1"_s.arg(number);
    case HPRXIDKind::MemoGroup:
        return u"mg_%1"_s.arg(number);
    case HPRXIDKind::TagGroup:
        return u"tg_%1"_s.arg(number);
    case HPRXIDKind::NetworkGroup:
        return u"ng_%1"_s.arg(number);
    case HPRXIDKind::Color:
        return u"col_%1"_s.arg(number);
    }
    return {};
}

// The reverse of hprxSessionEntry(). The entry must not be 0, as that value has no kind and would
// give an empty text. The number 805306373 of a quotation splits into 3 and 5 again.
QString hprxSessionIDText(quint64 entry)
{
    const auto kind = HPRXIDKind(entry >> hprxSessionKindShift);
    const quint64 number = entry & (hprxSessionNumberLimit - 1);
    if (kind == HPRXIDKind::Quotation)
        return hprxSessionIDText(kind, number >> hprxSessionQuotationShift,
                                 number & (hprxSessionQuotationLimit - 1));
    return hprxSessionIDText(kind, number, 0);
}

} // namespace

VKTHPRXExportSession::VKTHPRXExportSession(VKTProject *project, const VKTHPRXDefinition *definition)
    : m_project(project)
    , m_definition(definition)
{
    // The definition is dereferenced later without a check, for instance when stringFromDate()
    // makes its formatter.
    TAVREL_ASSERT(definition != nullptr, u"HPRXDefinition needed"_s);
}

// Defined here, where VKTHPRXDateFormatter is a complete type, as the owning pointer to the
// formatter needs to be able to delete it.
VKTHPRXExportSession::~VKTHPRXExportSession() = default;

// Callers pass the same set for media, memos and comments, so a handle shared by several owners is
// listed once and its sub-contents are counted once.
void VKTHPRXExportSession::addContentHandle(VKTContentHandle *handle,
                                            QSet<VKTContentHandle *> &seen)
{
    // A memo or comment without its handle (a damaged project) adds nothing.
    if (!handle || seen.contains(handle))
        return;
    seen.insert(handle);
    m_contentHandles.append(handle);
    m_numberOfSubContents += quint64(handle->subContents().size());
}

// Call it once per session and before anything that reads the lists: several lists are appended to
// and the counts added up without a reset, so a second run would add to the first. A cancel ends
// it early and leaves the lists partly filled, and since nothing is returned, the caller has to
// ask the monitor. The project must have a managed object context, which is used unchecked.
void VKTHPRXExportSession::gatherEntities()
{
    Platform::ManagedObjectContext &context = *m_project->managedObjectContext();
    if (!hprxSessionStep("Gathering project information"))
        return;

    if (!hprxSessionStep("Gathering project information: Users"))
        return;
    m_users = hprxSessionFetch<VKTUser>(context, VKTUser::entityName());
    if (!hprxSessionStep("Gathering project information: Colors"))
        return;
    m_colors = hprxSessionFetch<VKTColor>(context, VKTColor::entityName());
    if (!hprxSessionStep("Gathering project information: Memos"))
        return;
    m_memos = hprxSessionFetch<VKTMemo>(context, VKTMemo::entityName());
    QStringList typeTexts;
    for (VKTMemo *memo : std::as_const(m_memos))
        if (!typeTexts.contains(memo->type()))
            typeTexts.append(memo->type());
    // Registering the sorted texts now ties the memo types' numbers to the texts instead of to the
    // memos' order. With the types Theory and Idea, Idea becomes mt_1 and Theory mt_2, whichever
    // memo comes first.
    typeTexts.sort();
    for (const QString &text : std::as_const(typeTexts))
        memoTypeForTypeString(text);

    if (!hprxSessionStep("Gathering project information: Documents"))
        return;
    m_documents = hprxSessionFetch<VKTDocument>(context, VKTDocument::entityName());
    // The stable sort matters for documents with equal numbers: they stay in the UUID order that
    // the fetch gave them.
    std::stable_sort(m_documents.begin(), m_documents.end(),
                     [](const VKTDocument *a, const VKTDocument *b) {
                         return a->numberValue() < b->numberValue();
                     });
    // Shown as it is, without a string-table lookup.
    if (VKTProgressMonitor::hasCurrentProgressMonitor())
        VKTProgressMonitor::currentProgressMonitor()->setTaskName(
            u"Gathering project information: Layers"_s);
    // No cancel is asked for at this point. If the fetch of the documents was cancelled, the list
    // is empty, the loop below does nothing and the next step returns.
    hprxSessionPrefetch(context, m_documents, u"layers"_s);
    for (VKTDocument *document : std::as_const(m_documents)) {
        QList<VKTLayer *> layers = document->layers();
        // Sorted within one document only, so m_layers follows the documents first and the layers'
        // UUIDs second.
        std::sort(layers.begin(), layers.end(), [](const VKTLayer *a, const VKTLayer *b) {
            return a->UUID().toString() < b->UUID().toString();
        });
        for (VKTLayer *layer : std::as_const(layers))
            if (!m_layers.contains(layer))
                m_layers.append(layer);
    }

    if (!hprxSessionStep("Gathering project information: Contents"))
        return;
    m_media = hprxSessionFetch<VKTMedium>(context, VKTMedium::entityName());
    const QList<VKTComment *> comments
        = hprxSessionFetch<VKTComment>(context, VKTComment::entityName());
    hprxSessionPrefetch(context, m_media, u"documents"_s);
    // The handles are resolved for media, memos and comments in bulk, before the loops below ask
    // each owner for its own.
    VKTContentHandleLookup::resolveContentHandles(context, m_media);
    VKTContentHandleLookup::resolveContentHandles(context, m_memos);
    VKTContentHandleLookup::resolveContentHandles(context, comments);
    QSet<VKTContentHandle *> seen;
    for (VKTMedium *medium : std::as_const(m_media)) {
        // Only the handle is passed over: the medium stays in m_media and is still exported and
        // counted. Its content gets into the list only if a memo or comment uses the same handle.
        if (medium->documents().isEmpty())
            continue;
        VKTContentHandle *handle = medium->contentHandle();
        if (!handle)
            continue;
        VKTContent *main = handle->mainContent();
        if (main && main->isLinked())
            m_hasLinkedContent = true;
        if (main && main->type() == u"com.adobe.pdf"_s) {
            // One lookup table is taken per medium. Sorting by UUID before the search makes the
            // loop pick the same one each time if several metadata carry that name.
            QList<VKTMediumMetadatum *> metadata = medium->metadata();
            std::sort(metadata.begin(), metadata.end(),
                      [](const VKTMediumMetadatum *a, const VKTMediumMetadatum *b) {
                          return hprxSessionUUID(a).toString() < hprxSessionUUID(b).toString();
                      });
            for (VKTMediumMetadatum *metadatum : std::as_const(metadata)) {
                if (metadatum->name() == VKTMediumMetadatumNamePDFLookupTable) {
                    // The list serves the count in calculateCost(); the second call files the same
                    // object under the handle's UUID, for
                    // metadataAttachmentsForContentHandleUUID().
                    m_attachments.append(metadatum);
                    addMetadataAttachment(metadatum, handle->UUID());
                    break;
                }
            }
        }
        addContentHandle(handle, seen);
    }
    for (VKTMemo *memo : std::as_const(m_memos))
        addContentHandle(memo->contentHandle(), seen);
    for (VKTComment *comment : comments)
        addContentHandle(comment->contentHandle(), seen);
    // The list was filled owner by owner, media, then memos, then comments. Sorting it as a whole
    // makes the order independent of who uses a handle.
    std::sort(m_contentHandles.begin(), m_contentHandles.end(),
              [](const VKTContentHandle *a, const VKTContentHandle *b) {
                  return a->UUID().toString() < b->UUID().toString();
              });

    if (!hprxSessionStep("Gathering project information: Quotations"))
        return;
    {
        // Every document's term first, then one validation of them all: validResultIDs() runs a
        // pass of its context whenever it is asked, which was one pass per document.
        QList<std::pair<VKTDocument *, VKTComputationQueryTermPointer>> terms;
        terms.reserve(m_documents.size());
        for (VKTDocument *document : std::as_const(m_documents))
            terms.append(
                { document, VKTDocumentQueries::allQuotationsComputationQueryTerm(document) });
        bool validated = false;
        for (const auto &[document, term] : std::as_const(terms)) {
            // The first one asked validates every term (and what changed before); the others
            // are valid then, or are asked again.
            quint64 count = 0;
            if (term && validated && term->isValid()) {
                count = quint64(term->resultIDs().size());
            } else if (term) {
                count = quint64(term->validResultIDs().size());
                validated = true;
            }
            // A document without a term is entered too, with a count of 0.
            m_quotationCounts.insert(document, count);
            m_numberOfQuotations += count;
        }
    }
    if (!hprxSessionStep("Gathering project information: SynchroLists"))
        return;
    m_synchroLists = hprxSessionFetch<VKTSynchroList>(context, VKTSynchroList::entityName());
    if (!hprxSessionStep("Gathering project information: Codes"))
        return;
    m_tags = hprxSessionFetch<VKTTag>(context, VKTTag::entityName());
    if (!hprxSessionStep("Gathering project information: Networks"))
        return;
    m_networks = hprxSessionFetch<VKTNetwork>(context, VKTNetwork::entityName());
    // Fetched once for all four kinds of group; groupsOf() below picks from this list and keeps
    // its UUID order.
    const QList<VKTEntityGroup *> groups
        = hprxSessionFetch<VKTEntityGroup>(context, VKTEntityGroup::entityName());
    const auto groupsOf = [&groups](quint64 type) {
        QList<VKTEntityGroup *> found;
        for (VKTEntityGroup *group : groups)
            if (group->itemEntityTypeValue() == type)
                found.append(group);
        return found;
    };
    if (!hprxSessionStep("Gathering project information: Code Groups"))
        return;
    // The type numbers passed to groupsOf() must agree with the cases in HPRXIDForElement(): 3 for
    // documents, 7 for memos, 8 for codes and 12 for networks. A group of any other type lands in
    // no list and has no ID.
    m_tagGroups = groupsOf(8);
    if (!hprxSessionStep("Gathering project information: Memo Groups"))
        return;
    m_memoGroups = groupsOf(7);
    if (!hprxSessionStep("Gathering project information: Document Groups"))
        return;
    m_docGroups = groupsOf(3);
    if (!hprxSessionStep("Gathering project information: Network Groups"))
        return;
    m_netGroups = groupsOf(12);
    // The fetch comes before the step is named; if it is cancelled, the next line returns before
    // the empty list is used.
    const QList<VKTRelation *> relations
        = hprxSessionFetch<VKTRelation>(context, VKTRelation::entityName());
    if (!hprxSessionStep("Gathering project information: Relations"))
        return;
    // Type 1 joins two codes and type 2, picked out below, two quotations. A relation of another
    // type is in neither list, and HPRXIDForElement() gives it an empty ID.
    for (VKTRelation *relation : relations)
        if (relation->relationTypeValue() == 1)
            m_tagTagRelations.append(relation);
    if (!hprxSessionStep("Gathering project information: Relations"))
        return;
    for (VKTRelation *relation : relations)
        if (relation->relationTypeValue() == 2)
            m_quotationQuotationRelations.append(relation);
    if (!hprxSessionStep("Gathering project information: Code-Code Links"))
        return;
    // The links are fetched as plain managed objects so that hprxSessionFetch() sorts them in
    // place and does not build a second list. The same goes for the five link tables below.
    m_tagTagLinks = hprxSessionFetch<Platform::ManagedObject>(context, VKTTagTagLink::entityName());
    if (!hprxSessionStep("Gathering project information: Quotation-Quotation Links"))
        return;
    m_quotationQuotationLinks = hprxSessionFetch<Platform::ManagedObject>(
        context, VKTQuotationQuotationLink::entityName());
    if (!hprxSessionStep("Gathering project information: Code-Quotation Links"))
        return;
    m_tagQuotationLinks
        = hprxSessionFetch<Platform::ManagedObject>(context, VKTTagQuotationLink::entityName());
    if (!hprxSessionStep("Gathering project information: Memo-Quotation Links"))
        return;
    m_memoQuotationLinks
        = hprxSessionFetch<Platform::ManagedObject>(context, VKTMemoQuotationLink::entityName());
    if (!hprxSessionStep("Gathering project information: Memo-Code Links"))
        return;
    m_memoTagLinks
        = hprxSessionFetch<Platform::ManagedObject>(context, VKTMemoTagLink::entityName());
    if (!hprxSessionStep("Gathering project information: Memo-Memo Links"))
        return;
    m_memoMemoLinks
        = hprxSessionFetch<Platform::ManagedObject>(context, VKTMemoMemoLink::entityName());
    if (!hprxSessionStep("Gathering project information: Stop and Go Lists"))
        return;
    m_wordLists = hprxSessionFetch<VKTWordList>(context, VKTWordList::entityName());

    // The set repeats the list for quick membership tests. It is filled last, so after an early
    // return it is empty even if the list is not. A handle without main content belongs in the set
    // but cannot set the HTML flag.
    for (VKTContentHandle *handle : std::as_const(m_contentHandles)) {
        m_contentHandleSet.insert(handle);
        const VKTContent *main = handle->mainContent();
        if (main && main->type() == u"public.html"_s)
            m_hasQHTML1Content = true;
    }
}

// Lets an element report a problem from a method that has no error result of its own, as
// VKTHPRXQuotationElement does for a position it cannot write. Later reasons are ignored, so the
// error describes the first problem met.
void VKTHPRXExportSession::recordElementFailure(const QString &reason)
{
    if (m_elementFailure.isNull())
        m_elementFailure
            = Platform::Error(VKTErrorDomain, 0, { { Platform::LocalizedDescriptionKey, reason } });
}

// Besides computing the sum, this shows the project's name as the current task, so calling it has
// a visible effect although it is const.
quint64 VKTHPRXExportSession::calculateCost() const
{
    if (VKTProgressMonitor::hasCurrentProgressMonitor())
        VKTProgressMonitor::currentProgressMonitor()->setTaskName(
            VKTLocalization::VKTLocalizedString("Exporting Project %@", u"Exporting Project %@"_s)
                .replace(u"%@"_s, m_project->name()));
    // The texts are used for the debug log alone. A list counts towards the cost only if it has a
    // row here, so a newly exported kind of object needs one.
    const std::pair<const char *, quint64> terms[] = {
        { "users", quint64(m_users.size()) },
        { "colors", quint64(m_colors.size()) },
        { "content handles (element and file)", 2 * quint64(m_contentHandles.size()) },
        { "media", quint64(m_media.size()) },
        { "sub-contents", m_numberOfSubContents },
        { "lookup-table attachments", quint64(m_attachments.size()) },
        { "documents", quint64(m_documents.size()) },
        { "quotations", m_numberOfQuotations },
        { "synchro lists", quint64(m_synchroLists.size()) },
        { "codes", quint64(m_tags.size()) },
        { "memos", quint64(m_memos.size()) },
        { "memo types", quint64(m_memoTypes.size()) },
        { "networks", quint64(m_networks.size()) },
        { "groups",
          quint64(m_tagGroups.size() + m_memoGroups.size() + m_docGroups.size()
                  + m_netGroups.size()) },
        { "relations", quint64(m_tagTagRelations.size() + m_quotationQuotationRelations.size()) },
        { "links",
          quint64(m_tagTagLinks.size() + m_quotationQuotationLinks.size()
                  + m_tagQuotationLinks.size() + m_memoQuotationLinks.size() + m_memoTagLinks.size()
                  + m_memoMemoLinks.size()) },
        { "word lists", quint64(m_wordLists.size()) },
    };
    quint64 items = 0;
    for (const auto &[name, count] : terms) {
        TAVREL_LOG(lcProjectExchange, Debug).noquote() << name << count;
        items += count;
    }
    // Each item weighs 100 and a fixed 200 is added: 3 users and 2 content handles make 3 + 2 * 2
    // = 7 items and a cost of 900. An empty project thus still has a cost above zero.
    return items * 100 + 200;
}

// Looks the object up first and numbers it only if it is unknown: the first code asked for becomes
// t_1, the next t_2, and asking for the first again gives t_1. The result is empty for null, for a
// type without an ID, for a relation or group of an unknown type and for a quotation without a
// document.
QString VKTHPRXExportSession::HPRXIDForElement(const Platform::Object *object)
{
    if (!object)
        return {};
    // Only a managed object is asked for UUID data. Any other object is treated like one with a
    // null UUID and remembered by its pointer.
    const bool hasUUID = dynamic_cast<const Platform::ManagedObject *>(object) != nullptr;
    const QUuid uuid = hasUUID ? hprxSessionUUID(object) : QUuid();
    if (!uuid.isNull()) {
        // A UUID is in one of two maps: as a packed number in the first, or as text in the second
        // if its numbers were too large to pack.
        if (const auto found = m_entries.constFind(uuid); found != m_entries.constEnd())
            return hprxSessionIDText(found.value());
        if (const auto found = m_entryTexts.constFind(uuid); found != m_entryTexts.constEnd())
            return found.value();
    } else if (const auto found = m_entriesWithoutUUID.constFind(object);
               found != m_entriesWithoutUUID.constEnd()) {
        return found.value();
    }
    HPRXIDKind kind = HPRXIDKind::Document;
    quint64 number = 0, second = 0;
    // The counter goes up before it is read, so counted IDs start at 1. Each kind has its own
    // counter.
    const auto counted = [&kind, &number](HPRXIDKind counterKind, quint64 &counter) {
        kind = counterKind;
        number = ++counter;
    };
    // Documents are not counted: the ID carries the document's own number, so it does not depend
    // on the order of requests.
    if (const auto *document = dynamic_cast<const VKTDocument *>(object)) {
        kind = HPRXIDKind::Document;
        number = document->numberValue();
    } else if (const auto *quotation = dynamic_cast<const VKTQuotation *>(object)) {
        const VKTLayer *layer = quotation->layer();
        const VKTDocument *document = layer ? layer->document() : nullptr;
        // Nothing is remembered in this case, so a later request examines the quotation afresh.
        if (!document)
            return {};
        kind = HPRXIDKind::Quotation;
        number = document->numberValue();
        second = quotation->numberValue();
    } else if (dynamic_cast<const VKTTag *>(object)) {
        counted(HPRXIDKind::Tag, m_numTags);
    } else if (dynamic_cast<const VKTMedium *>(object)) {
        counted(HPRXIDKind::Medium, m_numMedia);
    } else if (const auto *relation = dynamic_cast<const VKTRelation *>(object)) {
        // The type is checked before a counter moves, so an unknown relation uses up no number.
        if (relation->relationTypeValue() == 2)
            counted(HPRXIDKind::QuotationQuotationRelation, m_numQuotationQuotationRelations);
        else if (relation->relationTypeValue() == 1)
            counted(HPRXIDKind::TagTagRelation, m_numTagTagRelations);
        else
            return {};
    } else if (dynamic_cast<const VKTMemo *>(object)) {
        counted(HPRXIDKind::Memo, m_numMemos);
    } else if (dynamic_cast<const VKTUser *>(object)) {
        counted(HPRXIDKind::User, m_numUsers);
    } else if (dynamic_cast<const VKTContentHandle *>(object)) {
        counted(HPRXIDKind::ContentHandle, m_numDataSources);
    } else if (dynamic_cast<const VKTNetwork *>(object)) {
        counted(HPRXIDKind::Network, m_numNetworks);
    } else if (const auto *group = dynamic_cast<const VKTEntityGroup *>(object)) {
        // These are the numbers by which gatherEntities() sorts the groups into its four lists.
        switch (group->itemEntityTypeValue()) {
        case 3:
            counted(HPRXIDKind::DocumentGroup, m_numDocGroups);
            break;
        case 7:
            counted(HPRXIDKind::MemoGroup, m_numMemoGroups);
            break;
        case 8:
            counted(HPRXIDKind::TagGroup, m_numTagGroups);
            break;
        case 12:
            counted(HPRXIDKind::NetworkGroup, m_numNetworkGroups);
            break;
        default:
            return {};
        }
    } else if (dynamic_cast<const VKTColor *>(object)) {
        counted(HPRXIDKind::Color, m_numColors);
    } else {
        return {};
    }
    const QString id = hprxSessionIDText(kind, number, second);
    // An object whose UUID data is damaged keeps its one ID too: a second request would
    // otherwise count it again, and its references would name an element the file lacks.
    if (uuid.isNull())
        m_entriesWithoutUUID.insert(object, id);
    else if (const quint64 entry = hprxSessionEntry(kind, number, second); entry != 0)
        m_entries.insert(uuid, entry);
    else
        m_entryTexts.insert(uuid, id);
    return id;
}

// The counters are not reset. With five codes numbered, asking again for the one that was t_1
// would now give t_6, which matches nothing in the written document, so no counted ID may be
// requested after this. Memo types and query-term containers keep their entries.
void VKTHPRXExportSession::documentWritten()
{
    // What only the writers use; the packing reads the contents, their attachments, the
    // documents and the memos.
    m_entries = {};
    m_entryTexts = {};
    m_entriesWithoutUUID = {};
    m_users = {};
    m_colors = {};
    m_layers = {};
    m_synchroLists = {};
    m_tags = {};
    m_networks = {};
    m_tagGroups = m_memoGroups = m_docGroups = m_netGroups = {};
    m_tagTagRelations = m_quotationQuotationRelations = {};
    m_tagTagLinks = m_quotationQuotationLinks = m_tagQuotationLinks = m_memoQuotationLinks
        = m_memoTagLinks = m_memoMemoLinks = {};
    m_wordLists = {};
    m_quotationCounts = {};
}

// Works by the type's text and not by the object passed in, so another object with the same text
// gets the same ID. A text not yet known is registered on the way and takes the next number. The
// argument must not be null.
QString VKTHPRXExportSession::HPRXIDForMemoType(const VKTMemoTypeForHPRXExport *memoType)
{
    const VKTMemoTypeForHPRXExport *registered = memoTypeForTypeString(memoType->typeString());
    for (std::size_t i = 0; i < m_memoTypes.size(); ++i)
        if (m_memoTypes[i].get() == registered)
            return u"mt_%1"_s.arg(i + 1);
    return {};
}

// The ID is the container's place in the order of registration, plus one: the first term asked
// about is qt_1. The container passed in serves only to name its term, and it must not be null.
QString VKTHPRXExportSession::HPRXIDForQueryTermContainer(
    const VKTQueryTermContainerForHPRXExport *container)
{
    const VKTQueryTermContainerForHPRXExport *registered
        = queryTermContainerForTerm(container->queryTerm());
    for (std::size_t i = 0; i < m_queryTermContainers.size(); ++i)
        if (m_queryTermContainers[i].get() == registered)
            return u"qt_%1"_s.arg(i + 1);
    return {};
}

QString VKTHPRXExportSession::stringFromDate(const QDateTime &date) const
{
    // Made on the first request and then reused for all further dates.
    if (!m_dateFormatter)
        m_dateFormatter = std::make_unique<VKTHPRXDateFormatter>(*m_definition);
    // An invalid date is replaced by the nil date, so the formatter is handed a usable value even
    // for an object without a date.
    return m_dateFormatter->stringFromDate(date.isValid() ? date : VKTAdditions::vkt_nilDate());
}

// Finds or registers the type of a text. The session owns the entries through separate pointers,
// so a returned pointer stays valid as more types are added. Entries are never reordered or
// removed here, because an ID is derived from the place in the list.
const VKTMemoTypeForHPRXExport *VKTHPRXExportSession::memoTypeForTypeString(const QString &text)
{
    for (const auto &memoType : m_memoTypes)
        if (memoType->typeString() == text)
            return memoType.get();
    m_memoTypes.push_back(std::make_unique<VKTMemoTypeForHPRXExport>(text));
    return m_memoTypes.back().get();
}

// The order is that of registration, so the entry at index 0 is the one with the ID mt_1. The
// session keeps ownership of the objects.
QList<const VKTMemoTypeForHPRXExport *> VKTHPRXExportSession::memoTypes() const
{
    QList<const VKTMemoTypeForHPRXExport *> list;
    for (const auto &memoType : m_memoTypes)
        list.append(memoType.get());
    return list;
}

// Terms are compared by pointer, not by content: two codes that share one term object share a
// container, while two equal but separate terms get two. A lookup can therefore add to the list,
// just as with the memo types.
const VKTQueryTermContainerForHPRXExport *
VKTHPRXExportSession::queryTermContainerForTerm(VKTQueryTerm *term)
{
    for (const auto &container : m_queryTermContainers)
        if (container->queryTerm() == term)
            return container.get();
    m_queryTermContainers.push_back(std::make_unique<VKTQueryTermContainerForHPRXExport>(term));
    return m_queryTermContainers.back().get();
}

// A snapshot of the containers registered so far. One added by a later request for a code's
// attributes is missing from it, so ask for it once the codes have been asked.
QList<const VKTQueryTermContainerForHPRXExport *> VKTHPRXExportSession::queryTermContainers() const
{
    QList<const VKTQueryTermContainerForHPRXExport *> list;
    for (const auto &container : m_queryTermContainers)
        list.append(container.get());
    return list;
}

void VKTHPRXExportSession::addMetadataAttachment(VKTMediumMetadatum *metadatum,
                                                 const QUuid &contentHandleUUID)
{
    // value() returns a copy, or an empty list for a handle not seen before, so the changed list
    // has to be put back with insert(). Adding the same metadatum twice leaves one entry.
    QList<VKTMediumMetadatum *> set = m_attachmentsByHandle.value(contentHandleUUID);
    if (!set.contains(metadatum))
        set.append(metadatum);
    m_attachmentsByHandle.insert(contentHandleUUID, set);
}

QList<VKTMediumMetadatum *>
VKTHPRXExportSession::metadataAttachmentsForContentHandleUUID(const QUuid &uuid) const
{
    // A handle without attachments gives an empty list.
    return m_attachmentsByHandle.value(uuid);
}

QString VKTMemoTypeForHPRXExport::elementNameForExportSession(VKTHPRXExportSession &session) const
{
    return session.HPRXDefinition().kMemoType();
}

VKTHPRXAttributes
VKTMemoTypeForHPRXExport::attributesForExportSession(VKTHPRXExportSession &session) const
{
    // Escaped only on output; the session compares the raw text when it looks up a type.
    return { { session.HPRXDefinition().attName(),
               VKTAdditions::vkt_stringByRemovingControlCharactersAndAddingXMLEscapes(
                   m_typeString) } };
}

QString VKTMemoTypeForHPRXExport::HPRXIDForExportSession(VKTHPRXExportSession &session) const
{
    // The session searches by this object's text, so the object need not be the one it registered.
    return session.HPRXIDForMemoType(this);
}
