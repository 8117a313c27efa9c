#include "DataImport/VKTEntityCreator.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/NSString+VKTLocalization.h"
#include "EditingActions/VKTCreateTagsAction.h"
#include "EditingActions/VKTPlainTextComment.h"
#include "EntityActions/VKTCheckOrCreateUserAction.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Shell/VKTApplicationState.h"
#include "Shell/VKTConstants.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 entityCreatorNameErrorCode = 262;
constexpr quint64 entityCreatorCodeItemType = 8;

QString entityCreatorLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

} // namespace

VKTEntityCreator::VKTEntityCreator(VKTActionContext &context, VKTProject *project)
    : m_context(context)
    , m_project(project ? project->objectID() : Platform::ObjectID())
    , m_projectObject(project)
{ }

VKTEntityCreator::~VKTEntityCreator() = default;

VKTActionResultPtr VKTEntityCreator::prepare()
{
    Platform::ManagedObjectContext *projectContext = m_context.projectContext().get();
    Platform::Error error;
    auto *project = projectContext && !m_project.isNull()
        ? dynamic_cast<VKTProject *>(projectContext->existingObjectWithID(m_project, &error))
        : nullptr;
    if (!project)
        return error.isNull() ? VKTActionResult::unchanged()
                              : VKTActionResult::failureWithError(error);
    setProjectAndCopyTags(project);
    const auto userStep = std::make_shared<VKTCheckOrCreateUserAction>(project);
    const VKTActionResultPtr result = m_context.performAction(userStep);
    m_user = userStep->user();
    return result;
}

void VKTEntityCreator::setProjectAndCopyTags(VKTProject *project)
{
    m_projectObject = project;
    m_tagsByName.clear();
    m_tagsByUUID.clear();
    m_groupsByName.clear();
    m_groupsByUUID.clear();
    if (!project)
        return;
    for (VKTTag *tag : project->tags()) {
        m_tagsByName.insert(tag->name().toLower(), tag);
        m_tagsByUUID.insert(tag->UUID(), tag);
    }
    for (VKTEntityGroup *group : project->entityGroups()) {
        if (group->itemEntityTypeValue() != entityCreatorCodeItemType)
            continue;
        m_groupsByName.insert(group->name().toLower(), group);
        m_groupsByUUID.insert(group->UUID(), group);
    }
}

bool VKTEntityCreator::tagExists(const QString &name, const QUuid &uuid) const
{
    return m_tagsByName.contains(name.toLower()) && m_tagsByUUID.contains(uuid);
}

bool VKTEntityCreator::groupExists(const QString &name, const QUuid &uuid) const
{
    return m_groupsByName.contains(name.toLower()) && m_groupsByUUID.contains(uuid);
}

VKTEntityGroup *VKTEntityCreator::selectGroup(const QString &, const QUuid &uuid)
{
    m_currentGroup = m_groupsByUUID.value(uuid);
    return m_currentGroup;
}

void VKTEntityCreator::storeTag(VKTTag *tag, const QUuid &uuid)
{
    if (!tag || uuid.isNull())
        return;
    tag->setUUID(uuid);
    m_tagsByUUID.insert(uuid, tag);
}

void VKTEntityCreator::storeGroup(VKTEntityGroup *group, const QUuid &uuid)
{
    if (!group || uuid.isNull())
        return;
    group->setUUID(uuid);
    m_groupsByUUID.insert(uuid, group);
}

void VKTEntityCreator::addToCurrentGroupTag(const QUuid &uuid)
{
    VKTTag *tag = m_tagsByUUID.value(uuid);
    if (m_currentGroup && tag)
        m_currentGroup->includedTagsSet().add(tag);
}

QString VKTEntityCreator::enforceNamingRules(const QString &string)
{
    QString clean;
    clean.reserve(string.size());
    const QString single
        = VKTAdditions::vkt_stringByRemovingLineBreaksAndTrimmingWhitespace(string);
    for (const QChar c : single) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            continue;
        clean.append(c);
    }
    return clean.trimmed();
}

VKTActionResultPtr VKTEntityCreator::createTagWithName(const QString &name)
{
    const QString clean = enforceNamingRules(name);
    if (clean.isEmpty()) {
        m_currentTag = nullptr;
        return VKTActionResult::failureWithError(
            Platform::Error::make(VKTErrorDomain, entityCreatorNameErrorCode,
                                  entityCreatorLocalized("No valid name for code given")));
    }
    if (VKTTag *known = m_tagsByName.value(clean.toLower())) {
        if (VKTApplicationState::sharedInstance().overwriteCodes()) {
            m_currentTag = known;
            return nullptr;
        }
        m_currentTag = nullptr;
        return VKTActionResult::failureWithError(Platform::Error::make(
            VKTErrorDomain, entityCreatorNameErrorCode,
            entityCreatorLocalized("Duplicate code \"%@\"").replace(u"%@"_s, clean)));
    }
    const auto create
        = std::make_shared<VKTCreateTagsAction>(m_projectObject, QStringList { clean });
    const VKTActionResultPtr result = m_context.performAction(create);
    if (result->hasNotCompleted()) {
        m_currentTag = nullptr;
        return result;
    }
    const QList<VKTTag *> tags = create->tags();
    m_currentTag = tags.isEmpty() ? nullptr : tags.first();
    if (!m_currentTag)
        return VKTActionResult::failureWithError(Platform::Error::make(
            VKTErrorDomain, entityCreatorNameErrorCode,
            entityCreatorLocalized("Duplicate code \"%@\"").replace(u"%@"_s, clean)));
    m_tagsByName.insert(clean.toLower(), m_currentTag);
    return VKTActionResult::success();
}

VKTEntityGroup *VKTEntityCreator::createGroupWithName(const QString &name, Platform::Error *error)
{
    Platform::ManagedObjectContext *projectContext = m_context.projectContext().get();
    VKTEntityGroup *group = VKTEntityGroup::insertInManagedObjectContext(projectContext, error);
    if (!group)
        return nullptr;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    group->setItemEntityTypeValue(entityCreatorCodeItemType);
    group->setName(name);
    group->setProject(m_projectObject);
    group->setCreatingUser(m_user);
    group->setModifyingUser(m_user);
    group->setOwner(m_user);
    group->setCreationDate(now);
    group->setModificationDate(now);
    m_groupsByName.insert(name.toLower(), group);
    m_currentGroup = group;
    return group;
}

VKTComment *VKTEntityCreator::createComment(const QString &text, Platform::Error *error)
{
    return VKTPlainTextComment::createComment(m_context, m_user, text, error);
}
