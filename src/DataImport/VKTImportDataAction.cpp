/*
 * Provides the steps shared by imports that run a converter and read its answers: progress,
 * project and user lookup, XML parsing, text storing, report rows and clean-up. performWithContext
 * wraps a subclass's performImport and gathers the content files it stored; finishSuccessfully
 * then keeps or removes them. During a parse, a callback that has to stop records an abort result,
 * which parseConverterXML turns into the outcome of the read. The converter's request folder goes
 * away in endConverterRun, so converted files have to be read before that.
 */
#include "DataImport/VKTImportDataAction.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSCharacterSet+VKTAdditions.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/VKTProgressMonitor.h"
#include "Common/VKTProgressMonitorBatch.h"
#include "Conversion/VKTConverterImporter.h"
#include "Conversion/VKTTextImportHelper.h"
#include "DataImport/DataImportLogging.h"
#include "DataImport/VKTPlainTextQHTML2.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "EntityActions/VKTCheckOrCreateUserAction.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "Library/VKTCreateContentHandleFromDataAction.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentStorage.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/XML/XMLEventParser.h"
#include "Shell/VKTConstants.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

VKTImportDataAction::VKTImportDataAction(VKTProject *project, const QUrl &URL,
                                         std::unique_ptr<VKTConverterImporter> importer)
    : actionResult(VKTActionResult::unchanged())
    , m_importer(std::move(importer))
    , m_URL(URL)
    , m_abortedByActionResult(VKTActionResult::unchanged())
{
    setProject(project);
}

VKTImportDataAction::~VKTImportDataAction()
{
    // A run that ended without finishing (its action dropped) takes its request folder along.
    endConverterRun();
    // Destroying a std::thread that is still joinable ends the program, so the removal thread is
    // joined first.
    waitForRequestFolderRemoval();
}

// The ID is kept beside the pointer so that projectInContext can find the project again in the
// context a run is given.
void VKTImportDataAction::setProject(VKTProject *project)
{
    m_project = project;
    m_projectID = project ? project->objectID() : Platform::ObjectID();
}

// Returns null without touching error when there is no project context or no stored ID;
// validateWithContext supplies its own message for that case.
VKTProject *VKTImportDataAction::projectInContext(VKTActionContext &context,
                                                  Platform::Error *error) const
{
    Platform::ManagedObjectContext *projectContext = context.projectContext().get();
    if (!projectContext || m_projectID.isNull())
        return nullptr;
    return VKTProjectActionSupport::existing<VKTProject>(m_projectID, *projectContext, error);
}

// Works without a current monitor too: m_monitor is then null, which the other progress methods
// test for. A task begun here has to be ended once.
VKTProgressMonitor *VKTImportDataAction::beginMonitoredRun(quint64 steps, const QString &taskName)
{
    m_monitor = VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
    if (m_monitor) {
        m_monitor->beginTask(steps);
        m_monitor->setTaskName(taskName);
    }
    return m_monitor;
}

VKTActionResultPtr VKTImportDataAction::endMonitoredRun(VKTActionResultPtr result)
{
    endConverterRun();
    if (m_monitor)
        m_monitor->endTask();
    return result;
}

// The cancel is checked first because a conversion stopped by the user can also arrive here as a
// failed one. Otherwise the caller's prepared failure is returned, and the converter's own error
// goes only to the log.
VKTActionResultPtr VKTImportDataAction::conversionFailed(const Platform::Error &error,
                                                         const QString &what,
                                                         VKTActionResultPtr failure)
{
    if (m_monitor && m_monitor->isCancelled()) {
        setAbortedByActionResult(VKTActionResult::cancelled());
        return VKTActionResult::cancelled();
    }
    TAVREL_LOG(lcDataImport, Info).noquote()
        << u"%1 conversion failed: %2"_s.arg(what, error.debugDescription());
    return failure;
}

// Null means the run may go on, with project and user set and one step counted. Any other result
// is final: the progress task is already ended, or was never begun because the project was not
// found.
VKTActionResultPtr VKTImportDataAction::beginFileRun(VKTActionContext &context, quint64 steps,
                                                     const QString &taskName)
{
    Platform::Error error;
    VKTProject *found = projectInContext(context, &error);
    if (!found)
        return VKTActionResult::failureWithError(error);
    setProject(found);
    beginMonitoredRun(steps, taskName);
    const auto userStep = std::make_shared<VKTCheckOrCreateUserAction>(found);
    const VKTActionResultPtr checked = context.performAction(userStep);
    if (checked->hasNotCompleted())
        return endMonitoredRun(checked);
    setUser(userStep->user());
    if (runCancelled())
        return endMonitoredRun(VKTActionResult::cancelled());
    advanceRun();
    return nullptr;
}

bool VKTImportDataAction::runCancelled() const
{
    return m_monitor && m_monitor->isCancelled();
}

void VKTImportDataAction::advanceRun()
{
    if (m_monitor)
        m_monitor->updateTask(1);
}

// A path such as data/notes.txt gives notes.txt; one that ends in a slash has no file name and
// gets a unique name from the entity type's name rule.
QString VKTImportDataAction::nameOfFile(const QUrl &url, quint64 entityType,
                                        Platform::ManagedObjectContext &context)
{
    const QString fileName = url.fileName();
    if (!fileName.isEmpty())
        return fileName;
    return VKTEntityNameRule::ruleWithResultType(VKTResultTypeWithEntityType(entityType), &context)
        .uniqueNameWithBaseName(QString());
}

// Replaces the objects a run made by their counterparts in the given project context. The list is
// empty after an unsuccessful run or a failed lookup, so no pointer from before is left in it.
VKTActionResultPtr
VKTImportDataAction::finishWithMadeManagedObjects(bool successfully, VKTActionContext &context,
                                                  QList<Platform::ManagedObject *> &objects)
{
    // Named with its class, so that an override of finishSuccessfully can use this method without
    // being entered again.
    VKTImportDataAction::finishSuccessfully(successfully, context);
    if (!successfully) {
        objects.clear();
        return VKTActionResult::unchanged();
    }
    Platform::Error error;
    const std::optional<QList<Platform::ManagedObject *>> found
        = VKTProjectActionSupport::objectsInContext(objects, *context.projectContext(), &error);
    objects.clear();
    if (!found)
        return VKTActionResult::failureWithError(error);
    objects = *found;
    return VKTActionResult::unchanged();
}

// A cancel is passed on unchanged; a failure is wrapped in the caller's code and text, with the
// cause beneath. user() is set only on success.
VKTActionResultPtr VKTImportDataAction::checkOrCreateUser(VKTActionContext &context,
                                                          VKTProject *project, qint64 code,
                                                          const QString &description)
{
    const auto userStep = std::make_shared<VKTCheckOrCreateUserAction>(project);
    const VKTActionResultPtr checked = context.performAction(userStep);
    if (checked->isCancelled())
        return checked;
    if (checked->hasNotCompleted()) {
        TAVREL_LOG(lcDataImport, Info).noquote() << u"Failed to find or create user"_s;
        return VKTActionResult::failureWithError(
            Platform::Error::make(VKTErrorDomain, code, description)
                .withUnderlyingError(checked->error()));
    }
    setUser(userStep->user());
    return checked;
}

VKTActionResultPtr VKTImportDataAction::validateWithContext(VKTActionContext &context)
{
    Platform::Error error;
    if (projectInContext(context, &error))
        return VKTActionResult::success();
    if (error.isNull())
        error = Platform::Error::make(VKTErrorDomain, DataErrorCode,
                                      VKTProjectActionSupport::localized("Project not found."));
    return VKTActionResult::failureWithError(error);
}

VKTActionResultPtr VKTImportDataAction::performWithContext(VKTActionContext &context)
{
    // A run makes thousands of entities through small actions, each opening and closing a
    // progress task: the monitor gets the run's changes in pieces rather than a wake of its
    // queue for each.
    const VKTProgressMonitorBatch progressBatch(VKTProgressMonitor::hasCurrentProgressMonitor()
                                                    ? VKTProgressMonitor::currentProgressMonitor()
                                                    : nullptr,
                                                std::chrono::milliseconds(20));
    VKTActionResultPtr result;
    if (Platform::ManagedObjectContext *library = context.libraryContext().get()) {
        // The run stores its contents as one batch: their files are synced together before the
        // library's store commits the records naming them. A run whose files cannot be made
        // durable fails with that error.
        const VKTContentStorage::Batch batch(library);
        result = performImport(context);
        Platform::Error syncError;
        // The sync happens while the batch is still alive and only for a run that completed; a
        // failed sync replaces the result of the run.
        if (result && result->hasCompleted() && !batch.syncFiles(&syncError))
            result = VKTActionResult::failureWithError(syncError);
    } else {
        result = performImport(context);
    }
    // What the run placed in the library, by whichever step: the context forgets it when the
    // run does not complete, the files must go with it.
    if (Platform::ManagedObjectContext *library = context.libraryContext().get()) {
        // Done after success and failure alike, as finishSuccessfully decides later. Inserted
        // objects that are no contents reach noteContent as null from the dynamic_cast.
        for (Platform::ManagedObject *object : library->insertedObjects())
            m_storedFiles.noteContent(dynamic_cast<const VKTContent *>(object));
    }
    return result;
}

// Runs after performWithContext, which has gathered the stored files. On success the list is just
// forgotten and the files stay; otherwise they are removed. The result is success either way, so
// the clean-up does not alter the outcome of the run.
VKTActionResultPtr VKTImportDataAction::finishSuccessfully(bool successfully,
                                                           VKTActionContext &context)
{
    endConverterRun();
    waitForRequestFolderRemoval();
    if (successfully) {
        m_storedFiles.forget();
    } else if (!m_storedFiles.isEmpty()) {
        const qsizetype removed = m_storedFiles.removeAll(context.libraryContext().get());
        TAVREL_LOG(lcDataImport, Info).noquote()
            << u"%1: removed %2 content file(s) of a run that did not complete"_s.arg(className())
                   .arg(removed);
    }
    return VKTActionResult::success();
}

void VKTImportDataAction::setEncodingToConverterEncoding(quint64 codePage)
{
    if (m_importer)
        m_importer->setEncodingToAsposeEncoding(codePage);
}

void VKTImportDataAction::setEncodingToStringEncoding(quint64 encoding)
{
    if (m_importer)
        m_importer->setEncodingToStringEncoding(encoding);
}

std::optional<QString> VKTImportDataAction::convertText(const QString &text, Platform::Error *error)
{
    return VKTPlainTextQHTML2::validatedPageForPlainText(text, VKTPlainTextQHTML2::Form::Import,
                                                         error);
}

QString VKTImportDataAction::SHA1(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
}

// The result can be empty, for instance for a name made only of line breaks, so callers have to
// test it. Line breaks are handled before the control characters because they are control
// characters themselves and would already be gone.
QString VKTImportDataAction::enforceNamingRules(const QString &string)
{
    const QString single
        = VKTAdditions::vkt_stringByRemovingLineBreaksAndTrimmingWhitespace(string);
    const QString visible = VKTAdditions::vkt_stringByRemovingControlCharacters(single);
    const Platform::CharacterSet &invisible = VKTAdditions::vkt_invisibleCharacterSet();
    QString clean;
    clean.reserve(visible.size());
    for (const QChar c : visible) {
        if (!invisible.contains(c.unicode()))
            clean.append(c);
    }
    return clean;
}

QString VKTImportDataAction::localized(const char *english)
{
    return VKTProjectActionSupport::localized(english);
}

// The code goes in after the translation lookup, so the lookup sees the placeholder: "(Error code:
// %llu)" with 262 becomes "(Error code: 262)".
QString VKTImportDataAction::localizedWithCode(const char *english, qint64 code)
{
    return localized(english).replace(u"%llu"_s, QString::number(code));
}

// Compares the whole name: "Code" matches "code", but "codes" or a name with a prefix does not.
bool VKTImportDataAction::isElement(const QString &name, const char *element)
{
    return name.compare(QLatin1StringView(element), Qt::CaseInsensitive) == 0;
}

// Fills placeholders from left to right and searches on in format, not in the text built so far,
// so a value may itself hold "%@": "group %@: %@" with "a%@b" and "too long" gives "group a%@b:
// too long". Surplus values are ignored, surplus placeholders stay.
QString VKTImportDataAction::formatted(const QString &format, const QStringList &values)
{
    QString text;
    qsizetype from = 0;
    for (const QString &value : values) {
        const qsizetype at = format.indexOf(u"%@"_s, from);
        if (at < 0)
            break;
        text += QStringView(format).sliced(from, at - from);
        text += value;
        from = at + 2;
    }
    text += QStringView(format).sliced(from);
    return text;
}

Platform::Error VKTImportDataAction::dataError(const QString &description)
{
    return Platform::Error::make(VKTErrorDomain, DataErrorCode, description);
}

VKTActionResultPtr VKTImportDataAction::dataFailure(const QString &description)
{
    return VKTActionResult::failureWithError(dataError(description));
}

// On failure handle is left untouched, so callers check the result first. The new content is noted
// at once, so its file can still be removed if the run fails later.
VKTActionResultPtr VKTImportDataAction::storeQHTML2Content(VKTActionContext &context,
                                                           const QByteArray &data,
                                                           VKTImportStoredFiles *storedFiles,
                                                           VKTContentHandle **handle)
{
    const auto store
        = std::make_shared<VKTCreateContentHandleFromDataAction>(data, u"html"_s, UTTypeQHTML2);
    const VKTActionResultPtr stored = context.performAction(store);
    if (stored->hasNotCompleted()) {
        TAVREL_LOG(lcDataImport, Info).noquote()
            << u"create content handles failed: %1"_s.arg(stored->error().debugDescription());
        return stored;
    }
    if (storedFiles)
        storedFiles->noteContentHandle(store->contentHandle());
    if (handle)
        *handle = store->contentHandle();
    return stored;
}

VKTTextImportHelper &VKTImportDataAction::textImportHelper()
{
    if (!m_textImportHelper)
        m_textImportHelper = std::make_unique<VKTTextImportHelper>();
    return *m_textImportHelper;
}

// Replacing the helper invalidates references that textImportHelper gave out before. After a null
// helper the next access makes a new one.
void VKTImportDataAction::setTextImportHelper(std::unique_ptr<VKTTextImportHelper> helper)
{
    m_textImportHelper = std::move(helper);
}

// Null becomes an unchanged result, so the member can be dereferenced without a test.
void VKTImportDataAction::setAbortedByActionResult(VKTActionResultPtr result)
{
    m_abortedByActionResult = result ? std::move(result) : VKTActionResult::unchanged();
}

// The importer has to accept the path as one of its results, and the file must exist:
// canonicalFilePath is empty for a missing file, so both cases end in the same error.
std::optional<QString> VKTImportDataAction::converterResultFile(const QString &path,
                                                                Platform::Error *error) const
{
    const QString folder = m_importer ? m_importer->requestFolderPath() : QString();
    if (!folder.isEmpty() && !path.isEmpty() && m_importer->acceptsResultFile(path)) {
        const QFileInfo info(QDir(folder).filePath(path));
        const QString canonical = info.canonicalFilePath();
        if (!canonical.isEmpty())
            return canonical;
    }
    if (error) {
        QString text = VKTProjectActionSupport::localized(
            "The converted file \"%@\" is not part of this import. (Error code: %llu)");
        text.replace(u"%@"_s, path).replace(u"%llu"_s, QString::number(DataErrorCode));
        *error = dataError(text);
    }
    return std::nullopt;
}

void VKTImportDataAction::addReportRow(int status, const QString &description, const QString &title)
{
    VKTConversionResult row;
    row.status = status;
    row.title = title.isNull() ? QFileInfo(m_URL.toLocalFile()).fileName() : title;
    row.userFacingDescription = description;
    m_report.append(row);
}

// The report turns a completed run into a mixed one only if something was made. A code list whose
// codes were all kept stays a plain success, and its rows are not attached.
VKTActionResultPtr VKTImportDataAction::resultWithReport(const VKTActionResultPtr &result,
                                                         bool madeSomething,
                                                         const QString &description) const
{
    if (!result->hasCompleted() || !madeSomething || m_report.isEmpty())
        return result;
    QVariantList rows;
    for (const VKTConversionResult &row : m_report)
        rows.append(row.toVariantMap());
    QString text = description;
    text.replace(u"%llu"_s, QString::number(ReportErrorCode));
    return VKTActionResult::mixedWithError(Platform::Error::make(
        VKTErrorDomain, ReportErrorCode, text, { { VKTConversionSummaryKey, rows } }));
}

void VKTImportDataAction::endConverterRun()
{
    if (!m_importer || m_importer->requestFolderPath().isEmpty())
        return;
    // Thousands of answers take a while to unlink: the folder moves aside (nothing of it is read
    // after this), so the importer's own removal finds nothing, and its files go meanwhile.
    waitForRequestFolderRemoval();
    // A folder "run1" is moved to "run1.ended". If that name is taken or the rename fails,
    // endRequest deals with the folder in place.
    const QString folder = m_importer->requestFolderPath();
    const QString aside = folder + u".ended"_s;
    const bool moved = !QFileInfo::exists(aside) && QDir().rename(folder, aside);
    m_importer->endRequest();
    // The thread works on its own copy of the path and uses no member of the action. Assigning to
    // a std::thread that is still joinable would end the program, hence the wait above.
    if (moved)
        m_requestFolderRemoval = std::thread([aside] { QDir(aside).removeRecursively(); });
}

void VKTImportDataAction::waitForRequestFolderRemoval()
{
    if (m_requestFolderRemoval.joinable())
        m_requestFolderRemoval.join();
}

bool VKTImportDataAction::parseConverterXML(Platform::XMLEventHandler &handler, const QString &path,
                                            Platform::Error *error)
{
    // Cleared first, so that a second file is not judged by the outcome of the first.
    setAbortedByActionResult(VKTActionResult::unchanged());
    Platform::XMLEventParser parser(handler);
    setParser(&parser);
    Platform::Error parseError;
    const bool parsed = parser.parseFile(path, &parseError);
    // The parser is a local object, so the stored pointer must not outlive this call.
    setParser(nullptr);
    if (!parsed && abortedByActionResult()->isUnchanged()) {
        // Not well-formed (the parser's own stop, 512, is the echo of an abort above).
        TAVREL_LOG(lcDataImport, Info).noquote()
            << u"parser error: %1"_s.arg(parseError.debugDescription());
        setAbortedByActionResult(VKTActionResult::failureWithError(parseError));
    }
    // Also fails a parse that reached the end of the file, if a callback recorded a result that
    // has not completed.
    return readingCompleted(error);
}

bool VKTImportDataAction::readingCompleted(Platform::Error *error) const
{
    if (m_abortedByActionResult->hasNotCompleted()) {
        if (error)
            *error = m_abortedByActionResult->error();
        return false;
    }
    return true;
}

// A callback that gets true must return at once. The cancel is recorded before the abort, so
// parseConverterXML finds a reason and does not take the parser's stop for malformed XML.
bool VKTImportDataAction::stopWhenCancelled(Platform::XMLEventParser &parser)
{
    if (!m_monitor || !m_monitor->isCancelled())
        return false;
    setAbortedByActionResult(VKTActionResult::cancelled());
    parser.abort();
    return true;
}
