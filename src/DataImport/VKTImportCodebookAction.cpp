/*
 * Imports the codes, sets and descriptions of a codebook document into a project.
 * performWithContext() prepares a VKTEntityCreator, loads the document unless one was handed over,
 * lets processXMLFile() walk it and turns the outcome into the final result. The walk is one pass
 * in document order: the creator's current code and group, with m_skipThatCode, carry what a Code
 * or Set decided on to the elements after it. Codes must therefore precede the sets that refer to
 * them, unless the project has them already. finishSuccessfully() keeps or removes the content
 * files noted in m_storedFiles.
 */
#include "DataImport/VKTImportCodebookAction.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Common/VKTProgressMonitorBatch.h"
#include "DataImport/DataImportLogging.h"
#include "DataImport/VKTColor+VKTQDPXAdditions.h"
#include "DataImport/VKTEntityCreator.h"
#include "DataImport/VKTExchangeIdentifier.h"
#include "Library/VKTCreateContentHandlesAction.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/XML/XMLDocument.h"
#include "Shell/VKTConstants.h"

#include <QFile>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 codebookFileErrorCode = 128;
constexpr qint64 codebookPrepareErrorCode = 262;
constexpr qint64 codebookReportErrorCode = 261;

// The English text is both the key and the fallback. Placeholders such as "%@" and "%llu" come
// back untouched, so callers fill them in with replace().
QString codebookLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

Platform::Error codebookError(const QString &description)
{
    return Platform::Error::make(VKTErrorDomain, codebookFileErrorCode, description);
}

// Element names are compared without regard to case, so "code" counts as "Code". The qualified
// name is used, so a namespace prefix prevents a match.
bool codebookIs(const Platform::XMLNode &node, const QString &name)
{
    return node.isElement() && node.qualifiedName().compare(name, Qt::CaseInsensitive) == 0;
}

const QRegularExpression &codebookUUIDForm()
{
    static const QRegularExpression form(
        u"^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"_s);
    return form;
}

// A code's "guid": the characters outside hexadecimal digits and "-" dropped, then read as a
// UUID; a text that is none names the UUID derived from it (\a derived set).
QUuid codebookCodeUUID(const QString &text, bool &derived)
{
    // Dropping characters rescues a UUID wrapped in braces or blanks. A prefix such as "id:"
    // leaves its "d" behind, so that text fails the pattern and goes on, unfiltered, to
    // UUIDForIdentifier().
    QString kept;
    for (const QChar c : text) {
        if (c.isDigit() || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') || c == u'-')
            kept.append(c);
    }
    if (codebookUUIDForm().match(kept).hasMatch())
        return QUuid::fromString(kept);
    bool made = false;
    const QUuid uuid = VKTExchangeIdentifier::UUIDForIdentifier(text, &made);
    // Or-ed rather than assigned, because the caller passes one flag for the whole run and a later
    // proper UUID must not clear it.
    derived = derived || made;
    return uuid;
}

// A set's or member code's "guid": read as a UUID as it stands (a UUID in braces is unreadable
// and gives none); a text that is no UUID at all names the UUID derived from it.
QUuid codebookReferenceUUID(const QString &text, bool &derived)
{
    if (codebookUUIDForm().match(text).hasMatch())
        return QUuid::fromString(text);
    // Catches a UUID that only the trimming and brace removal make readable. An all-zero one
    // passes this test, but UUIDForIdentifier() gives null for it as well.
    if (!VKTExchangeIdentifier::UUIDForUUIDText(text).isNull())
        return {};
    bool made = false;
    const QUuid uuid = VKTExchangeIdentifier::UUIDForIdentifier(text, &made);
    derived = derived || made;
    return uuid;
}

// A name as it is matched and stored: composed (NFC), the XML escapes replaced once more.
QString codebookName(const QString &name)
{
    // The escapes go first, so that the normalization also covers the characters they stand for.
    return VKTAdditions::vkt_stringByReplacingXMLEscapes(name).normalized(
        QString::NormalizationForm_C);
}

// Line terminators trimmed at both ends; spaces and tabs stay.
QString codebookTrimLines(const QString &text)
{
    const auto isLine = [](QChar c) {
        return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029)
            || c == QChar(0x0B) || c == QChar(0x0C) || c == QChar(0x85);
    };
    // The second loop stops at from, so a text made only of line terminators gives an empty
    // string. "\n  a \r\n" becomes "  a ".
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && isLine(text.at(from)))
        ++from;
    while (to > from && isLine(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

} // namespace

VKTImportCodebookAction::VKTImportCodebookAction(VKTProject *project, const QUrl &URL)
    : m_URL(URL)
{
    TAVREL_ASSERT(project, Platform::invalidParameterMessage("project"));
    TAVREL_ASSERT(!URL.isEmpty(), Platform::invalidParameterMessage("URL"));
    m_projectID = project->objectID();
    m_project = project;
}

// The document is kept by pointer and m_loaded stays unset, so the caller must keep it alive until
// the action has run. m_URL stays empty, which is why the warning row falls back to the title
// "Codebook".
VKTImportCodebookAction::VKTImportCodebookAction(VKTProject *project,
                                                 const Platform::XMLDocument *document)
    : m_document(document)
{
    TAVREL_ASSERT(project, Platform::invalidParameterMessage("project"));
    TAVREL_ASSERT(document, Platform::invalidParameterMessage("XMLDocument"));
    m_projectID = project->objectID();
    m_project = project;
}

VKTImportCodebookAction::~VKTImportCodebookAction() = default;

QString VKTImportCodebookAction::className() const
{
    return u"VKTImportCodebookAction"_s;
}

VKTActionResultPtr VKTImportCodebookAction::validateWithContext(VKTActionContext &)
{
    return VKTActionResult::success();
}

// Both numbers are the sizes of the creator's name indexes after the walk. They include what the
// project held before the import, and names that share a key count once.
QVariantMap VKTImportCodebookAction::metricMeasurements() const
{
    return { { u"NumGroups"_s, qint64(m_groupCount) }, { u"NumCodes"_s, qint64(m_codeCount) } };
}

VKTActionResultPtr VKTImportCodebookAction::extractXMLDocumentFromFile()
{
    if (m_URL.isEmpty()) {
        QString text = codebookLocalized("Could not open file at %@. Maybe the file is damaged or "
                                         "does not exist. (Error code: %llu)");
        text.replace(u"%@"_s, m_URL.toLocalFile()).replace(u"%llu"_s, u"128"_s);
        return VKTActionResult::failureWithError(codebookError(text));
    }
    QFile file(m_URL.toLocalFile());
    // Stays null when the file cannot be opened; the error then carries no underlying cause, while
    // a failed parse can add its own.
    Platform::Error parseError;
    if (file.open(QIODevice::ReadOnly))
        m_loaded = Platform::XMLDocument::fromData(file.readAll(), &parseError);
    if (!m_loaded || !m_loaded->hasRootElement()) {
        Platform::Error error = codebookError(codebookLocalized("Unable to load Codebook file"));
        if (!parseError.isNull())
            error = error.withUnderlyingError(parseError);
        return VKTActionResult::failureWithError(error);
    }
    // m_loaded keeps the document alive and m_document only points into it. Once set, the pointer
    // also makes a later run skip the loading.
    m_document = m_loaded.get();
    return VKTActionResult::success();
}

VKTActionResultPtr VKTImportCodebookAction::performWithContext(VKTActionContext &context)
{
    m_skipThatCode = false;
    m_monitor = VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
    if (m_monitor) {
        m_monitor->beginTask(2);
        m_monitor->setTaskName(codebookLocalized("Importing Codebook…"));
    }
    m_taskOpen = m_monitor != nullptr;
    const auto endTask = [&] {
        if (m_monitor && m_taskOpen)
            m_monitor->endTask();
        m_taskOpen = false;
    };
    // Cleared for each run; the identifier helpers only ever set it.
    m_replacedIdentifiers = false;
    m_entityCreator = std::make_unique<VKTEntityCreator>(context, m_project);
    // Must happen before the walk creates a comment, or its content file would not be noted and
    // finishSuccessfully() could not remove it.
    m_entityCreator->setStoredFiles(&m_storedFiles);
    const VKTActionResultPtr prepared = m_entityCreator->prepare();
    // A cancellation is passed on as it is; any other incomplete preparation is wrapped in a 262
    // error that keeps the original as its cause.
    if (prepared->isCancelled()) {
        endTask();
        return prepared;
    }
    if (prepared->hasNotCompleted()) {
        endTask();
        QString text = codebookLocalized("Could not import codebook. (Error code: %llu)");
        text.replace(u"%llu"_s, QString::number(codebookPrepareErrorCode));
        return VKTActionResult::failureWithError(
            Platform::Error::make(VKTErrorDomain, codebookPrepareErrorCode, text)
                .withUnderlyingError(prepared->error()));
    }
    if (!m_document) {
        const VKTActionResultPtr loaded = extractXMLDocumentFromFile();
        if (loaded->hasNotCompleted()) {
            endTask();
            return loaded;
        }
    }
    VKTActionResultPtr result = processXMLFile();
    // Read before the result is judged, so the metrics are also filled in for a failed or
    // cancelled walk.
    m_groupCount = m_entityCreator->groupsByNameCount();
    m_codeCount = m_entityCreator->tagsByNameCount();
    if (result->isFailure()) {
        QString text = codebookLocalized(
            "Failed to import code %@. Import cancelled. Project remains unchanged.");
        text.replace(u"%@"_s, m_currentTagName);
        // The user reads which code stopped the import; the cause goes with it.
        result = VKTActionResult::failureWithError(
            codebookError(text).withUnderlyingError(result->error()));
    } else if (!result->isCancelled() && m_replacedIdentifiers) {
        // Identifiers that are no UUIDs were given UUIDs of their own: the run says so once.
        VKTConversionResult row;
        row.status = 2;
        row.title = m_URL.isEmpty() ? codebookLocalized("Codebook") : m_URL.fileName();
        row.userFacingDescription
            = codebookLocalized("Identifiers that are not GUIDs were replaced.");
        QString text = codebookLocalized("Codebook imported with warnings. (Error code: %llu)");
        text.replace(u"%llu"_s, QString::number(codebookReportErrorCode));
        result = VKTActionResult::mixedWithError(Platform::Error::make(
            VKTErrorDomain, codebookReportErrorCode, text,
            { { VKTConversionSummaryKey, QVariantList { row.toVariantMap() } } }));
    } else if (!result->isCancelled()) {
        // The walk may answer unchanged, for instance when the codes it met were known already. A
        // run that neither failed nor was cancelled counts as a success all the same.
        result = VKTActionResult::success();
    }
    context.setUndoActionName(codebookLocalized("Import Codebook (QDC)"));
    return result;
}

// Decides the fate of the files noted during the run: forgetting the record leaves them in the
// library, removeAll() takes them out. The answer is success in both cases.
VKTActionResultPtr VKTImportCodebookAction::finishSuccessfully(bool successfully,
                                                               VKTActionContext &context)
{
    // The comments of a run that did not land take their stored pages along.
    if (successfully)
        m_storedFiles.forget();
    else
        m_storedFiles.removeAll(context.libraryContext().get());
    return VKTActionResult::success();
}

// Nested codes need no recursion, since document order reaches them after their parent. A
// Description goes to whichever code or group is current, so a code's Description has to stand
// before the codes nested in it. Failure and cancellation leave the walk at once.
VKTActionResultPtr VKTImportCodebookAction::processXMLFile()
{
    VKTActionResultPtr running = VKTActionResult::unchanged();
    const Platform::XMLNode root = m_document->root();
    Platform::ManagedObjectContext *projectContext = nullptr;
    if (m_entityCreator->project())
        projectContext = m_entityCreator->project()->managedObjectContext();
    // Each code is made by an action of its own, which opens and closes a progress task: the
    // monitor gets them in pieces rather than one wake of its queue per code.
    const VKTProgressMonitorBatch progressBatch(m_monitor, std::chrono::milliseconds(20));
    // A file names few colours for many codes: each is looked up in the project once.
    VKTQDPXColor::KnownColors knownColors;
    for (Platform::XMLNode node = root.nextInDocumentOrder(root); !node.isNull();
         node = node.nextInDocumentOrder(root)) {
        // Asked once per node, text nodes included, so that a long file can be stopped between two
        // codes.
        if (m_monitor && m_monitor->isCancelled())
            return VKTActionResult::cancelled();
        if (!node.isElement())
            continue;
        if (codebookIs(node, u"Code"_s)) {
            // The flag belongs to one code; without the reset a skipped code would also silence
            // the descriptions of those after it.
            m_skipThatCode = false;
            const std::optional<QString> GUID = node.attribute(u"guid"_s);
            const std::optional<QString> color = node.attribute(u"color"_s);
            const std::optional<QString> codable = node.attribute(u"isCodable"_s);
            QString name = node.attributeValue(u"name"_s);
            // Builds the path from the enclosing codes, innermost first: "Red" inside "Colour"
            // inside "Things" becomes "Colour::Red", then "Things::Colour::Red". The climb ends at
            // the first parent that is not a Code, or at a Code without a name attribute, whose
            // own ancestors are then left out too.
            for (Platform::XMLNode up = node.parent(); codebookIs(up, u"Code"_s);
                 up = up.parent()) {
                const std::optional<QString> upper = up.attribute(u"name"_s);
                if (!upper)
                    break;
                name = *upper + u"::"_s + name;
            }
            // Set before the checks below can leave the iteration, because the message of a failed
            // import quotes it.
            m_currentTagName = codebookName(name);
            // A missing isCodable counts as codable. A code skipped here is not created, yet the
            // codes nested in it are still visited and keep its name in their path.
            if (codable && codable->compare(u"true"_s, Qt::CaseInsensitive) != 0) {
                m_skipThatCode = true;
                continue;
            }
            // Without a guid the name alone decides, and the current code tells the outcome rather
            // than the returned result, which is null for a known name while "Update existing
            // codes" is on. That code then takes the file's colour and description; with the
            // setting off no code is current and this one is skipped.
            if (!GUID) {
                m_entityCreator->createTagWithName(m_currentTagName);
                if (!m_entityCreator->currentTag()) {
                    m_skipThatCode = true;
                    continue;
                }
            } else {
                const QUuid uuid = codebookCodeUUID(*GUID, m_replacedIdentifiers);
                // Null comes only from a blank or all-zero guid, as other unreadable texts get a
                // derived UUID.
                if (uuid.isNull())
                    return VKTActionResult::failureWithError(codebookError(
                        codebookLocalized("Unable to load Codebook file, code has wrong UUID")));
                // Name and UUID are looked up separately, which gives four cases. Both known: the
                // project's codes stay as they are. Only the UUID known: it belongs to a code of
                // another name, and the import stops. Only the name known: the new code gets a
                // numbered name. Neither known: it is created as written.
                const bool nameKnown = m_entityCreator->tagNameExists(m_currentTagName);
                const bool uuidKnown = m_entityCreator->tagUUIDExists(uuid);
                if (nameKnown && uuidKnown) {
                    m_skipThatCode = true;
                    continue;
                }
                if (!nameKnown && uuidKnown)
                    return VKTActionResult::failureWithError(codebookError(
                        codebookLocalized("Import cancelled. Project remains unchanged.")));
                if (nameKnown) {
                    const QString base = m_currentTagName;
                    // Counts up from 2 until a name is free: with "Fear" and "Fear (2)" taken, the
                    // code becomes "Fear (3)". Codes nested below it still build their path from
                    // the file's names, not from this one.
                    for (quint64 number = 2;; ++number) {
                        const QString candidate = u"%1 (%2)"_s.arg(base).arg(number);
                        if (!m_entityCreator->tagNameExists(candidate)) {
                            m_currentTagName = candidate;
                            break;
                        }
                    }
                }
                const VKTActionResultPtr created
                    = m_entityCreator->createTagWithName(m_currentTagName);
                // The name was free a moment ago, so a null answer or no current code is
                // unexpected here and fails the import, unlike in the branch without a guid.
                if (!created || created->hasNotCompleted() || !m_entityCreator->currentTag())
                    return created && created->hasNotCompleted()
                        ? created
                        : VKTActionResult::failureWithError(codebookError(
                            codebookLocalized("Import cancelled. Project remains unchanged.")));
                // Files the code under the file's UUID, so that a MemberCode further down finds it
                // and a repeated guid is recognized as known.
                m_entityCreator->storeTag(m_entityCreator->currentTag(), uuid);
                running = created;
            }
            TAVREL_LOG(lcDataImport, Info).noquote()
                << u"colorstring: %1"_s.arg(color.value_or(QString()));
            // Both branches above leave a current code when they get here. A missing colour, or
            // one for which no colour is found, leaves the code's own in place.
            if (color) {
                if (VKTColor *found = VKTQDPXColor::colorFromRotterdamColorString(
                        *color, projectContext, knownColors))
                    m_entityCreator->currentTag()->setColor(found);
            }
            continue;
        }
        if (codebookIs(node, u"Set"_s)) {
            std::optional<QString> name = node.attribute(u"name"_s);
            if (!name) {
                // A nameless set without children has nothing to import. Passing over it leaves
                // the previous group current, which does no harm as no member or description
                // follows inside it.
                if (node.firstChild().isNull())
                    continue;
                name = u"unnamed codegroup"_s;
            }
            *name = codebookName(*name);
            const std::optional<QString> GUID = node.attribute(u"guid"_s);
            const QUuid uuid = GUID ? codebookReferenceUUID(*GUID, m_replacedIdentifiers) : QUuid();
            TAVREL_LOG(lcDataImport, Info).noquote()
                << u"group %1 %2"_s.arg(*name, uuid.toString(QUuid::WithoutBraces));
            // Tried before the search by name alone. Whichever way a group is found or made, it
            // becomes the current one, to which the set's MemberCode and Description elements
            // attach.
            if (m_entityCreator->groupExists(*name, uuid)) {
                m_entityCreator->selectGroup(*name, uuid);
                continue;
            }
            // A known name under an unknown UUID (or none) is the same set, as another program
            // wrote it: its group is reused rather than doubled.
            if (VKTEntityGroup *named = m_entityCreator->groupNamed(*name)) {
                m_entityCreator->setCurrentGroup(named);
                continue;
            }
            Platform::Error error;
            VKTEntityGroup *group = m_entityCreator->createGroupWithName(*name, &error);
            if (!group)
                return VKTActionResult::failureWithError(error);
            // A UUID the project gives another group stays that group's: the new one keeps its
            // own.
            if (!uuid.isNull() && !m_entityCreator->groupUUIDExists(uuid))
                m_entityCreator->storeGroup(group, uuid);
            TAVREL_LOG(lcDataImport, Info).noquote()
                << u"create group %1 %2"_s.arg(*name, group->UUID().toString(QUuid::WithoutBraces));
            continue;
        }
        if (codebookIs(node, u"MemberCode"_s)) {
            // Some programs name the member by "targetGUID".
            std::optional<QString> GUID = node.attribute(u"guid"_s);
            if (!GUID)
                GUID = node.attribute(u"targetGUID"_s);
            // The code is looked up by UUID among those already filed. An identifier that is no
            // UUID works too: "c1" on the Code and "c1" here derive the same UUID, as the same
            // text is hashed both times.
            if (GUID)
                m_entityCreator->addToCurrentGroupTag(
                    codebookReferenceUUID(*GUID, m_replacedIdentifiers));
            continue;
        }
        if (codebookIs(node, u"Description"_s)) {
            // Only a leading text node is read; a Description that is empty or starts with an
            // element is ignored.
            const Platform::XMLNode first = node.firstChild();
            if (!first.isText())
                continue;
            const QString text = codebookTrimLines(
                VKTAdditions::vkt_stringByReplacingXMLEscapes(first.stringValue()));
            if (text.isEmpty())
                continue;
            const Platform::XMLNode parent = node.parent();
            const bool ofCode = codebookIs(parent, u"Code"_s);
            const bool ofSet = codebookIs(parent, u"Set"_s);
            // A skipped code may leave an earlier code current, and without this test its
            // description would land there. Descriptions of elements other than codes and sets are
            // passed over.
            if ((ofCode && m_skipThatCode) || (!ofCode && !ofSet))
                continue;
            VKTTag *code = ofCode ? m_entityCreator->currentTag() : nullptr;
            VKTEntityGroup *group = ofSet ? m_entityCreator->currentGroup() : nullptr;
            if (!code && !group)
                continue;
            // createComment() can hand back a comment and an error together, so the pointer alone
            // does not prove success.
            Platform::Error error;
            VKTComment *comment = m_entityCreator->createComment(text, &error);
            // A description whose stored page cannot be read back fails the import too.
            if (!comment || !error.isNull())
                return VKTActionResult::failureWithError(error);
            if (code)
                code->commentsSet().add(comment);
            else
                group->commentsSet().add(comment);
        }
    }
    // Still unchanged when no code with a guid was created, even if groups or comments were added;
    // performWithContext() only asks whether the walk failed or was cancelled.
    return running;
}
