// The importer's driver: the entry with the order of the steps, parsing, the version, the schema
// check, the registry of created objects, GUIDs and the summary.

#include "QDPXImport/VKTImportQDPXProjectFromFile.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "DataImport/VKTExchangeIdentifier.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/Archiving/ZipReader.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/UUID.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/XML/XMLSchema.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "ProjectExchange/QDPX/VKTQDPXXMLGenerator.h"
#include "QDPXImport/QDPXImportLogging.h"
#include "Shell/VKTConstants.h"

#include <QElapsedTimer>

using namespace Qt::StringLiterals;

namespace {

// The callers pass English literals, and any %@ in them comes back unfilled:
// addQDPXCreatedEntityByUUID() puts its values in after the lookup, so that the text looked up
// stays constant.
QString driverLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// The progress of the steps: 10 after the checks, 10 after each of the first eight steps, 8
// after the last, of the caller's 100.
constexpr quint64 driverCheckUnits = 10;
// Together the units come to 10 + 8 × 10 + 8 = 98 over nine steps, which stays below 100. A tenth
// step at the same rate would report 108, so these numbers have to change along with the step
// table.
constexpr quint64 driverStepUnits = 10;
constexpr quint64 driverLastStepUnits = 8;

} // namespace

// The monitor is looked up once, here, so the importer has to be constructed on the thread whose
// monitor should show the progress. Without one m_monitor stays null, and importFromQDPX() tests
// it before each use.
VKTImportQDPXProjectFromFile::VKTImportQDPXProjectFromFile(const QUrl &URL, QByteArray XMLData,
                                                           Platform::ZipReader *container,
                                                           VKTActionContext &childActionContext,
                                                           const QUuid &projectProxyUUID)
    : m_URL(URL)
    , m_XMLData(std::move(XMLData))
    , m_container(container)
    , m_childActionContext(childActionContext)
    , m_projectProxyUUID(projectProxyUUID)
    , m_monitor(VKTProgressMonitor::hasCurrentProgressMonitor()
                    ? VKTProgressMonitor::currentProgressMonitor()
                    : nullptr)
{
    buildFileInfos();
}

// The last point at which the verifier can reach the record. It goes through the library context
// of the action context, which is why that context must still exist when the importer is
// destroyed.
VKTImportQDPXProjectFromFile::~VKTImportQDPXProjectFromFile()
{
    storePasswordVerifier();
}

VKTActionResultPtr VKTImportQDPXProjectFromFile::importFromQDPX(VKTActionContext &,
                                                                VKTProjectProxy **newProjectProxy)
{
    // The actions the steps perform use the library context on this thread: its queue must be
    // held here (a main-queue context served by the main thread meanwhile would see its changes
    // torn).
    const Platform::ManagedObjectContext *library = m_childActionContext.libraryContext().get();
    // A missing library context passes this check; storePasswordVerifier() and setCounts() then
    // write to the record directly instead of through a queue.
    TAVREL_SOFT_ASSERT_MSG(!library || library->isCurrentQueue(),
                           u"Library context used off its queue"_s,
                           return VKTActionResult::failureWithError(
                               Platform::Error(VKTErrorDomain, VKTQDPXImportErrorCodeUnsupported)));
    // However the steps end, what only they read goes with them: a caller that keeps the
    // importer while it stores the project holds no tree meanwhile.
    struct StepStateRelease
    {
        // A local struct of a member function may call private members, so releaseStepState() can
        // stay private. Its destructor runs on each return below, the early failures and the
        // cancellation included.
        VKTImportQDPXProjectFromFile *importer;
        ~StepStateRelease() { importer->releaseStepState(); }
    } release { this };
    m_importTime = QDateTime::currentDateTimeUtc();
    // The registry and the rows are emptied before parsing, because parseXML() may already add the
    // first row when it has to repair the file.
    m_createdEntityByUUID.clear();
    m_importSummary.clear();
    // Each phase's time goes to the log ("Import phase …"), for reading where a large project's
    // import spends it.
    QElapsedTimer phase;
    phase.start();
    // restart() returns the time since the last call and begins the next phase at once, so the
    // phases follow each other without gaps. The two "Import step" lines for parse and schema fall
    // within the phase "read".
    const auto phaseDone = [&](const QString &name) {
        TAVREL_LOG(lcQDPXImport, Info).noquote()
            << u"Import phase %1: %2 ms"_s.arg(name).arg(phase.restart());
    };

    // The specific error of parsing is replaced here by the general one for a corrupt file, so the
    // caller can't tell a refused document type from a missing root. The same holds for the
    // version step after it.
    if (parseXML()->hasNotCompleted())
        return VKTActionResult::failureWithError(corruptFileError());
    if (extractQDPXVersionAndInitialiseQDPXDefinition()->hasNotCompleted())
        return VKTActionResult::failureWithError(corruptFileError());
    TAVREL_LOG(lcQDPXImport, Info).noquote() << u"Import step parse: %1 ms"_s.arg(phase.elapsed());
    QElapsedTimer schema;
    schema.start();
    // Has to follow both steps above: it dereferences the parsed document and the definition,
    // which exist only once those have completed. It returns nothing, as its outcome can't stop
    // the import.
    validateAgainstSchema();
    TAVREL_LOG(lcQDPXImport, Info).noquote()
        << u"Import step schema: %1 ms"_s.arg(schema.elapsed());
    if (m_monitor)
        m_monitor->updateTask(driverCheckUnits);
    phaseDone(u"read"_s);

    using Step = std::function<VKTActionResultPtr()>;
    // The lambdas capture locals by reference and are run only inside this call. The names serve
    // the log alone, while the position in the list sets both the order of the work and the
    // progress units.
    const QList<std::pair<QString, Step>> steps = {
        { u"users"_s, [&] { return createProjectAndUsers(newProjectProxy); } },
        { u"codes"_s, [&] { return createCodes(); } },
        { u"documents"_s, [&] { return createDocumentsAndQuotations(); } },
        { u"memos"_s, [&] { return createMemos(); } },
        { u"transcripts"_s, [&] { return createTranscripts(); } },
        { u"groups"_s, [&] { return createGroups(); } },
        { u"links"_s, [&] { return createRelationsAndLinks(); } },
        { u"cases"_s, [&] { return processCasesAndVariables(); } },
        { u"networks"_s, [&] { return createNetworks(); } },
    };
    VKTActionResultPtr last = VKTActionResult::unchanged();
    for (qsizetype index = 0; index < steps.size(); ++index) {
        // Cancellation is looked at here only between steps; within a long step it is noticed only
        // if the step itself returns a result that has not completed. Rows gathered so far are not
        // attached to a cancelled result.
        if (m_monitor && m_monitor->isCancelled())
            return VKTActionResult::cancelled();
        last = steps.at(index).second();
        // Logged before the result is examined, so that the time of a failing step appears in the
        // log as well.
        phaseDone(steps.at(index).first);
        if (last->hasNotCompleted())
            return prepareSummaryAndFinish(last);
        if (m_monitor)
            m_monitor->updateTask(index + 1 < steps.size() ? driverStepUnits : driverLastStepUnits);
    }
    // The counts come last because they are read from the finished project. A caller that passed
    // no place for the record, or a run that made none, simply gets no counts.
    if (newProjectProxy && *newProjectProxy)
        setCounts(*newProjectProxy);
    // The results of the single steps are not merged: a plain success goes in, and the presence of
    // summary rows alone decides whether the import ends as a success or as mixed.
    return prepareSummaryAndFinish(VKTActionResult::success());
}

// After this QDPXMLDocument() returns null and version() finds nothing, and no node of the tree
// may be used any more. The registry, the summary rows and the definition stay, so createdEntity()
// and importSummary() still answer.
void VKTImportQDPXProjectFromFile::releaseStepState()
{
    m_document.reset();
    m_quotationsByLocator.clear();
    m_currentQDPXPlainTextContent.clear();
    m_currentCPToUTF16CUMap.reset();
    m_currentArbitraryToNFCMap.reset();
    m_currentNFCStringToLUTTextMap.reset();
}

void VKTImportQDPXProjectFromFile::storePasswordVerifier()
{
    if (!m_passwordVerifier.valid())
        return;
    // get() blocks until the derivation has finished and leaves the future invalid. That is what
    // makes a second call, such as the destructor's, return at the check above without storing
    // twice.
    const QByteArray verifier = m_passwordVerifier.get();
    if (!m_projectProxy)
        return;
    // Before the record is stored: a record without a verifier would ask for a password.
    Platform::ManagedObjectContext *library = m_childActionContext.libraryContext().get();
    // Capturing by reference is sound because performAndWait() returns only after the block has
    // run, while the verifier is still in scope.
    const auto store = [&] { m_projectProxy->setPasswordHash(verifier); };
    if (library)
        library->performAndWait(store);
    else
        store();
}

void VKTImportQDPXProjectFromFile::setCounts(VKTProjectProxy *proxy)
{
    Platform::ManagedObjectContext *project = m_childActionContext.projectContext().get();
    if (!project)
        return;
    const auto count = [&](const QString &entity) {
        // A count that fails becomes 0. The clamp comes before the conversion to unsigned, where a
        // -1 would otherwise turn into 18446744073709551615.
        return quint64(qMax<qint64>(0, project->count(Platform::FetchRequest(entity)).value_or(0)));
    };
    const quint64 documents = count(VKTDocument::entityName());
    const quint64 quotations = count(VKTQuotation::entityName());
    const quint64 codes = count(VKTTag::entityName());
    const quint64 memos = count(VKTMemo::entityName());
    Platform::ManagedObjectContext *library = m_childActionContext.libraryContext().get();
    // Only plain numbers cross from the project context to the library context: all four are read
    // before this block runs, so no project object is touched on the library's queue.
    const auto set = [&] {
        proxy->setNumberOfDocumentsValue(documents);
        proxy->setNumberOfQuotationsValue(quotations);
        proxy->setNumberOfTagsValue(codes);
        proxy->setNumberOfMemosValue(memos);
    };
    if (library)
        library->performAndWait(set);
    else
        set();
}

// Takes the result of a step or of the whole run. Since the method is const and leaves the rows in
// place, they can still be read through importSummary() afterwards, also after a failure.
VKTActionResultPtr
VKTImportQDPXProjectFromFile::prepareSummaryAndFinish(const VKTActionResultPtr &result) const
{
    // A failure or cancellation keeps its own error; the rows are not added to it.
    if (result->hasNotCompleted())
        return result;
    // Even a result of "unchanged" becomes a success here, because it counts as completed.
    if (m_importSummary.isEmpty())
        return VKTActionResult::success();
    QVariantList rows;
    for (const VKTConversionResult &row : m_importSummary)
        rows.append(row.toVariantMap());
    QVariantMap info = userInfoForErrorWithLocalizedDescription(
        driverLocalized("Project import finished."),
        driverLocalized("The project was imported successfully. Due to the limitations of "
                        "cross-application formats, some details may not have been transferred "
                        "exactly. Please check below for potential issues."),
        {});
    info.insert(VKTConversionSummaryKey, rows);
    // One row of any status is enough for a mixed result, even one that is only information: the
    // status colours the row but does not weigh in here.
    return VKTActionResult::mixedWithError(
        Platform::Error(VKTErrorDomain, VKTQDPXImportErrorCodeFinished, info));
}

void VKTImportQDPXProjectFromFile::addSummaryItem(int status, const QString &title,
                                                  const QString &description)
{
    VKTConversionResult row;
    row.status = status;
    row.title = title;
    row.userFacingDescription = description;
    m_importSummary.append(row);
}

// --- Parsing, version, schema ---

VKTActionResultPtr VKTImportQDPXProjectFromFile::parseXML()
{
    // The same options object serves both attempts, so the retry keeps the huge setting and
    // differs only in recover.
    Platform::XMLDocumentOptions options;
    options.huge = true;
    Platform::Error error;
    // The first attempt is strict on purpose: if recovery were on from the start, a damaged file
    // would load without the row that tells the user about the repair.
    m_document = Platform::XMLDocument::fromData(m_XMLData, options, &error);
    if (!m_document) {
        // A document type declaration is never repaired: it is refused as it is.
        if (error.userInfoValue(Platform::XMLDocumentTypeRefusedKey).toBool())
            return VKTActionResult::failureWithError(error);
        TAVREL_LOG(lcQDPXImport, Info).noquote()
            << u"XML Document could not be parsed regularly. Trying to tidy it first. Error: %1"_s
                   .arg(error.debugDescription());
        options.recover = true;
        Platform::Error second;
        m_document = Platform::XMLDocument::fromData(m_XMLData, options, &second);
        if (!m_document)
            return VKTActionResult::failureWithError(second);
        addSummaryItem(VKTQDPXSummaryWarning, driverLocalized("Invalid project file"),
                       driverLocalized("The project file was repaired while reading."));
    }
    // The tree holds all the steps read: the bytes of a large project go now.
    m_XMLData = QByteArray();
    // A document object alone is not enough, because the later steps start from the root element.
    if (!m_document->hasRootElement())
        return VKTActionResult::failureWithError(
            Platform::Error(QDPXImportErrorDomain, VKTQDPXImportErrorCodeNoRoot));
    return VKTActionResult::success();
}

// Looks for the definition's URN in three places and takes the first hit: the namespaces declared
// on the root, then xsi:schemaLocation, then the version attribute. Nothing is returned when none
// of them contains it, which the caller turns into the error for an unsupported file.
std::optional<QString> VKTImportQDPXProjectFromFile::version() const
{
    if (!m_document || !m_document->hasRootElement())
        return std::nullopt;
    const Platform::XMLNode root = m_document->root();
    const QString prefix = VKTQDPXDefinition::urn();
    const auto after = [&](const QString &value) -> std::optional<QString> {
        const qsizetype at = value.indexOf(prefix);
        if (at < 0)
            return std::nullopt;
        // Returns what follows the URN: a namespace made of the URN and "1.0" gives "1.0". The URN
        // may stand anywhere in the value, not only at its start.
        return value.mid(at + prefix.size());
    };
    for (const auto &[declared, URI] : root.declaredNamespaces()) {
        Q_UNUSED(declared)
        if (const auto found = after(URI))
            return found;
    }
    if (const auto location = root.attribute(u"xsi:schemaLocation"_s))
        if (const auto found = after(*location))
            return found;
    if (const auto named = root.attribute(u"version"_s))
        if (const auto found = after(*named))
            return found;
    return std::nullopt;
}

VKTActionResultPtr VKTImportQDPXProjectFromFile::extractQDPXVersionAndInitialiseQDPXDefinition()
{
    if (!m_document || !m_document->hasRootElement())
        return VKTActionResult::failureWithError(
            Platform::Error(VKTErrorDomain, VKTQDPXImportErrorCodeNoRoot));
    const std::optional<QString> found = version();
    if (!found)
        return VKTActionResult::failureWithError(
            Platform::Error(VKTErrorDomain, VKTQDPXImportErrorCodeUnsupported));
    Platform::Error error;
    // Whether the version found is supported is decided here and not in version(), which passes on
    // any text. m_definition stays empty on failure, so QDPXDefinition() returns null then.
    m_definition = VKTQDPXDefinition::makeForImport(*found, &error);
    if (!m_definition)
        return VKTActionResult::failureWithError(error);
    return VKTActionResult::success();
}

void VKTImportQDPXProjectFromFile::validateAgainstSchema()
{
    Platform::Error error;
    if (VKTQDPXXMLGenerator::validateXML(*m_document, *m_definition, &error))
        return;
    // The check only warns: files of other programs break the schema in small ways (REFI-QDA
    // asks importers to be lenient), and each step reads defensively.
    const QStringList problems = error.userInfoValue(Platform::XMLErrorMessagesKey).toStringList();
    QString description = driverLocalized("The project file does not follow the REFI-QDA schema.");
    // The list of single problems is preferred; the general error text only stands in when the
    // list is empty, for instance when the check failed without naming any.
    if (!problems.isEmpty())
        description += u"\n"_s + problems.join(u'\n');
    else if (!error.isNull())
        description += u"\n"_s + error.localizedDescription();
    TAVREL_LOG(lcQDPXImport, Info).noquote()
        << u"The project file does not validate: %1"_s.arg(error.debugDescription());
    addSummaryItem(VKTQDPXSummaryWarning, driverLocalized("Invalid project file"), description);
}

// --- GUIDs and the registry ---

QUuid VKTImportQDPXProjectFromFile::UUIDFromGUID(const QString &GUID)
{
    // The common form needs neither trimming nor the identifier rule's pattern; the all-zero
    // text gives the null UUID (none), as by the rule.
    if (const std::optional<Platform::UUID> plain = Platform::UUID::fromString(GUID))
        return plain->toQUuid();
    if (VKTAdditions::vkt_isEmpty(GUID))
        return {};
    // Set by the rule when the text was no GUID and a UUID had to be derived from it. The member
    // flag holds the warning to one row, however many such identifiers the file contains.
    bool derived = false;
    const QUuid uuid = VKTExchangeIdentifier::UUIDForIdentifier(GUID, &derived);
    if (derived && !m_reportedReplacedIdentifiers) {
        m_reportedReplacedIdentifiers = true;
        addSummaryItem(VKTQDPXSummaryWarning, driverLocalized("Invalid project file"),
                       driverLocalized("Identifiers that are not GUIDs were replaced."));
    }
    return uuid;
}

// Unlike addQDPXCreatedEntityByUUID() this overwrites an entry of the same UUID and adds no row,
// so it belongs before the elements of the file are registered.
void VKTImportQDPXProjectFromFile::registerBuiltIn(Platform::ManagedObject *object)
{
    const QByteArray data = object ? object->value(u"uuidData"_s).toByteArray() : QByteArray();
    // Only 16 bytes make a UUID; fromRfc4122() gives the null UUID for any other length, and
    // objects without a proper identifier would then all share that one key.
    if (data.size() == 16)
        m_createdEntityByUUID.insert(QUuid::fromRfc4122(data), object);
}

// A step may have deleted an object after registering it. Such an object is reported as missing,
// so callers need to test for null but not for deletion.
Platform::ManagedObject *VKTImportQDPXProjectFromFile::createdEntity(const QUuid &uuid) const
{
    Platform::ManagedObject *object = m_createdEntityByUUID.value(uuid);
    return object && !object->isDeleted() ? object : nullptr;
}

namespace {

QString driverEntityDescription(Platform::ManagedObject *object)
{
    auto *entity = dynamic_cast<VKTEntity *>(object);
    const QString kind = entity
        ? VKTEntityView::humanReadableStringForEntityType(entity->entityType())
        : (object ? object->entityName() : QString());
    const QString name = entity ? entity->name() : QString();
    // The two-argument form of arg() fills both places in one pass, so a "%2" inside the kind is
    // left as text. An object that is no entity is described by its entity name and an empty
    // title.
    return u"%1 \"%2\""_s.arg(kind, name);
}

} // namespace

bool VKTImportQDPXProjectFromFile::addQDPXCreatedEntityByUUID(const QUuid &uuid,
                                                              Platform::ManagedObject *object)
{
    // Without a GUID there is nothing to refer to the object by, so this counts as success: many
    // elements may lack one without clashing under the null UUID.
    if (uuid.isNull() || !object)
        return true;
    Platform::ManagedObject *first = m_createdEntityByUUID.value(uuid);
    if (!first) {
        m_createdEntityByUUID.insert(uuid, object);
        return true;
    }
    // Registering the same object again is harmless, which lets addCodesToCreatedEntities() run
    // over codes that are in the registry already.
    if (first == object)
        return true;
    QString text = driverLocalized(
        "Globally unique identifier is not unique. First: %@, second: %@. Please contact support "
        "for the application this project was exported with.");
    text.replace(text.indexOf(u"%@"_s), 2, driverEntityDescription(object));
    text.replace(text.indexOf(u"%@"_s), 2, driverEntityDescription(first));
    addSummaryItem(VKTQDPXSummaryError, driverLocalized("Invalid project file"), text);
    // Two objects of one UUID would break every later merge of the project: the second one is
    // given a UUID of its own, and references by the GUID keep finding the first.
    if (auto *entity = dynamic_cast<VKTEntity *>(object); entity && entity->UUID() == uuid)
        entity->setUUID(QUuid::createUuid());
    return false;
}

// Goes through all codes the project context holds, not just those read from elements, so that
// references by GUID find them too. A clash with another object is handled as for any element,
// with a row and a fresh UUID.
bool VKTImportQDPXProjectFromFile::addCodesToCreatedEntities()
{
    Platform::ManagedObjectContext *project = m_childActionContext.projectContext().get();
    Platform::Error error;
    const auto codes = project->fetch(Platform::FetchRequest(VKTTag::entityName()), &error)
                           .value_or(QList<Platform::ManagedObject *>());
    for (Platform::ManagedObject *object : codes) {
        if (auto *code = dynamic_cast<VKTTag *>(object))
            addQDPXCreatedEntityByUUID(code->UUID(), code);
    }
    return true;
}
