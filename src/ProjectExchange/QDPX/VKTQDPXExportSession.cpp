/*
 * Collects what one export holds and answers the writers' questions about names, paths and texts
 * while the project file is written. Control runs from generateXML(): gather once, size the
 * progress task by the gathered documents, then hand the session to VKTQDPXXMLGenerator. Gathering
 * first decides which documents stay, and the layers, media, smart code results and quotation
 * links that follow depend on that decision. File names sit in hashes keyed by the text
 * GUIDString() makes, with a second lookup for PDF plain text and rich text. Notes of losses pile
 * up in the summary in the order they arise.
 */
#include "ProjectExchange/QDPX/VKTQDPXExportSession.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/VKTProgressMonitor.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoMemoLink.h"
#include "ModelKit/Model/VKTMemoQuotationLink.h"
#include "ModelKit/Model/VKTMemoTagLink.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTQuotationQuotationLink.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/Model/VKTWordList.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Positions/VKTPDFLookupTable.h"
#include "Presentation/VKTDocument+VKTContent.h"
#include "Presentation/VKTDocument+VKTLookupTables.h"
#include "Presentation/VKTDocument+VKTView.h"
#include "ProjectExchange/ProjectExchangeLogging.h"
#include "ProjectExchange/QDPX/VKTQDPXDefinition.h"
#include "ProjectExchange/QDPX/VKTQDPXXMLGenerator.h"
#include "Query/VKTTag+VKTQueries.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

QString qdpxSessionString(const char *english)
{
    return QCoreApplication::translate("VKTQDPXExportSession", english);
}

// Reads the stored bytes directly. QUuid::fromRfc4122() needs exactly 16 of them; a missing or
// shorter value gives the null UUID, not an error.
QUuid qdpxSessionUUID(const Platform::ManagedObject *object)
{
    return QUuid::fromRfc4122(object->valueForKey(u"uuidData"_s).toByteArray());
}

// Fetches the live objects of one entity. The cast drops objects of another class, and deleted
// ones that the context still returns are skipped, so callers need no check of their own.
template<class T>
QList<T *> qdpxSessionFetch(Platform::ManagedObjectContext &context, const QString &entityName)
{
    QList<T *> objects;
    for (Platform::ManagedObject *object : Store::findAll(context, entityName))
        if (auto *typed = dynamic_cast<T *>(object); typed && !typed->isDeleted())
            objects.append(typed);
    // A stable order: by UUID.
    std::sort(objects.begin(), objects.end(), [](const T *a, const T *b) {
        return qdpxSessionUUID(a).toString() < qdpxSessionUUID(b).toString();
    });
    return objects;
}

void qdpxSessionTaskName(const QString &name)
{
    // Without a current monitor the text is dropped, so gathering also works outside a progress
    // display.
    if (VKTProgressMonitor::hasCurrentProgressMonitor())
        VKTProgressMonitor::currentProgressMonitor()->setTaskName(name);
}

void qdpxSessionStep(const char *english)
{
    qdpxSessionTaskName(qdpxSessionString(english));
}

// The document of a quotation, or null.
const VKTDocument *qdpxSessionDocumentOf(const Platform::ManagedObject *object)
{
    // The cast gives null for a null object and for one of another class, such as a code or memo
    // at the end of a link. Those therefore have no document and never count as left out.
    const auto *quotation = dynamic_cast<const VKTQuotation *>(object);
    const VKTLayer *layer = quotation ? quotation->layer() : nullptr;
    return layer ? layer->document() : nullptr;
}

} // namespace

VKTQDPXExportSession::VKTQDPXExportSession(VKTProject *project, const VKTQDPXDefinition *definition,
                                           VKTActionContext *actionContext)
    : m_project(project)
    , m_definition(definition)
    , m_actionContext(actionContext)
{
    TAVREL_PARAMETER_ASSERT(definition != nullptr);
    VKTProjectProxy *record = project ? project->projectProxy() : nullptr;
    // Made on construction, so this note stands first in the summary, before those of gathering.
    if (record && record->hasPassword())
        addNote(2, u"Password Protection"_s,
                qdpxSessionString("The exchange file will not be password protected! The "
                                  "exchange file does not support password protection."));
}

VKTQDPXExportSession::~VKTQDPXExportSession() = default;

QString VKTQDPXExportSession::GUIDString(const QUuid &uuid)
{
    // QUuid writes lower case, hence toUpper(). This text is also the key of the name hashes, so a
    // key spelled any other way finds nothing.
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

QString VKTQDPXExportSession::GUIDString(const VKTEntity *entity)
{
    return entity ? GUIDString(qdpxSessionUUID(entity)) : QString();
}

QString VKTQDPXExportSession::freshGUID()
{
    return GUIDString(QUuid::createUuid());
}

void VKTQDPXExportSession::addNote(int status, const QString &title, const QString &description)
{
    // Notes are only appended, neither merged nor sorted; a caller that wants one note per kind
    // has to count first, as countCommentsWithoutPlace() does.
    VKTConversionResult note;
    note.status = status;
    note.title = title;
    note.userFacingDescription = description;
    m_exportSummary.append(note);
}

void VKTQDPXExportSession::addSplitPart(const VKTQuotation &quotation, const QString &GUID)
{
    // Parts are kept in call order, so the caller must add them page by page for splitPartsOf() to
    // return them in page order.
    m_splitParts[GUIDString(&quotation)].append(GUID);
}

void VKTQDPXExportSession::countCommentsWithoutPlace(const QString &kind, qsizetype count)
{
    // A zero count creates no entry, so no note about 0 comments can appear.
    if (count <= 0)
        return;
    // A list searched linearly keeps the kinds in the order of their first count. Counting users
    // 2, codings 1, users 3 leaves users 5, codings 1.
    for (auto &entry : m_commentsWithoutPlace) {
        if (entry.first == kind) {
            entry.second += count;
            return;
        }
    }
    m_commentsWithoutPlace.append({ kind, count });
}

void VKTQDPXExportSession::noteCommentsWithoutPlace()
{
    for (const auto &[kind, count] : std::as_const(m_commentsWithoutPlace))
        addNote(2, qdpxSessionString("Comments"),
                qdpxSessionString("%1 comment(s) of %2 were not exported. The exchange format "
                                  "has no place for them.")
                    .arg(count)
                    .arg(kind));
    // Emptied so that a second call does not report the same comments again.
    m_commentsWithoutPlace.clear();
}

bool VKTQDPXExportSession::isLeftOut(const VKTDocument *document) const
{
    // Filled by gatherEntities(); before that, and for null, the answer is false.
    return document && m_leftOutDocuments.contains(document);
}

bool VKTQDPXExportSession::isLinkedToLeftOutDocument(const Platform::ManagedObject *link) const
{
    if (!link)
        return false;
    // One left-out end is enough to drop the link, since its target would be missing from the
    // file.
    return isLeftOut(qdpxSessionDocumentOf(link->toOne(u"source"_s)))
        || isLeftOut(qdpxSessionDocumentOf(link->toOne(u"target"_s)));
}

QList<VKTTag *> VKTQDPXExportSession::smartTagsForQuotation(const VKTQuotation &quotation) const
{
    return m_smartTagsForQuotation.value(qdpxSessionUUID(&quotation));
}

QString VKTQDPXExportSession::plaintextUUIDForPDFDocument(const VKTDocument &document) const
{
    // Empty for a document that is not a PDF or has no exported medium, because only
    // addDictionaryEntriesForMedium() fills this hash.
    return m_plaintextUUIDByPDFDocumentUUID.value(GUIDString(&document));
}

QString VKTQDPXExportSession::richTextUUIDForTextDocument(const VKTDocument &document) const
{
    return m_richTextUUIDByTextSourceUUID.value(GUIDString(&document));
}

void VKTQDPXExportSession::gatherEntities()
{
    // generateXML() reads this flag to avoid gathering twice. Documents, layers, media and notes
    // are appended to, not replaced, so this method must run once per session.
    m_gathered = true;
    Platform::ManagedObjectContext &context = *m_project->managedObjectContext();
    qdpxSessionStep("Gathering project information");
    qdpxSessionStep("Gathering project information: Users");
    m_users = qdpxSessionFetch<VKTUser>(context, VKTUser::entityName());
    qdpxSessionStep("Gathering project information: Colors");
    m_colors = qdpxSessionFetch<VKTColor>(context, VKTColor::entityName());
    qdpxSessionStep("Gathering project information: Memos");
    m_memos = qdpxSessionFetch<VKTMemo>(context, VKTMemo::entityName());
    qdpxSessionStep("Gathering project information: SynchroLists");
    m_synchroLists = qdpxSessionFetch<VKTSynchroList>(context, VKTSynchroList::entityName());

    qdpxSessionStep("Gathering project information: Documents");
    QList<VKTDocument *> fetched
        = qdpxSessionFetch<VKTDocument>(context, VKTDocument::entityName());
    // The fetch is already in UUID order and the stable sort keeps it for equal numbers: with
    // numbers 3, 1, 3 the second comes first and the two 3s stay in UUID order.
    std::stable_sort(fetched.begin(), fetched.end(),
                     [](const VKTDocument *a, const VKTDocument *b) {
                         return a->numberValue() < b->numberValue();
                     });
    TAVREL_LOG(lcProjectExchange, Info) << "Filtering found documents";
    // Both checks run for each document, so one that fails both gets two notes but is left out
    // once. This loop must come before layers, media, smart codes and links, which all read its
    // result.
    for (VKTDocument *document : std::as_const(fetched)) {
        bool leftOut = false;
        if (document->rendererType() == VKTRendererTypeGeo) {
            addNote(3, VKTDocumentView::numberAndName(*document),
                    qdpxSessionString("Geo Document was not exported. The exchange format does "
                                      "not support geo documents."));
            leftOut = true;
        }
        VKTMedium *medium = document->medium();
        // Medium, handle and content may each be null; a document without main content passes this
        // check and stays in the export.
        const VKTContentHandle *handle = medium ? medium->contentHandle() : nullptr;
        const VKTContent *main = handle ? handle->mainContent() : nullptr;
        if (main && main->type() == u"public.html"_s) {
            addNote(3, VKTDocumentView::numberAndName(*document),
                    qdpxSessionString("Document was not exported. Legacy internal documents are "
                                      "not supported in this export format."));
            leftOut = true;
        }
        if (leftOut) {
            m_leftOutDocuments.insert(document);
        } else {
            m_documents.append(document);
            m_exportedDocuments.insert(document);
            // The key may be null for a document without a medium. The loop over the media below
            // never asks for that key, so such a document gets no file name and its paths come
            // back empty.
            m_documentsByMedium[document->medium()].append(document);
        }
    }

    qdpxSessionTaskName(u"Gathering project information: Layers"_s);
    // Sorted within each document, so the whole list runs document by document and not by UUID
    // across the project.
    for (VKTDocument *document : std::as_const(m_documents)) {
        QList<VKTLayer *> layers = document->layers();
        std::sort(layers.begin(), layers.end(), [](const VKTLayer *a, const VKTLayer *b) {
            return a->UUID().toString() < b->UUID().toString();
        });
        m_layers.append(layers);
    }

    qdpxSessionStep("Gathering project information: Contents");
    // A medium whose documents were all left out writes no file.
    for (VKTMedium *medium : qdpxSessionFetch<VKTMedium>(context, VKTMedium::entityName())) {
        const QList<VKTDocument *> exported = documentsOfMedium(medium);
        if (exported.isEmpty())
            continue;
        m_media.append(medium);
        addDictionaryEntriesForMedium(medium, exported);
    }

    qdpxSessionStep("Gathering project information: Quotations");
    // One document that must be stored externally settles the flag for the whole export, so the
    // loop stops at the first.
    for (const VKTDocument *document : std::as_const(m_documents)) {
        if (m_requiresExternalSourceStorage)
            break;
        m_requiresExternalSourceStorage = m_definition->documentMustBeStoredExternal(*document);
    }

    qdpxSessionStep("Gathering project information: Codes");
    m_tags = qdpxSessionFetch<VKTTag>(context, VKTTag::entityName());
    Platform::ManagedObjectContext *queryContext
        = m_actionContext ? m_actionContext->projectContext().get() : nullptr;
    // Smart codes are evaluated in the action's project context when it differs from the export's
    // own. The code is looked up there by object ID; one that cannot be found there is skipped
    // like a code that is not smart.
    for (VKTTag *tag : std::as_const(m_tags)) {
        VKTTag *counterpart = tag;
        if (queryContext && queryContext != &context)
            counterpart = dynamic_cast<VKTTag *>(
                queryContext->existingObjectWithID(tag->objectID(), nullptr));
        if (!counterpart || !counterpart->isSmart())
            continue;
        QList<VKTEntity *> quotations
            = VKTTagQueries::validLinkedWithQuotations(counterpart).values();
        std::sort(quotations.begin(), quotations.end(), [](const VKTEntity *a, const VKTEntity *b) {
            return a->UUID().toString() < b->UUID().toString();
        });
        for (const VKTEntity *quotation : std::as_const(quotations)) {
            // A smart code's results in a left-out document have no selection to code.
            if (isLeftOut(qdpxSessionDocumentOf(quotation)))
                continue;
            // The results may be objects of the query context, so the UUID is the key, while the
            // stored code is the export's own object from m_tags. Codes of one quotation therefore
            // follow the order of m_tags.
            m_smartTagsForQuotation[quotation->UUID()].append(tag);
        }
    }

    qdpxSessionStep("Gathering project information: Networks");
    m_networks = qdpxSessionFetch<VKTNetwork>(context, VKTNetwork::entityName());
    const QList<VKTEntityGroup *> groups
        = qdpxSessionFetch<VKTEntityGroup>(context, VKTEntityGroup::entityName());
    // Filters the one fetched list by member type, so each result keeps the UUID order.
    const auto groupsOf = [&groups](quint64 type) {
        QList<VKTEntityGroup *> found;
        for (VKTEntityGroup *group : groups)
            if (group->itemEntityTypeValue() == type)
                found.append(group);
        return found;
    };
    qdpxSessionStep("Gathering project information: Code Groups");
    m_tagGroups = groupsOf(VKTEntityTypeTag);
    qdpxSessionStep("Gathering project information: Memo Groups");
    m_memoGroups = groupsOf(VKTEntityTypeMemo);
    qdpxSessionStep("Gathering project information: Document Groups");
    m_docGroups = groupsOf(VKTEntityTypeDocument);
    // These groups are only reported by name and kept in no list, so the writers never see them.
    for (const VKTEntityGroup *group : groupsOf(VKTEntityTypeNetwork))
        addNote(3, group->name(),
                qdpxSessionString("Network groups cannot be exported. The format does not "
                                  "support them."));

    // Used for the two kinds of link that have a quotation at an end. Links among codes and memos
    // touch no document and are taken as fetched.
    const auto withoutLeftOut = [this](QList<Platform::ManagedObject *> links) {
        links.removeIf([this](const Platform::ManagedObject *link) {
            return isLinkedToLeftOutDocument(link);
        });
        return links;
    };
    qdpxSessionStep("Gathering project information: Code-Code Links");
    m_tagTagLinks = qdpxSessionFetch<Platform::ManagedObject>(context, VKTTagTagLink::entityName());
    qdpxSessionStep("Gathering project information: Quotation-Quotation Links");
    m_quotationQuotationLinks = withoutLeftOut(qdpxSessionFetch<Platform::ManagedObject>(
        context, VKTQuotationQuotationLink::entityName()));
    qdpxSessionStep("Gathering project information: Memo-Quotation Links");
    m_memoQuotationLinks = withoutLeftOut(
        qdpxSessionFetch<Platform::ManagedObject>(context, VKTMemoQuotationLink::entityName()));
    qdpxSessionStep("Gathering project information: Memo-Code Links");
    m_memoTagLinks
        = qdpxSessionFetch<Platform::ManagedObject>(context, VKTMemoTagLink::entityName());
    qdpxSessionStep("Gathering project information: Memo-Memo Links");
    m_memoMemoLinks
        = qdpxSessionFetch<Platform::ManagedObject>(context, VKTMemoMemoLink::entityName());
    qdpxSessionStep("Gathering project information: Stop and Go Lists");
    m_wordLists = qdpxSessionFetch<VKTWordList>(context, VKTWordList::entityName());
    addNote(1, u"Word Lists"_s,
            qdpxSessionString("Stop and go lists were not exported. The exchange format does not "
                              "support word lists. You can separately export stop and go lists "
                              "as Excel files in the stop and go list manager under analysis."));
}

void VKTQDPXExportSession::addDictionaryEntriesForMedium(VKTMedium *medium,
                                                         const QList<VKTDocument *> &documents)
{
    const VKTContentHandle *handle = medium->contentHandle();
    const VKTContent *main = handle ? handle->mainContent() : nullptr;
    // The suffix comes from the stored content file, and html becomes txt: a content file
    // page.html is exported as a fresh GUID followed by .txt.
    QString extension = main ? QFileInfo(main->currentURL().toLocalFile()).suffix() : QString();
    if (extension == u"html"_s)
        extension = u"txt"_s;
    // One file per medium: every document showing it names the same files.
    const QString contentName = u"%1.%2"_s.arg(freshGUID(), extension);
    // Both GUIDs are made once per medium, before the loop, so documents sharing it also share the
    // representation and rich text files. Whether either is used depends on the renderer type.
    const QString representation = freshGUID();
    const QString richText = freshGUID();
    for (const VKTDocument *document : documents) {
        const QString key = GUIDString(document);
        m_exportNameByDocumentUUID.insert(key, contentName);
        if (document->rendererType() == VKTRendererTypePDF) {
            // This makes a two-step lookup: the document's GUID leads to the representation's
            // GUID, and that leads to its .txt name in the same hash that holds the main names.
            // Rich text below works alike.
            m_plaintextUUIDByPDFDocumentUUID.insert(key, representation);
            m_exportNameByDocumentUUID.insert(representation, u"%1.txt"_s.arg(representation));
        } else if (document->rendererType() == VKTRendererTypeText) {
            m_richTextUUIDByTextSourceUUID.insert(key, richText);
            m_exportNameByDocumentUUID.insert(
                richText, u"%1.%2"_s.arg(richText, m_definition->richTextPathExtension()));
        }
    }
}

// Turns the name in the dictionary into the one actually used for a picture. The kept names are
// checked first, as they must win over a conversion. Otherwise AB12.PNG becomes AB12.png, or AB12
// with the definition's image extension if PNG needs transformation.
QString VKTQDPXExportSession::pictureName(const QString &name) const
{
    const QFileInfo info(name);
    if (m_keptPictureExtensions.contains(name))
        return name;
    if (m_definition->needsTransformation(info.suffix()))
        return info.completeBaseName() + u'.' + m_definition->convertedImageExtension();
    return info.completeBaseName() + u'.' + info.suffix().toLower();
}

void VKTQDPXExportSession::keepPictureExtension(const VKTMedium &medium)
{
    // Stores the untransformed dictionary names, which is what pictureName() compares. Call it
    // before any path of the medium is asked for, or the attribute written and the file on disk
    // may carry different extensions.
    for (const VKTDocument *document : documentsOfMedium(&medium))
        m_keptPictureExtensions.insert(m_exportNameByDocumentUUID.value(GUIDString(document)));
}

QList<VKTDocument *> VKTQDPXExportSession::documentsOfMedium(const VKTMedium *medium) const
{
    return m_documentsByMedium.value(medium);
}

bool VKTQDPXExportSession::isExported(const VKTDocument *document) const
{
    return document && m_exportedDocuments.contains(document);
}

bool VKTQDPXExportSession::hasRichText(const VKTDocument &document) const
{
    const QString uuid = richTextUUIDForTextDocument(document);
    // Turns true only after setPreparedFile() has stored a path under the rich text's export name;
    // having a rich text UUID alone does not suffice.
    return !uuid.isEmpty() && !preparedFile(exportNameForUUID(uuid)).isEmpty();
}

// Replaces one UTF-16 unit by one unit, so the length and all positions stay the same. A lone D83D
// between a and b becomes FFFD, while the pair D83D DE00 is kept.
QString VKTQDPXExportSession::sanitizedSourceText(const QString &text)
{
    QString result = text;
    const qsizetype size = result.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = result.at(i);
        if (c.isHighSurrogate() && i + 1 < size && result.at(i + 1).isLowSurrogate()) {
            // Steps over the low half of a valid pair; otherwise the next round would take it for
            // an unpaired surrogate.
            ++i;
            continue;
        }
        if (c.isSurrogate())
            result[i] = QChar(QChar::ReplacementCharacter);
    }
    return result;
}

QString VKTQDPXExportSession::plainTextOfDocument(VKTDocument *document)
{
    if (!document)
        return {};
    // Page texts are joined with nothing between them, so a page starts at the sum of the lengths
    // before it: after pages of 10 and 5 units the third starts at 15. A separator here would
    // shift every later position.
    if (document->rendererType() == VKTRendererTypePDF)
        return pageTextsOfPDFDocument(document).join(QString());
    return sanitizedSourceText(VKTDocumentView::textContent(document));
}

QStringList VKTQDPXExportSession::pageTextsOfPDFDocument(VKTDocument *document)
{
    QStringList pages;
    const auto table = document ? VKTDocumentView::pdfLookupTable(document) : nullptr;
    // A null document or a PDF without a lookup table gives no pages, and so an empty plain text
    // instead of a failure.
    if (!table)
        return pages;
    for (quint64 page = 0; page < table->numberOfPages(); ++page)
        pages.append(sanitizedSourceText(table->charactersForPage(page)));
    return pages;
}

QString VKTQDPXExportSession::pathAttributeForDocument(const VKTDocument &document,
                                                       bool representation) const
{
    // With representation set, a document that is not a PDF ends up with an empty key, which finds
    // no name and gives a null text.
    QString key = GUIDString(&document);
    if (representation)
        key = m_plaintextUUIDByPDFDocumentUUID.value(key);
    QString name = m_exportNameByDocumentUUID.value(key);
    if (name.isEmpty())
        return {};
    // Must match the same step in exportPathForDocument(), so that the path in the XML names the
    // file that is written.
    if (document.rendererType() == VKTRendererTypeImage)
        name = pictureName(name);
    return m_definition->XMLPathAttributeForDocumentName(name, document.rendererType());
}

QString VKTQDPXExportSession::exportPathForDocument(const VKTDocument &document,
                                                    bool representation) const
{
    QString key = GUIDString(&document);
    if (representation)
        key = m_plaintextUUIDByPDFDocumentUUID.value(key);
    QString name = m_exportNameByDocumentUUID.value(key);
    if (name.isEmpty())
        return {};
    if (document.rendererType() == VKTRendererTypeImage)
        name = pictureName(name);
    // A renderer type that is neither internal nor external has no place to be written, even if a
    // name was assigned.
    if (!m_definition->isInternalSource(document.rendererType())
        && !m_definition->isExternalSource(document.rendererType()))
        return {};
    // The media folder is passed as currently set, so setTemporaryMediaDirectory() has to come
    // before paths of external sources are asked for.
    return m_definition->exportPathForFileName(name, m_temporaryMediaDirectory,
                                               document.rendererType());
}

quint64 VKTQDPXExportSession::calculateCost() const
{
    // The name is put in after translation, because the key must contain the literal %@. The task
    // name changes on every call, although the method is const.
    qdpxSessionTaskName(
        QCoreApplication::translate("VKTExportProjectAction", "Exporting Project %@")
            .replace(u"%@"_s, m_project->name()));
    // Three gathered documents give 3 * 100 + 800 = 1100 units; before gathering the result is
    // just 800.
    return quint64(m_documents.size()) * 100 + 800;
}

VKTActionProgressTask *VKTQDPXExportSession::beginProgressTask()
{
    // The budget is fixed by the first call and later calls return the same task, so
    // gatherEntities() must have run by then for the documents to count.
    if (!m_task)
        m_task = std::make_unique<VKTActionProgressTask>(
            VKTProgressMonitor::hasCurrentProgressMonitor()
                ? VKTProgressMonitor::currentProgressMonitor()
                : nullptr,
            calculateCost());
    return m_task.get();
}

bool VKTQDPXExportSession::generateXML(const QString &path, Platform::Error *error)
{
    // The order matters: the task's budget needs the gathered documents, and the generator reads
    // both lists and names from this session. A caller may gather beforehand, for instance to
    // prepare files, without it happening again here.
    if (!m_gathered)
        gatherEntities();
    beginProgressTask();
    VKTQDPXXMLGenerator generator(*this);
    return generator.generateXML(path, error);
}
