#include "DataImport/VKTImportReferenceManagerAction.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTConverterImporter.h"
#include "DataImport/DataImportLogging.h"
#include "DataImport/VKTEntityCreator.h"
#include "DataImport/VKTParseReferenceManagerXMLAction.h"
#include "EditingActions/VKTAddDocumentsToGroupAction.h"
#include "EditingActions/VKTCreateDocumentsAction.h"
#include "Library/VKTCreateContentHandlesAction.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Shell/VKTConstants.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 referenceImportErrorCode = 262;
constexpr qint64 referenceSummaryErrorCode = 142;

const QString referenceNull = u"(null)"_s;

bool referenceIsBlank(const QString &value)
{
    return VKTAdditions::vkt_stringByRemovingLineBreaksAndTrimmingWhitespace(value).isEmpty();
}

// The first value, unless there is none or it is "(null)".
std::optional<QString> referencePresent(const QStringList &values)
{
    if (values.isEmpty() || values.first() == referenceNull)
        return std::nullopt;
    return values.first();
}

// \a name without its last extension (a "." after the first character of the last path
// component, and what follows it).
QString referenceWithoutExtension(const QString &name)
{
    const qsizetype component = name.lastIndexOf(u'/') + 1;
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= component)
        return name;
    return name.first(dot);
}

} // namespace

// --- VKTImportReferenceManagerAction ---

VKTImportReferenceManagerAction::VKTImportReferenceManagerAction(
    VKTProject *project, const QUrl &URL, const VKTReferenceManagerImportSettings &settings,
    const Records &records)
    : VKTImportDataAction(project, URL)
    , m_settings(settings)
    , m_records(records)
{
    TAVREL_ASSERT(project, Platform::invalidParameterMessage("project"));
    TAVREL_ASSERT(!URL.isEmpty(), Platform::invalidParameterMessage("URL"));
}

VKTImportReferenceManagerAction::~VKTImportReferenceManagerAction() = default;

QString VKTImportReferenceManagerAction::className() const
{
    return u"VKTImportReferenceManagerAction"_s;
}

VKTActionResultPtr VKTImportReferenceManagerAction::performImport(VKTActionContext &context)
{
    setActionContext(&context);
    setMonitor(VKTProgressMonitor::hasCurrentProgressMonitor()
                   ? VKTProgressMonitor::currentProgressMonitor()
                   : nullptr);
    if (monitor())
        monitor()->setTaskName(localized("Importing reference manager data…"));
    m_entityCreator = std::make_unique<VKTEntityCreator>(context, project());
    m_entityCreator->setStoredFiles(&storedFiles());
    const VKTActionResultPtr prepared = m_entityCreator->prepare();
    if (prepared->isCancelled())
        return prepared;
    if (prepared->hasNotCompleted())
        return VKTActionResult::failureWithError(
            Platform::Error::make(
                VKTErrorDomain, referenceImportErrorCode,
                localizedWithCode("Could not import reference manager data. (Error code: %llu)",
                                  referenceImportErrorCode))
                .withUnderlyingError(prepared->error()));
    setProject(m_entityCreator->project());
    return processRecords();
}

VKTActionResultPtr VKTImportReferenceManagerAction::processRecords()
{
    QString searchFolder = QFileInfo(URL().toLocalFile()).path();
    const QString lastImport = u"RM-LastImport"_s;
    if (m_entityCreator->documentGroupExists(lastImport)) {
        const VKTActionResultPtr deleted = m_entityCreator->deleteDocumentGroupWithName(lastImport);
        if (deleted->hasNotCompleted())
            return deleted;
    }
    VKTProgressMonitor *run = monitor();
    if (run)
        run->beginTask(quint64(m_records.size()));
    const auto stop = [run](VKTActionResultPtr result) {
        if (run)
            run->endTask();
        return result;
    };
    QList<VKTConversionResult> summary;
    for (const std::shared_ptr<VKTReferenceManagerRecord> &shared : std::as_const(m_records)) {
        VKTReferenceManagerRecord &record = *shared;
        VKTConversionResult entry;
        if (record.titles().isEmpty())
            return stop(dataFailure(
                localized("Invalid reference manager data file format: missing title.")));
        const QString &firstTitle = record.titles().first();
        VKTDocument *document = nullptr;
        if (record.checkFilesWithPath(searchFolder, &m_fileIndex)) {
            const QUrl file = record.loadableDocumentURL();
            const auto create
                = std::make_shared<VKTCreateDocumentsAction>(project(), QList { file }, false);
            const VKTActionResultPtr created = actionContext()->performAction(create);
            if (created->hasNotCompleted())
                return stop(created);
            for (VKTDocument *made : create->documents().value_or(QList<VKTDocument *>())) {
                if (made) {
                    document = made;
                    break;
                }
            }
            if (!document)
                return stop(dataFailure(
                    localizedWithCode("Could not import reference manager data. (Error code: %llu)",
                                      referenceImportErrorCode)));
            searchFolder = QFileInfo(file.toLocalFile()).path();
            entry.status = 1;
        }
        if (!document && !m_settings.importAbstractWhenNoDocument()) {
            entry.title = firstTitle;
            entry.status = 2;
            entry.userFacingDescription
                = localized("Document was skipped because its content was unavailable.");
        } else if (!document && (!record.abstract() || record.abstract()->isEmpty())) {
            entry.title = firstTitle;
            entry.status = 3;
            entry.userFacingDescription
                = localized("Content and abstract missing. No Document generated.");
        } else {
            if (!document) {
                Platform::Error error;
                document = m_entityCreator->createPrimaryDocumentFrom(
                    createContentFromAbstract(record.abstract(), firstTitle), firstTitle, &error);
                if (!document)
                    return stop(VKTActionResult::failureWithError(error));
                if (const VKTActionResultPtr added = addGroup(u"Abstract"_s, document);
                    added->hasNotCompleted())
                    return stop(added);
                entry.status = 2;
                entry.userFacingDescription = localized(
                    "Document was created from reference manager meta data because its content "
                    "was unavailable.");
            }
            // Where the document is kept among all imported ones: a failure here costs only
            // the grouping.
            addGroup(u"RM-Import"_s, document);
            addGroup(lastImport, document);
            if (record.databaseName())
                addGroupPrefix(u"RM-Library::"_s, referenceWithoutExtension(*record.databaseName()),
                               document);

            QString comment;
            if (!record.webURLStrings().isEmpty()) {
                comment += u"Web URLs\n\n"_s;
                for (const QString &url : record.webURLStrings())
                    if (!referenceIsBlank(url))
                        comment += url + u'\n';
            }
            QList<std::pair<QString, QString>> groups;
            const QStringList &authors = record.authors();
            for (qsizetype i = 0; i < authors.size(); ++i) {
                if (i == 0 ? m_settings.documentGroupFromFirstAuthor()
                           : m_settings.documentGroupForCoAuthors())
                    groups.append({ u"Author::"_s, authors.at(i) });
            }
            if (m_settings.documentGroupFromYear())
                for (const QString &year : record.years())
                    groups.append({ u"Year::"_s, year });
            for (const QString &address : record.authorAddresses())
                if (!referenceIsBlank(address))
                    comment += address + u'\n';
            if (record.notes() && !referenceIsBlank(*record.notes()))
                comment += *record.notes() + u'\n';
            if (record.researchNotes() && !referenceIsBlank(*record.researchNotes()))
                comment += *record.researchNotes() + u'\n';
            const std::pair<bool, std::pair<QString, const QStringList *>> lists[] = {
                { m_settings.documentGroupFromVolume(), { u"Volume::"_s, &record.volumes() } },
                { m_settings.documentGroupFromEdition(), { u"Edition::"_s, &record.editions() } },
                { m_settings.documentGroupFromIssue(), { u"Issue::"_s, &record.issues() } },
                { m_settings.documentGroupFromPublisher(),
                  { u"Publisher::"_s, &record.publishers() } },
                { m_settings.documentGroupFromLanguage(),
                  { u"Language::"_s, &record.languages() } },
            };
            for (const auto &[on, list] : lists)
                if (on)
                    for (const QString &value : *list.second)
                        groups.append({ list.first, value });
            for (const auto &[prefix, value] : std::as_const(groups))
                if (const VKTActionResultPtr added = addGroupPrefix(prefix, value, document);
                    added->hasNotCompleted())
                    return stop(added);
            if (record.fullTitle() && m_settings.documentGroupFromPeriodical()) {
                if (const VKTActionResultPtr added
                    = addGroupPrefix(u"Periodical::"_s, *record.fullTitle(), document);
                    added->hasNotCompleted())
                    return stop(added);
                entry.title = *record.fullTitle();
            }
            if (record.refType() && m_settings.documentGroupFromType())
                if (const VKTActionResultPtr added
                    = addGroupPrefix(u"Publication Type::"_s, *record.refType(), document);
                    added->hasNotCompleted())
                    return stop(added);
            if (record.sourceApplication() && m_settings.documentGroupFromSource())
                if (const VKTActionResultPtr added
                    = addGroupPrefix(u"RM-Source::"_s, *record.sourceApplication(), document);
                    added->hasNotCompleted())
                    return stop(added);
            if (const std::optional<QString> name = createDocumentNameFrom(record);
                name && !name->isEmpty()) {
                document->setName(*name);
                entry.title = *name;
            }
            if (!comment.isEmpty())
                if (const VKTActionResultPtr added = addComment(comment, document);
                    added->hasNotCompleted())
                    return stop(added);
        }
        if (entry.status != 1)
            summary.append(entry);
        if (run)
            run->updateTask(1);
    }
    if (summary.isEmpty())
        return stop(VKTActionResult::success());
    QVariantList rows;
    for (const VKTConversionResult &row : std::as_const(summary))
        rows.append(row.toVariantMap());
    // The heading of the conversion report: the run completed, with rows to look at.
    return stop(VKTActionResult::mixedWithError(
        Platform::Error::make(VKTErrorDomain, referenceSummaryErrorCode,
                              localized("Reference manager data imported with warnings."),
                              { { VKTConversionSummaryKey, rows } })));
}

VKTActionResultPtr VKTImportReferenceManagerAction::addGroupPrefix(const QString &prefix,
                                                                   const QString &name,
                                                                   VKTDocument *document)
{
    return addGroup(prefix + name, document);
}

VKTActionResultPtr VKTImportReferenceManagerAction::addGroup(const QString &name,
                                                             VKTDocument *document)
{
    Platform::Error error;
    VKTEntityGroup *group = m_entityCreator->documentGroupWithName(name, &error);
    if (!group)
        return VKTActionResult::failureWithError(error);
    const VKTActionResultPtr added = actionContext()->performAction(
        std::make_shared<VKTAddDocumentsToGroupAction>(QList { document }, group));
    if (added->hasNotCompleted())
        return added;
    return VKTActionResult::success();
}

VKTActionResultPtr VKTImportReferenceManagerAction::addComment(const QString &text,
                                                               VKTDocument *document)
{
    Platform::Error error;
    VKTComment *comment = m_entityCreator->createComment(text, &error);
    if (!comment)
        return VKTActionResult::failureWithError(error);
    document->commentsSet().add(comment);
    return VKTActionResult::success();
}

std::optional<QString> VKTImportReferenceManagerAction::createDocumentNameFrom(
    const VKTReferenceManagerRecord &record) const
{
    const QString title = record.titles().value(0);
    const std::optional<QString> author = m_settings.documentNameFromFirstAuthor()
        ? referencePresent(record.authors())
        : std::nullopt;
    const std::optional<QString> year = m_settings.documentNameFromPublishingYear()
        ? referencePresent(record.years())
        : std::nullopt;
    QString name;
    if (author && year)
        name = formatted(u"%@ (%@) - %@"_s, { *author, *year, title });
    else if (author)
        name = formatted(u"%@ - %@"_s, { *author, title });
    else if (year)
        name = formatted(u"(%@) - %@"_s, { *year, title });
    else if (title == referenceNull)
        return std::nullopt;
    else
        name = title;
    // A title of several lines names the document on one.
    return enforceNamingRules(name);
}

QString
VKTImportReferenceManagerAction::createContentFromAbstract(const std::optional<QString> &abstract,
                                                           const std::optional<QString> &title)
{
    QString text;
    if (title && *title != referenceNull)
        text = *title;
    if (abstract && *abstract != referenceNull) {
        if (!text.isEmpty())
            text += u"\n \nAbstract\n \n"_s;
        text += *abstract;
    }
    return text;
}

// --- VKTParseImportReferenceManagerAction ---

VKTParseImportReferenceManagerAction::VKTParseImportReferenceManagerAction(
    VKTProject *project, const QUrl &URL, const VKTReferenceManagerImportSettings &settings)
    : VKTImportDataAction(project, URL)
    , m_settings(settings)
{
    TAVREL_ASSERT(project, Platform::invalidParameterMessage("project"));
    TAVREL_ASSERT(!URL.isEmpty(), Platform::invalidParameterMessage("URL"));
}

VKTParseImportReferenceManagerAction::~VKTParseImportReferenceManagerAction() = default;

QString VKTParseImportReferenceManagerAction::className() const
{
    return u"VKTParseImportReferenceManagerAction"_s;
}

VKTActionResultPtr VKTParseImportReferenceManagerAction::performImport(VKTActionContext &context)
{
    const auto reading = std::make_shared<VKTParseReferenceManagerXMLAction>(project(), URL());
    const VKTActionResultPtr read = context.performAction(reading);
    if (read->hasNotCompleted())
        return read;
    QString path = URL().toLocalFile();
    const QFileInfo file(path);
    if (!file.suffix().isEmpty())
        path.chop(file.suffix().size() + 1);
    const auto import = std::make_shared<VKTImportReferenceManagerAction>(
        project(), QUrl::fromLocalFile(path), m_settings, reading->records());
    const VKTActionResultPtr imported = context.performAction(import);
    context.setUndoActionName(localized("Import Reference Manager Data"));
    return imported;
}
