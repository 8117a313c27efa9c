// The version 2 reader's project, users and colours, the change log of every created object and
// the import validation.

#include "ProjectImport/VKTHPRX2Parser.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/NSString+VKTLocalization.h"
#include "EntityActions/VKTCheckOrCreateUserAction.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "Library/NSFileManager+VKTDebug.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/Predicate.h"
#include "ProjectImport/ProjectImportLogging.h"
#include "ProjectImport/VKTHPRXParserDelegate.h"
#include "ProjectImport/VKTImportProjectFromFileAction.h"
#include "ProjectImport/VKTImportProjectPrompts.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

using namespace Qt::StringLiterals;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

// Turns the root, project, user and colour elements of an exchange file into stored objects, fills
// in the change log of created objects and compares the finished store with the element counts.
// The root element comes first, because the project element is ignored without it. The project
// element makes a proxy in the library context, then the project with its owner, super user,
// preset colours and default relations in the project context. One register of UUIDs spans these
// steps, and users and colours are filed under their exchange IDs for later elements to refer to.
// Failures are recorded as a result, which the finalizing steps check before they go on.
QString hprx2ProjectLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// A failure of the import with \a text (a "%llu" is filled with the code) and the import-failed
// suggestion for the file's creator.
Platform::Error hprx2ProjectError(qint64 code, const QString &text,
                                  const VKTHPRXParserDelegate &delegate,
                                  const VKTHPRXCreatorInfo &creator)
{
    // Only the placeholder is replaced. A text without "%llu", such as the one about the missing
    // password hash, passes through unchanged, and the code is then carried by the error alone.
    QString description = text;
    description.replace(u"%llu"_s, QString::number(code));
    return Platform::Error(
        VKTErrorDomain, code,
        VKTImportProjectFromFileAction::userInfoForError(
            description, delegate.defaultErrorRecoverySuggestionForCreatorInfo(&creator), {}));
}

// The number of an exchange ID ("usr_12" → 12): the leading digits after its last "_", 0 when
// there are none. A run too long for a number stays text, never a wrapped value.
QString hprx2NumberOfID(const QString &id)
{
    // An ID without an underscore gives -1 from lastIndexOf, so adding 1 starts the scan at the
    // first character: "12" yields 12 just as "usr_12" does.
    const QStringView rest = QStringView(id).mid(id.lastIndexOf(u'_') + 1);
    qsizetype digits = 0;
    while (digits < rest.size() && rest.at(digits) >= u'0' && rest.at(digits) <= u'9')
        ++digits;
    QStringView number = rest.left(digits);
    // Leading zeros go, but the last digit stays: "usr_007" gives "7" and "usr_000" gives "0".
    // Working on the text means that no digit count can overflow.
    while (number.size() > 1 && number.front() == u'0')
        number = number.mid(1);
    return number.isEmpty() ? u"0"_s : number.toString();
}

// The three components of "RRGGBB" at the offsets 0, 2 and 4; one that cannot be read is
// \a unreadable and clears \a readable.
std::array<quint64, 3> hprx2Components(const QString &text, quint64 unreadable, bool &readable)
{
    std::array<quint64, 3> components {};
    // "FF8000" gives 255, 128 and 0. Each pair is judged alone, so "12G456" keeps 18 and 86 and
    // has just its middle component replaced by the unreadable value.
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        // A view taken past the end of the text is shorter than two characters or empty, so a
        // short text such as "FFF" gives one good pair and two unreadable ones without reading out
        // of bounds.
        const QStringView pair = QStringView(text).mid(2 * i, 2);
        const uint value = pair.size() == 2 ? pair.toUInt(&ok, 16) : 0;
        // toUInt takes a sign or blank as well: both digits must be hexadecimal.
        const bool digits = pair.size() == 2 && std::isxdigit(pair.at(0).toLatin1())
            && std::isxdigit(pair.at(1).toLatin1());
        if (!ok || !digits) {
            readable = false;
            components[size_t(i)] = unreadable;
        } else {
            components[size_t(i)] = value;
        }
    }
    // A text that is too long still yields its first three pairs, but it is reported as unreadable
    // so that the caller warns: "FF8000AA" gives 255, 128 and 0 with the flag cleared. The flag is
    // never set back to true here, which lets one flag serve several calls.
    if (text.size() != 6)
        readable = false;
    return components;
}

// Hex digits in the groups 8-4-4-4-12, nothing around them (but a final line feed, which the
// end of a pattern would also have let through); no braces.
bool isStrictUUIDText(QStringView text)
{
    if (text.size() == 37 && text.back() == u'\n')
        text.chop(1);
    if (text.size() != 36)
        return false;
    // The 36 characters are 32 digits and 4 hyphens. The hyphens stand at 8, 13, 18 and 23, where
    // the groups of 8, 4, 4 and 4 digits end.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-')
                return false;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')
                     || (c >= u'A' && c <= u'F'))) {
            return false;
        }
    }
    return true;
}

} // namespace

// --- Registers ---

QUuid VKTHPRX2Parser::uniqueUUIDFromText(const QString &text, const QString &element,
                                         const QUuid &fresh)
{
    // Whether \a candidate was free, registering it then: one look-up for both.
    const auto registered = [this](const QUuid &candidate) {
        // Inserting a value the set already holds leaves its size as it was, so an unchanged size
        // means that the candidate was taken.
        const qsizetype before = m_registeredUUIDs.size();
        m_registeredUUIDs.insert(candidate);
        return m_registeredUUIDs.size() != before;
    };
    QUuid uuid;
    // Text that is missing or not in the strict form leaves the UUID null and is passed over
    // without a warning. The warning below is for a readable GUID that is already in use.
    if (isStrictUUIDText(text))
        uuid = QUuid::fromString(text);
    if (!uuid.isNull()) {
        if (registered(uuid))
            return uuid;
        warn(u"Duplicate GUID %1 of %2 in the project XML; a new one is given."_s.arg(text,
                                                                                      element));
    }
    // The caller's own candidate, for example the UUID a new object got at its insertion, is
    // preferred to another random one: the caller can then see that nothing changed and skip a
    // write.
    if (!fresh.isNull() && registered(fresh))
        return fresh;
    uuid = QUuid::createUuid();
    m_registeredUUIDs.insert(uuid);
    return uuid;
}

// Makes the UUID the one that following elements, such as comments, belong to. Without an entity
// the UUID becomes current but gets no entry in the look-up table, so a caller that has an object
// must pass it.
void VKTHPRX2Parser::setCurrentEntity(const QUuid &uuid, Platform::ManagedObject *entity)
{
    m_currentEntityUUID = uuid;
    if (entity)
        m_entitiesByUUID.insert(uuid, entity);
}

void VKTHPRX2Parser::warn(const QString &line)
{
    delegate()->warn(line);
}

// --- Root and project ---

bool VKTHPRX2Parser::checkProject()
{
    // Both halves are needed: the project lives in the project context and its proxy in the
    // library. createProjectAndProxy sets the project before the proxy, and a failure in between
    // can leave neither or just one.
    if (m_project && projectProxy())
        return true;
    const Platform::Error missing(
        VKTErrorDomain, 262,
        { { Platform::LocalizedDescriptionKey, u"Missing Project or ProjectProxy entity"_s } });
    // The result is recorded here, so a caller that gets false has only to return and must not
    // record a second failure.
    recordResult(
        VKTActionResult::failureWithError(delegate()->defaultErrorWithUnderlyingError(missing)));
    return false;
}

// Handles the root element once; a repeated call changes nothing. It has to run before the project
// element, since projectElementName turns that away while the root is unseen and the project takes
// over the coding flag read here.
void VKTHPRX2Parser::checkStoredProjectWithAttributes(const Attributes &attributes)
{
    if (m_rootSeen)
        return;
    m_rootSeen = true;
    Platform::Error error;
    // An incompatible creator is recorded as a failure but does not end the method: the flag below
    // is still read, and stopping is left to whoever looks at the recorded result.
    if (!delegate()->isCreatorCompatible(creatorInfo(), &error))
        recordResult(VKTActionResult::failureWithError(error));
    // Without the attribute several codings are not allowed. The value is kept in the reader
    // because no project exists yet to hold it.
    m_allowsMultipleCodings
        = booleanFromString(attributes.value(HPRXDefinition().attAllowDuplicateCodings()), false);
}

// Finds the name in steps: the cleaned element name, then the cleaned name of the imported file,
// then the rule's own base name. The chosen one is made unique last, because cleaning can turn two
// different names into the same one.
QString VKTHPRX2Parser::projectNameForElementName(const QString &elementName) const
{
    Platform::ManagedObjectContext *projectContext = actionContext()->projectContext().get();
    Platform::ManagedObjectContext *library = actionContext()->libraryContext().get();
    const VKTEntityNameRule rule = VKTEntityNameRule::ruleWithResultType(
        VKTResultTypeWithEntityType(VKTEntityTypeProject), projectContext, library);
    QString base = rule.cleanNameForName(elementName);
    // completeBaseName cuts at the last dot only, so a file called "Survey.2.xml" offers
    // "Survey.2".
    if (base.isEmpty())
        base = rule.cleanNameForName(QFileInfo(delegate()->URL().toLocalFile()).completeBaseName());
    if (base.isEmpty())
        base = rule.baseName();
    const QString name = rule.uniqueNameWithBaseName(base);
    // An empty answer from the uniqueness step falls back to the base, so the project is not left
    // without a name on that account.
    return name.isEmpty() ? base : name;
}

// Decides whether a project element may be used at all. No value means that it must be skipped,
// while an empty string is a valid answer for an element without a name, which
// projectNameForElementName then replaces.
std::optional<QString> VKTHPRX2Parser::projectElementName(const Attributes &attributes)
{
    if (!m_rootSeen)
        return std::nullopt;
    // Either half counts as a project already made, so a creation that got as far as the project
    // is not started again by a further element.
    if (m_project || projectProxy()) {
        warn(u"A second project element in the project XML is skipped."_s);
        return std::nullopt;
    }
    return VKTAdditions::vkt_stringByReplacingXMLEscapes(
        attributes.value(HPRXDefinition().attName()));
}

// Checks the password attribute before anything is created, so that a file without one leaves no
// proxy or project behind. Then come the dates, the UUID, the creation itself and, last, the
// question for the password.
void VKTHPRX2Parser::createProjectWithAttributes(const Attributes &attributes)
{
    const std::optional<QString> elementName = projectElementName(attributes);
    if (!elementName)
        return;
    const VKTHPRXDefinition &names = HPRXDefinition();
    setTaskName(hprx2ProjectLocalized("Importing project information"));

    const QString pass = attributes.value(names.attPassword());
    // XML escapes are resolved before the hex digits are decoded, since the decoder works on the
    // plain text of the attribute.
    const QByteArray passwordHash
        = VKTAdditions::vkt_dataFromHexValues(VKTAdditions::vkt_stringByReplacingXMLEscapes(pass));
    // A value too short for one byte is no verifier either: the password window needs one.
    if (pass.isNull() || passwordHash.isEmpty()) {
        recordResult(VKTActionResult::failureWithError(
            hprx2ProjectError(134, hprx2ProjectLocalized("Missing Password hash in HPRX"),
                              *delegate(), creatorInfo())));
        return;
    }

    const QDateTime creationDate = dateFromString(attributes.value(names.attCreationDate()));
    QDateTime modificationDate = dateFromString(attributes.value(names.attModificationDate()));
    // A file with just a creation date counts as last modified on that date. With neither date
    // both stay invalid and the setters below are skipped.
    if (!modificationDate.isValid())
        modificationDate = creationDate;
    // The UUID is registered before the creation, so the users, presets and relations made there
    // meet a register that already holds it. The proxy needs the same value to name its project.
    const QUuid projectUUID
        = uniqueUUIDFromText(attributes.value(names.attGUID()), names.kProject());
    // Just the ID is kept here; finalizeProject looks up the user when the user elements have been
    // read, wherever they stand in the file.
    m_projectAuthorID = attributes.value(names.attCreatingUser());

    if (!createProjectAndProxy(*elementName, projectUUID, &passwordHash))
        return;
    // The creation gave the project the reader's time; a file without dates keeps it.
    if (creationDate.isValid())
        m_project->setCreationDate(creationDate);
    if (modificationDate.isValid())
        m_project->setModificationDate(modificationDate);
    // The UUID must be set before the password is asked for: askForPasswordHash checks the hash
    // together with the project's UUID, and another UUID would give another answer.
    m_project->setUUID(projectUUID);

    // Comments that follow the project element now belong to the project.
    setCurrentEntity(projectUUID, m_project);
    m_project->setAllowsDuplicateTagQuotationLinksValue(m_allowsMultipleCodings);
    askForPasswordHash(passwordHash);
}

// Makes the proxy in the library and then the project that belongs to it. It returns false after
// recording the failure; the proxy becomes the reader's own once the project exists. A null hash
// leaves the proxy's password hash untouched.
bool VKTHPRX2Parser::createProjectAndProxy(const QString &elementName, const QUuid &projectUUID,
                                           const QByteArray *passwordHash)
{
    const QString name = projectNameForElementName(elementName);
    Platform::ManagedObjectContext *library = actionContext()->libraryContext().get();
    Platform::Error error;
    VKTProjectProxy *proxy = nullptr;
    // The proxy belongs to the library context, so it is made and filled inside that context's
    // block. The block runs to its end before the call returns, which is why the locals may be
    // captured by reference.
    library->performAndWait([&] {
        proxy = VKTProjectProxy::insertInManagedObjectContext(library, &error);
        if (!proxy)
            return;
        proxy->setName(name);
        proxy->setUUID(projectProxyUUID());
        proxy->setProjectUUID(projectUUID);
        proxy->setLastOpened(nowDate());
        proxy->setLastSaved(nowDate());
        // The caller of a transient import deletes the project after use; should it never come
        // to that, the library's clean-up at the next start does.
        proxy->setTransientValue(isTransient());
        if (passwordHash)
            proxy->setPasswordHash(*passwordHash);
    });
    if (!proxy) {
        recordResult(VKTActionResult::failureWithError(error));
        return false;
    }
    // A failure here returns before setProjectProxy, so the reader has no proxy and checkProject
    // reports the project as missing.
    const VKTActionResultPtr created = createProjectWithProxy(proxy);
    if (created->hasNotCompleted()) {
        recordResult(created);
        return false;
    }
    setProjectProxy(proxy);
    return true;
}

// Fills the project context with what a new project needs, in an order that matters: the project,
// its current user, the super user, the default colours and the default relations. The reader's
// members for project and users are set at the very end, so a failure on the way leaves them as
// they were.
VKTActionResultPtr VKTHPRX2Parser::createProjectWithProxy(VKTProjectProxy *proxy)
{
    VKTActionContext &context = *actionContext();
    Platform::ManagedObjectContext *projectContext = context.projectContext().get();
    Platform::ManagedObjectContext *library = context.libraryContext().get();
    QString name;
    QUuid proxyUUID;
    // Name and UUID are copied out within the library's block, because the proxy is an object of
    // that context while the code below works in the project's.
    library->performAndWait([&] {
        name = proxy->name();
        proxyUUID = proxy->UUID();
    });

    Platform::Error error;
    VKTProject *project = VKTProject::insertInManagedObjectContext(projectContext, &error);
    if (!project)
        return VKTActionResult::failureWithError(error);
    project->setName(name);
    // These times are provisional; createProjectWithAttributes replaces them with the dates of the
    // file where it has valid ones.
    project->setCreationDate(nowDate());
    project->setModificationDate(nowDate());
    project->setProjectProxyUUID(proxyUUID);

    const auto userStep = std::make_shared<VKTCheckOrCreateUserAction>(project);
    const VKTActionResultPtr userResult = context.performAction(userStep);
    if (userResult->hasNotCompleted())
        return userResult;
    VKTUser *user = userStep->user();
    if (!user)
        return VKTActionResult::failureWithError(delegate()->defaultErrorWithUnderlyingError({}));
    // A user the step made carries this installation's UUID, which a user of the file may have
    // too (exported here under another name): two objects of one UUID fail the save.
    if (userResult->isSuccess() && m_registeredUUIDs.contains(user->UUID())) {
        warn(u"The current user \"%1\" shares its GUID with a user of the file; a new one is "
             u"given."_s.arg(user->name()));
        user->setUUID(QUuid::createUuid());
    }
    // From here on an element with this GUID gets a different one, so the owner stays distinct
    // from objects that are read later.
    m_registeredUUIDs.insert(user->UUID());
    project->setOwner(user);
    project->setCreatingUser(user);
    project->setModifyingUser(user);
    // The owner's name is read outside the block and handed over as a string, so the library's
    // block does not touch an object of the project context.
    const QString ownerName = user->name();
    library->performAndWait([&] { proxy->setOwnerName(ownerName); });

    VKTUser *superUser = VKTUser::superUserForManagedObjectContext(projectContext, &error);
    if (!superUser)
        return VKTActionResult::failureWithError(error);
    superUser->setProject(project);
    m_registeredUUIDs.insert(superUser->UUID());
    // False alone is no failure: the import stops only when an error is given as well. The same
    // holds for the relations below.
    if (!VKTColor::createDefaultColorsForManagedObjectContext(projectContext, &error)
        && !error.isNull())
        return VKTActionResult::failureWithError(error);
    if (!VKTRelation::createDefaultRelationsForManagedObjectContext(projectContext, &error)
        && !error.isNull())
        return VKTActionResult::failureWithError(error);
    // The presets and default relations keep their fixed UUIDs: the file's elements of them are
    // found by those, and no new object of the file may take one.
    for (const QString &entity : { VKTColor::entityName(), VKTRelation::entityName() }) {
        for (Platform::ManagedObject *object : Store::findAll(*projectContext, entity)) {
            const QByteArray data = object->value(u"uuidData"_s).toByteArray();
            // A UUID is 16 bytes; data of another length would not convert to one and is left out
            // of the register.
            if (data.size() == 16)
                m_registeredUUIDs.insert(QUuid::fromRfc4122(data));
        }
    }
    // Set last and together: a project that is set therefore implies that both users are there,
    // which finalizeProject and the change log rely on.
    m_user = user;
    m_superUser = superUser;
    m_project = project;
    return VKTActionResult::success();
}

// Asks for the password unless the hash stands for an empty one. Without a prompt hook the import
// fails, and a refused or closed prompt ends it as cancelled rather than failed.
void VKTHPRX2Parser::askForPasswordHash(const QByteArray &hash)
{
    // The check takes the project's UUID beside the hash, so the project must carry its final UUID
    // by now.
    if (VKTProjectProxy::isEmptyPassword(hash, m_project->UUID()))
        return;
    const auto &ask = VKTImportProjectPrompts::hooks().askPassword;
    if (!ask) {
        recordResult(VKTActionResult::failureWithError(hprx2ProjectError(
            262,
            hprx2ProjectLocalized("This project is protected by a password and cannot be "
                                  "imported without the user interface. (Error code: %llu)"),
            *delegate(), creatorInfo())));
        return;
    }
    bool accepted = false;
    const QUuid projectUUID = m_project->UUID();
    // The lambda writes to a local by reference, which works because both ways of running it below
    // finish before this method goes on.
    const auto question = [&] { accepted = ask(hash, projectUUID); };
    // The reader waits, without a limit, for the window on the main thread.
    if (Platform::isMainThread())
        question();
    else
        actionContext()->performUserInteraction(question);
    if (!accepted)
        recordResult(VKTActionResult::cancelled());
}

// Settles ownership once the users are known. It needs m_user, which is set together with
// m_project, hence the test at the start.
void VKTHPRX2Parser::finalizeProject()
{
    if (!m_project)
        return;
    // The second list holds users without an ID and those whose ID a later element took over;
    // without it they would end up with no project and no owner.
    for (VKTUser *user : m_users.values() + m_usersWithoutID) {
        // An owner given earlier is kept; creator and modifier then follow whichever owner the
        // user has.
        if (!user->owner())
            user->setOwner(m_user);
        user->setCreatingUser(user->owner());
        user->setModifyingUser(user->owner());
        if (!user->project())
            user->setProject(m_project);
    }
    // An author ID that is missing or names no user read from the file falls back to the current
    // user, so the project has an owner in either case.
    VKTUser *author = m_users.value(m_projectAuthorID, m_user);
    if (!author)
        author = m_user;
    m_project->setOwner(author);
    m_project->setCreatingUser(author);
    m_project->setModifyingUser(author);
}

// Runs the steps that need all elements to be read, in a fixed order: queries, comments, network
// nodes, removal of temporary files, figures. After each of the first three a recorded failure
// ends the method, so the files are removed and the figures written only for an import that got
// through.
void VKTHPRX2Parser::finalizeImport()
{
    if (!m_rootSeen || !checkProject())
        return;
    // A file without a queries section still gives its smart entities their queries (or fails
    // as one with the section would).
    if (!m_queriesFinalized) {
        if (!m_smartTagsByQueryTermID.isEmpty() || !m_smartGroupsByQueryTermID.isEmpty())
            warn(u"The project XML has smart codes or groups but no queries section."_s);
        finalizeQueries();
        if (abortedByActionResult()->hasNotCompleted())
            return;
    }
    createComments();
    if (abortedByActionResult()->hasNotCompleted())
        return;
    createNetworkNodes();
    if (abortedByActionResult()->hasNotCompleted())
        return;
    for (const QString &file : std::as_const(m_temporaryLinkedContentFilesToRemoveAfterSuccess)) {
        // A file that cannot be removed does not fail the import, as the project is complete by
        // this point.
        Platform::Error ignored;
        VKTDebug::vkt_removeItemAtURL(QUrl::fromLocalFile(file), &ignored);
    }
    m_temporaryLinkedContentFilesToRemoveAfterSuccess.clear();

    // Last, because the counts must include what the steps above created and the owner must be the
    // final one.
    recordProjectFigures();
}

// Copies the owner's name and four counts to the proxy, where the library can show them without
// opening the project.
void VKTHPRX2Parser::recordProjectFigures()
{
    Platform::ManagedObjectContext *projectContext = actionContext()->projectContext().get();
    const auto count = [&](const QString &entity) {
        // A negative count becomes 0; converted to an unsigned number as it is, -1 would turn into
        // 18446744073709551615.
        return quint64(qMax<qint64>(0, Store::countOf(*projectContext, entity)));
    };
    // The counts are taken before the library's block starts, so the block receives plain numbers
    // and makes no query in the project context.
    const quint64 documents = count(u"Document"_s);
    const quint64 quotations = count(u"Quotation"_s);
    const quint64 tags = count(u"Tag"_s);
    const quint64 memos = count(u"Memo"_s);
    const QString ownerName = m_project->owner() ? m_project->owner()->name() : QString();
    VKTProjectProxy *proxy = projectProxy();
    actionContext()->libraryContext()->performAndWait([&] {
        proxy->setOwnerName(ownerName);
        proxy->setNumberOfDocumentsValue(documents);
        proxy->setNumberOfQuotationsValue(quotations);
        proxy->setNumberOfTagsValue(tags);
        proxy->setNumberOfMemosValue(memos);
    });
}

// --- Users and colours ---

void VKTHPRX2Parser::createUserWithAttributes(const Attributes &attributes)
{
    const VKTHPRXDefinition &names = HPRXDefinition();
    const QString id = attributes.value(names.attID());
    Platform::ManagedObjectContext *projectContext = actionContext()->projectContext().get();
    const VKTEntityNameRule rule = VKTEntityNameRule::ruleWithResultType(
        VKTResultTypeWithEntityType(VKTEntityTypeUser), projectContext);
    // The substitute name is built from the exchange ID: a user with the ID "usr_12" and no name
    // becomes "User 12" in English.
    const QString numbered = hprx2ProjectLocalized("User") + u' ' + hprx2NumberOfID(id);
    QString name = VKTAdditions::vkt_stringByReplacingXMLEscapes(attributes.value(names.attName()));
    name = rule.cleanNameForName(name.isEmpty() ? numbered : name);
    // A name of blanks or invisible characters alone cleans to nothing.
    if (name.isEmpty())
        name = rule.cleanNameForName(numbered);
    setTaskName(hprx2ProjectLocalized("Importing user \"%@\"").replace(u"%@"_s, name));

    const QUuid uuid = uniqueUUIDFromText(attributes.value(names.attGUID()), names.kUser());
    Platform::Error error;
    // A user already stored under this UUID is taken over and updated, so the element does not
    // produce a second object with the same UUID.
    auto *user = dynamic_cast<VKTUser *>(Store::findFirstByAttribute(
        *projectContext, VKTUser::entityName(), u"uuidData"_s, uuid.toRfc4122(), &error));
    if (!user) {
        user = VKTUser::insertInManagedObjectContext(projectContext, &error);
        if (!user) {
            recordResult(VKTActionResult::failureWithError(error));
            return;
        }
        user->setUUID(uuid);
    }
    QString candidate = name;
    // Names are compared without regard to case, so "Anna" and "ANNA" collide: the second becomes
    // "ANNA (2)". The accepted form is registered too, which makes it count for the users that
    // follow.
    for (quint64 counter = 2; m_userNamesFolded.contains(candidate.toCaseFolded()); ++counter)
        candidate += u" ("_s + QString::number(counter) + u')';
    m_userNamesFolded.insert(candidate.toCaseFolded());
    user->setName(candidate);
    // Users get the fixed past date instead of the time of the import; the user element is not
    // asked for dates of its own.
    user->setCreationDate(pastDate());
    user->setModificationDate(pastDate());
    if (id.isNull()) {
        warn(u"A user element without an ID (\"%1\") is kept, but nothing can refer to it."_s.arg(
            candidate));
        m_usersWithoutID.append(user);
    } else {
        // The later of two elements of one ID is the one the ID names; the earlier stays a
        // user of the project.
        if (VKTUser *earlier = m_users.value(id); earlier && earlier != user) {
            warn(u"Duplicate user ID %1 in the project XML; the later user is the one it names."_s
                     .arg(id));
            m_usersWithoutID.append(earlier);
        }
        m_users.insert(id, user);
    }
    setCurrentEntity(uuid, user);
}

// Looks for a colour to reuse before it makes one: first by GUID, then by equal components.
// Whichever is found or made is filed under the element's ID, so elements that name the ID get the
// shared object.
void VKTHPRX2Parser::createColorWithAttributes(const Attributes &attributes)
{
    const VKTHPRXDefinition &names = HPRXDefinition();
    const QString id = attributes.value(names.attID());
    const QString guid = attributes.value(names.attGUID());
    Platform::ManagedObjectContext *projectContext = actionContext()->projectContext().get();
    const auto file = [&](VKTColor *color) {
        // A colour without an ID cannot be referred to, so it gets no entry, though it may still
        // be created.
        if (!id.isNull())
            m_colors.insert(id, color);
    };

    const QUuid named = QUuid::fromString(guid);
    static const QRegularExpression strict(
        u"^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"_s);
    // QUuid::fromString also reads text with braces, so the strict pattern decides whether the
    // GUID is used for the look-up.
    if (!named.isNull() && strict.match(guid).hasMatch()) {
        if (auto *found = dynamic_cast<VKTColor *>(Store::findFirstByAttribute(
                *projectContext, VKTColor::entityName(), u"uuidData"_s, named.toRfc4122()))) {
            file(found);
            return;
        }
    }

    const QString rgb = attributes.value(names.attRGB());
    const QString rgbBG = attributes.value(names.attRGBBG());
    bool readable = true;
    // Unreadable parts become 0 in front and 255 behind. Both calls share one flag, so a single
    // warning covers the whole colour.
    const auto foreground = hprx2Components(rgb, 0, readable);
    const auto background = hprx2Components(rgbBG, 255, readable);
    if (!readable)
        warn(u"Colour %1 has an unreadable value (\"%2\", \"%3\"); what cannot be read is black "
             u"in front and white behind."_s.arg(id, rgb, rgbBG));
    // All six components must agree. A match drops the element's own GUID and name in favour of
    // the stored colour's.
    const Platform::Predicate same = Platform::Predicate::andPredicate({
        Platform::Predicate::equal(u"foregroundRed"_s, qint64(foreground[0])),
        Platform::Predicate::equal(u"foregroundGreen"_s, qint64(foreground[1])),
        Platform::Predicate::equal(u"foregroundBlue"_s, qint64(foreground[2])),
        Platform::Predicate::equal(u"backgroundRed"_s, qint64(background[0])),
        Platform::Predicate::equal(u"backgroundGreen"_s, qint64(background[1])),
        Platform::Predicate::equal(u"backgroundBlue"_s, qint64(background[2])),
    });
    if (auto *found = dynamic_cast<VKTColor *>(
            Store::findFirst(*projectContext, VKTColor::entityName(), same))) {
        file(found);
        return;
    }
    Platform::Error error;
    VKTColor *color = VKTColor::insertInManagedObjectContext(projectContext, &error);
    if (!color) {
        recordResult(VKTActionResult::failureWithError(error));
        return;
    }
    color->setForegroundRedValue(foreground[0]);
    color->setForegroundGreenValue(foreground[1]);
    color->setForegroundBlueValue(foreground[2]);
    color->setBackgroundRedValue(background[0]);
    color->setBackgroundGreenValue(background[1]);
    color->setBackgroundBlueValue(background[2]);
    const QString name = attributes.value(names.attName());
    // A colour without a name is called by its RGB text, for example "FF8000".
    color->setName(name.isEmpty() ? rgb : name);
    // The UUID is drawn only now, because a reused colour must not register the element's GUID as
    // taken.
    color->setUUID(uniqueUUIDFromText(guid, names.kColorWithName()));
    file(color);
}

// --- Change log and validation ---

const VKTHPRX2Parser::ElementNames &VKTHPRX2Parser::elementNames()
{
    // The names are fetched from the vocabulary once and then shared by reference, which spares a
    // look-up for each attribute of each element.
    if (!m_elementNames) {
        const VKTHPRXDefinition &names = HPRXDefinition();
        m_elementNames = ElementNames { names.attID(),
                                        names.attName(),
                                        names.attGUID(),
                                        HPRXName(u"attNumber"),
                                        HPRXName(u"kQuotation"),
                                        HPRXName(u"kTag"),
                                        names.attCreatingUser(),
                                        names.attCreationDate(),
                                        names.attOwner(),
                                        names.attModificationDate(),
                                        names.attModificationUser() };
    }
    return *m_elementNames;
}

// Writes owner, creator, modifier and both dates, as far as the object's entity has them. Missing
// or unknown values fall back step by step: an element that has only a creating user gets that
// user as owner and modifier too, and one without a usable creation date gets the past date for
// both dates unless it has a modification date.
void VKTHPRX2Parser::populateChangelogOfEntity(Platform::ManagedObject *object,
                                               const Attributes &attributes,
                                               bool fallbackToSuperUser)
{
    if (!object)
        return;
    const ElementNames &names = elementNames();
    // Which of the change log's keys the entity has, looked up once per run of one kind.
    const Platform::EntityDescription &entity = object->entity();
    // The entity is compared by address, so the five look-ups are repeated only when an object of
    // another kind comes along.
    if (&entity != m_changelogKeys.entity) {
        m_changelogKeys.entity = &entity;
        m_changelogKeys.owner = entity.hasRelationship(u"owner"_s);
        m_changelogKeys.creatingUser = entity.hasRelationship(u"creatingUser"_s);
        m_changelogKeys.creationDate = entity.hasAttribute(u"creationDate"_s);
        m_changelogKeys.modificationDate = entity.hasAttribute(u"modificationDate"_s);
        m_changelogKeys.modifyingUser = entity.hasRelationship(u"modifyingUser"_s);
    }
    const ChangelogKeys &keys = m_changelogKeys;
    // The last resort for the users is the current user, or the super user if the caller asks for
    // it.
    VKTUser *fallback = fallbackToSuperUser ? m_superUser : m_user;
    const auto userOf = [&](const QString &attribute, VKTUser *otherwise) {
        const QString id = attributes.value(attribute);
        // An ID that names no user read from the file is treated like a missing attribute and does
        // not raise a warning.
        VKTUser *user = id.isNull() ? nullptr : m_users.value(id);
        return user ? user : otherwise;
    };
    VKTUser *creatingUser = userOf(names.creatingUser, fallback);
    QDateTime creationDate = dateFromString(attributes.value(names.creationDate));
    if (!creationDate.isValid())
        creationDate = pastDate();
    if (keys.owner)
        object->setToOne(u"owner"_s, userOf(names.owner, creatingUser));
    if (keys.creatingUser)
        object->setToOne(u"creatingUser"_s, creatingUser);
    if (keys.creationDate)
        object->setValue(u"creationDate"_s, creationDate);
    if (keys.modificationDate) {
        const QDateTime modified = dateFromString(attributes.value(names.modificationDate));
        object->setValue(u"modificationDate"_s, modified.isValid() ? modified : creationDate);
    }
    if (keys.modifyingUser)
        object->setToOne(u"modifyingUser"_s, userOf(names.modificationUser, creatingUser));
}

// Compares the store with the element counts kept while reading. It is a diagnosis only: a
// mismatch is logged, no result is recorded and nothing is changed, so the import still stands.
void VKTHPRX2Parser::validateProject()
{
    Platform::ManagedObjectContext *projectContext = actionContext()->projectContext().get();
    const auto count = [&](std::initializer_list<const char16_t *> entities) {
        qint64 sum = 0;
        // A negative count enters the sum as 0, so it cannot cancel out the objects of another
        // entity in the same row.
        for (const char16_t *entity : entities)
            sum += qMax<qint64>(0, Store::countOf(*projectContext, QString::fromUtf16(entity)));
        return sum;
    };
    const ElementCounts &n = m_counts;
    const qint64 users = count({ u"User" });
    const struct
    {
        bool matches;
        const char *message;
    } rows[] = {
        { users == n.numUsers || users == n.numUsers + 1, "Number mismatch for users" },
        { count({ u"Color" }) == n.numColors, "Number mismatch for colors" },
        { count({ u"Document" }) == n.numDocs, "Number mismatch for documents" },
        { count({ u"Comment" }) == n.numComments, "Number mismatch for comments" },
        { count({ u"Memo" }) == n.numMemos, "Number mismatch for memos" },
        { count({ u"Layer" }) == n.numLayers, "Number mismatch for layers" },
        { count({ u"Quotation" }) == n.numQuotations, "Number mismatch for quotations" },
        { count({ u"Medium" }) == n.numMedia, "Number mismatch for media" },
        { count({ u"Tag" }) == n.numTags, "Number mismatch for tags" },
        { count({ u"Network" }) == n.numNetworks, "Number mismatch for networks" },
        { count({ u"DocumentNode", u"EntityGroupNode", u"LayerNode", u"MemoNode", u"NetworkNode",
                  u"QuotationNode", u"TagNode" })
              == n.numNetworkNodes,
          "Number mismatch for network nodes" },
        { count({ u"EntityGroup" })
              == n.numDocGroups + n.numTagGroups + n.numMemoGroups + n.numNetworkGroups,
          "Number mismatch for groups" },
        { count({ u"TagTagLink" }) == n.numTagTagLinks, "Number mismatch for tag-tag links" },
        { count({ u"MemoTagLink" }) == n.numMemoTagLinks, "Number mismatch for memo-tag links" },
        { count({ u"MemoMemoLink" }) == n.numMemoMemoLinks, "Number mismatch for memo-memo links" },
        { count({ u"MemoQuotationLink" }) == n.numMemoQuotationLinks,
          "Number mismatch for memo-quotation links" },
        { count({ u"QuotationQuotationLink" }) == n.numQuotatonQuotationLinks,
          "Number mismatch for quotation-quotation links" },
        { count({ u"TagQuotationLink" }) == n.numTagQuotationLinks,
          "Number mismatch for tag-quotation links" },
    };
    // Only the first mismatch in the order of the table is logged. The table itself is complete
    // before the loop starts, so all counts have been queried by then.
    for (const auto &row : rows) {
        if (!row.matches) {
            TAVREL_LOG(lcProjectImport, Info).noquote()
                << u"Project import validation failed: %1"_s.arg(QString::fromUtf8(row.message));
            return;
        }
    }
}
