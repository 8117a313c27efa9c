/*
 * Gives entities a new colour, or clears it, working from object IDs rather than pointers. The
 * constructor records each entity's ID together with whether that entity has the colour
 * relationship at all. Validation and performing both resolve the IDs afresh in the action's
 * project context through colorIn() and targets(), so they share one test for what would change.
 * Validation only reads, while performing writes and relies on null targets to skip entities.
 */
#include "ActionsUI/VKTChangeEntityColorAction.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTProject.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"

#include <QDateTime>

using namespace Qt::StringLiterals;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

constexpr qint64 VKTErrorCodeEntityWithoutColor = 516;
const QString colorKey = u"color"_s;

Platform::Error entityWithoutColorError()
{
    // The number is put in after the lookup, so the localized text has to keep the %llu
    // placeholder.
    return Platform::Error::make(
        VKTErrorDomain, VKTErrorCodeEntityWithoutColor,
        VKTLocalization::VKTLocalizedString("Entity has no color. (Error code: %llu)",
                                            u"Entity has no color. (Error code: %llu)"_s)
            .replace(u"%llu"_s, QString::number(VKTErrorCodeEntityWithoutColor)));
}

// The colour in \a context; none for no colour. Nothing, with the lookup's error, when the
// context does not have it.
std::optional<VKTColor *> colorIn(const Platform::ObjectID &id,
                                  Platform::ManagedObjectContext &context, Platform::Error *error)
{
    // This is a filled optional holding a null pointer, which callers tell apart from the empty
    // one returned on failure.
    if (id.isNull())
        return nullptr;
    auto *color = dynamic_cast<VKTColor *>(context.existingObjectWithID(id, error));
    if (!color) {
        // An object of another class fails the cast without the lookup reporting an error, so one
        // is filled in here.
        if (error && error->isNull())
            *error = Platform::Error(Platform::CocoaErrorDomain, 133000);
        return std::nullopt;
    }
    return color;
}

} // namespace

VKTChangeEntityColorAction::VKTChangeEntityColorAction(const QList<VKTEntity *> &entities,
                                                       VKTColor *color)
    : m_color(color ? color->objectID() : Platform::ObjectID())
{
    for (VKTEntity *entity : entities) {
        // Nulls and repeats are dropped: the list A, null, A, B leaves two entries, A and B.
        if (!entity || m_entities.contains(entity->objectID()))
            continue;
        // Both lists grow together, because targets() pairs them by index.
        m_entities.append(entity->objectID());
        m_hasColorProperty.append(entity->entity().hasRelationship(colorKey));
    }
}

VKTChangeEntityColorAction::~VKTChangeEntityColorAction() = default;

QString VKTChangeEntityColorAction::className() const
{
    return u"VKTChangeEntityColorAction"_s;
}

QList<VKTChangeEntityColorAction::Target>
VKTChangeEntityColorAction::targets(Platform::ManagedObjectContext &context) const
{
    QList<Target> found;
    found.reserve(m_entities.size());
    for (qsizetype i = 0; i < m_entities.size(); ++i) {
        Target target;
        target.hasColorProperty = m_hasColorProperty.at(i);
        // Without the relationship the entity stays null, so performing never touches its colour.
        if (target.hasColorProperty)
            target.entity
                = dynamic_cast<VKTEntity *>(context.existingObjectWithID(m_entities.at(i)));
        found.append(target);
    }
    return found;
}

VKTActionResultPtr VKTChangeEntityColorAction::validateWithContext(VKTActionContext &context)
{
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    Platform::Error error;
    const std::optional<VKTColor *> color = colorIn(m_color, projectContext, &error);
    // This tests the optional, not the pointer: a null colour is a valid request to clear.
    if (!color)
        return VKTActionResult::failureWithError(error);
    VKTActionResultPtr result = VKTActionResult::unchanged();
    for (const Target &target : targets(projectContext)) {
        // Returning at once overrides a Success already noted for an earlier entity.
        if (!target.hasColorProperty)
            return VKTActionResult::failureWithError(entityWithoutColorError());
        if (target.entity && target.entity->toOne(colorKey) != *color)
            result = VKTActionResult::success();
    }
    return result;
}

VKTActionResultPtr VKTChangeEntityColorAction::performWithContext(VKTActionContext &context)
{
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    auto *project
        = dynamic_cast<VKTProject *>(Store::findFirst(projectContext, VKTProject::entityName()));
    TAVREL_ASSERT(project, u"Entity not found in context"_s);
    Platform::Error error;
    const std::optional<VKTColor *> color = colorIn(m_color, projectContext, &error);
    if (!color)
        return VKTActionResult::failureWithError(error);

    VKTActionResultPtr result = VKTActionResult::unchanged();
    // One timestamp is taken before the loop, so all entities changed together carry the same
    // modification date.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const Target &target : targets(projectContext)) {
        // Entities that already have the colour keep their modification date and user.
        if (!target.entity || target.entity->toOne(colorKey) == *color)
            continue;
        target.entity->setToOne(colorKey, *color);
        target.entity->setModificationDate(now);
        target.entity->setModifyingUser(project->currentUser());
        result = VKTActionResult::success();
    }
    context.setUndoActionName(
        VKTLocalization::VKTLocalizedString("Change Code Color", u"Change Code Color"_s));
    return result;
}
