// The project, its library record, its users and the codes of its code book.

#include "QDPXImport/VKTImportQDPXProjectFromFile.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "DataImport/VKTImportCodebookAction.h"
#include "EditingActions/VKTCreateUserAction.h"
#include "EntityActions/VKTCheckOrCreateUserAction.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/XML/XMLDocument.h"
#include "Shell/VKTConstants.h"

using namespace Qt::StringLiterals;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

QString projectLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

} // namespace

VKTActionResultPtr
VKTImportQDPXProjectFromFile::createProjectAndUsers(VKTProjectProxy **newProjectProxy)
{
    const VKTQDPXDefinition &names = *m_definition;
    const Platform::XMLNode root = m_document->root();
    const QString name = root.attributeValue(names.nameAttribute());
    QDateTime creationDate
        = names.dateFromQDXPAttributeString(root.attributeValue(names.creationDateTimeAttribute()));
    if (!creationDate.isValid())
        creationDate = m_importTime;
    const std::optional<QString> basePath = root.attribute(names.basePathAttribute());
    m_externalSourcesBasePathFromProject = basePath.value_or(QString());
    const std::optional<QString> creatingUserGUID
        = root.attribute(names.creatingUserGUIDAttribute());

    Platform::ManagedObjectContext *library = m_childActionContext.libraryContext().get();
    Platform::ManagedObjectContext *projectContext = m_childActionContext.projectContext().get();
    const QUuid projectUUID = QUuid::createUuid();
    Platform::Error error;
    VKTProjectProxy *proxy = nullptr;
    QByteArray proxyUUIDData;
    const auto inLibrary = [&](const std::function<void()> &block) {
        if (library)
            library->performAndWait(block);
        else
            block();
    };
    // The verifier of the empty password is slow to derive by design (a key derivation): it is
    // derived on a thread of its own while the steps and the caller's storing of the project
    // run, and stored in the record after them, whichever way they end (storePasswordVerifier,
    // by the caller or the destructor).
    m_passwordVerifier = std::async(std::launch::async | std::launch::deferred, [projectUUID] {
        return VKTProjectProxy::projectPasswordHashForProjectUUID(projectUUID, QString());
    });
    inLibrary([&] {
        proxy = VKTProjectProxy::insertInManagedObjectContext(library, &error);
        if (!proxy)
            return;
        proxy->setName(name);
        proxy->setUUID(m_projectProxyUUID);
        proxy->setProjectUUID(projectUUID);
        proxy->setLastOpened(m_importTime);
        proxy->setLastSaved(m_importTime);
        proxy->setTransientValue(false);
        proxyUUIDData = proxy->uuidData();
    });
    if (!proxy)
        return VKTActionResult::failureWithError(error);
    VKTProject *project = VKTProject::insertInManagedObjectContext(projectContext, &error);
    if (!project)
        return VKTActionResult::failureWithError(error);
    project->setName(name);
    project->setCreationDate(creationDate);
    project->setModificationDate(m_importTime);
    project->setProjectProxyUUIDData(proxyUUIDData);
    project->setUUID(projectUUID);
    project->setAllowsDuplicateTagQuotationLinksValue(false);

    const auto userStep = std::make_shared<VKTCheckOrCreateUserAction>(project);
    const VKTActionResultPtr checked = m_childActionContext.performAction(userStep);
    if (!checked->isSuccess() && !checked->isUnchanged())
        return checked;
    VKTUser *owner = userStep->user();
    if (!owner)
        return VKTActionResult::failureWithError(Platform::Error(VKTErrorDomain, 262));

    // The built-in objects keep their fixed UUIDs: no element of the file may take one.
    VKTUser *superUser = VKTUser::superUserForManagedObjectContext(projectContext, &error);
    TAVREL_ASSERT(superUser, u"Missing super user"_s);
    registerBuiltIn(superUser);
    registerBuiltIn(owner);

    const Platform::XMLNode users = root.firstChildElement(names.usersElement());
    if (users.isNull()) {
        addSummaryItem(VKTQDPXSummaryInformation, projectLocalized("No User Information Found"),
                       projectLocalized("Project does not contain user information. All user "
                                        "info will be set to the default user."));
    } else {
        for (const Platform::XMLNode &element : users.childElements(names.userElement())) {
            // A User without a name (a repaired file's, say) is named as rows name it, by its
            // GUID: the create-user step refuses a blank name, which would end the import.
            const auto create = std::make_shared<VKTCreateUserAction>(
                project, userfacingElementName(element), std::nullopt);
            const VKTActionResultPtr made = m_childActionContext.performAction(create);
            if (made->hasNotCompleted())
                return made;
            VKTUser *user = create->user();
            if (!user)
                continue;
            const std::optional<QString> GUID = element.attribute(names.GUIDAttribute());
            if (GUID && creatingUserGUID && *GUID == *creatingUserGUID)
                owner = user;
            const QUuid uuid = UUIDFromGUID(GUID);
            if (uuid.isNull())
                continue;
            // The check-or-create user keeps its own UUID when a User element names it (the
            // same name): the file's GUID then names that user in the registry only.
            if (user != userStep->user() && !m_createdEntityByUUID.contains(uuid))
                user->setUUID(uuid);
            if (m_createdEntityByUUID.value(uuid) != user)
                addQDPXCreatedEntityByUUID(uuid, user);
        }
    }

    project->setOwner(owner);
    project->setCreatingUser(owner);
    project->setModifyingUser(owner);
    const QString ownerName = owner->name();
    inLibrary([&] { proxy->setOwnerName(ownerName); });
    superUser->setProject(project);

    m_project = project;
    m_projectProxy = proxy;
    project->setProjectProxy(proxy);
    if (newProjectProxy)
        *newProjectProxy = proxy;

    if (!VKTColor::createDefaultColorsForManagedObjectContext(projectContext, &error)
        && !error.isNull())
        return VKTActionResult::failureWithError(error);
    if (!VKTRelation::createDefaultRelationsForManagedObjectContext(projectContext, &error)
        && !error.isNull())
        return VKTActionResult::failureWithError(error);
    for (const QString &entity : { VKTColor::entityName(), VKTRelation::entityName() }) {
        for (Platform::ManagedObject *object : Store::findAll(*projectContext, entity))
            registerBuiltIn(object);
    }
    createCommentForEntity(project, root, true, true);
    return VKTActionResult::success();
}

VKTActionResultPtr VKTImportQDPXProjectFromFile::createCodes()
{
    const VKTQDPXDefinition &names = *m_definition;
    const Platform::XMLNode codeBook
        = m_document->root().firstDescendantElement(names.codeBookElement());
    if (codeBook.isNull())
        return VKTActionResult::unchanged();
    std::unique_ptr<Platform::XMLDocument> copy = Platform::XMLDocument::fromElement(codeBook);
    // The code book reads GUIDs by the same rule as the rest of the file: each "guid" of the
    // copy is replaced by the UUID the importer gives it.
    const Platform::XMLNode root = copy->root();
    for (Platform::XMLNode node = root; !node.isNull(); node = node.nextInDocumentOrder(root)) {
        if (!node.isElement())
            continue;
        const std::optional<QString> GUID = node.attribute(names.GUIDAttribute());
        if (!GUID)
            continue;
        const QUuid uuid = UUIDFromGUID(*GUID);
        if (!uuid.isNull())
            node.setAttribute(names.GUIDAttribute(), uuid.toString(QUuid::WithoutBraces).toUpper());
    }
    const auto import = std::make_shared<VKTImportCodebookAction>(m_project, copy.get());
    const VKTActionResultPtr result = m_childActionContext.performAction(import);
    // The code-book import leaves its progress task for its caller to end.
    if (m_monitor && import->leftProgressTaskOpen())
        m_monitor->endTask();
    if (result->isFailure()) {
        addSummaryItem(VKTQDPXSummaryError, projectLocalized("Codes"),
                       projectLocalized("Creation of one or more codes failed"));
        return result;
    }
    if (result->hasCompleted())
        addCodesToCreatedEntities();
    return result;
}
