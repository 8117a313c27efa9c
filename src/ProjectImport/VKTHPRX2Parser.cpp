#include "ProjectImport/VKTHPRX2Parser.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSString+VKTLocalization.h"
#include "EntityActions/VKTCheckOrCreateUserAction.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "ProjectImport/VKTHPRXParserDelegate.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

VKTHPRX2Parser::VKTHPRX2Parser(quint64 version, const VKTHPRXCreatorInfo &creator,
                               const Platform::TextSpool &spool, bool transient,
                               VKTHPRXParserDelegate *delegate)
    : VKTHPRXParser(version, creator, spool, transient, delegate)
{ }

void VKTHPRX2Parser::startElement(Platform::XMLEventParser &parser, const QString &name,
                                  const Platform::XMLAttributes &attributes)
{
    Q_UNUSED(parser);
    const VKTHPRXDefinition &definition = HPRXDefinition();
    if (!m_rootSeen && name.compare(definition.kHPRXHeader(), Qt::CaseInsensitive) == 0) {
        m_rootSeen = true;
        Platform::Error error;
        if (!delegate()->isCreatorCompatible(creatorInfo(), &error))
            abortWithResult(VKTActionResult::failureWithError(error));
        return;
    }
    const auto project = definition.name(u"kProject"_s);
    if (m_rootSeen && project && name.compare(*project, Qt::CaseInsensitive) == 0) {
        const auto attName = definition.name(u"attName"_s);
        if (attName)
            m_projectName = attributes.value(*attName);
    }
}

void VKTHPRX2Parser::didEndElement(Platform::XMLEventParser &, const QString &name)
{
    if (m_rootSeen && !m_projectCreated
        && name.compare(HPRXDefinition().kHPRXHeader(), Qt::CaseInsensitive) == 0)
        createProject();
}

void VKTHPRX2Parser::createProject()
{
    m_projectCreated = true;
    VKTActionContext &context = *actionContext();
    Platform::ManagedObjectContext *projectContext = context.projectContext().get();
    Platform::ManagedObjectContext *library = context.libraryContext().get();

    const VKTEntityNameRule rule = VKTEntityNameRule::ruleWithResultType(
        VKTResultTypeWithEntityType(VKTEntityTypeProject), projectContext, library);
    QString base = rule.cleanNameForName(m_projectName);
    if (base.isEmpty())
        base = rule.cleanNameForName(QFileInfo(delegate()->URL().toLocalFile()).completeBaseName());
    if (base.isEmpty())
        base = rule.baseName();
    const QString name = rule.uniqueNameWithBaseName(base);

    Platform::Error error;
    VKTProjectProxy *proxy = nullptr;
    library->performAndWait([&] {
        proxy = VKTProjectProxy::insertInManagedObjectContext(library, &error);
        if (proxy) {
            proxy->setUUID(projectProxyUUID());
            proxy->setName(name.isEmpty() ? base : name);
        }
    });
    if (!proxy) {
        abortWithResult(VKTActionResult::failureWithError(error));
        return;
    }
    VKTProject *project = VKTProject::insertInManagedObjectContext(projectContext, &error);
    if (!project) {
        abortWithResult(VKTActionResult::failureWithError(error));
        return;
    }
    project->setName(proxy->name());
    project->setCreationDate(nowDate());
    project->setModificationDate(nowDate());
    project->setProjectProxyUUID(proxy->UUID());
    library->performAndWait([&] {
        proxy->setProjectUUID(project->UUID());
        proxy->resetPassword(QString(u""_s));
    });

    const auto userStep = std::make_shared<VKTCheckOrCreateUserAction>(project);
    const VKTActionResultPtr userResult = context.performAction(userStep);
    if (userResult->hasNotCompleted()) {
        abortWithResult(userResult);
        return;
    }
    VKTUser *user = userStep->user();
    project->setOwner(user);
    project->setCreatingUser(user);
    project->setModifyingUser(user);
    VKTUser *superUser = VKTUser::superUserForManagedObjectContext(projectContext, &error);
    if (superUser) {
        superUser->setProject(project);
        VKTColor::createDefaultColorsForManagedObjectContext(projectContext, &error);
    }
    if (error.isNull())
        VKTRelation::createDefaultRelationsForManagedObjectContext(projectContext, &error);
    if (!error.isNull()) {
        abortWithResult(VKTActionResult::failureWithError(error));
        return;
    }
    const QString ownerName = user ? user->name() : QString();
    library->performAndWait([&] {
        proxy->setOwnerName(ownerName);
        proxy->setLastOpened(nowDate());
        proxy->setLastSaved(nowDate());
    });
    setProjectProxy(proxy);
}
