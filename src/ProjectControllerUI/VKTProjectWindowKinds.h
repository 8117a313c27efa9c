#pragma once

#include "ModelKit/Model/VKTModelTypes.h"

#include <QByteArray>
#include <QSet>
#include <QVariantMap>

#include <functional>
#include <optional>

class VKTEntity;
class VKTWindowController;
class VKTWindowedProjectController;

/*!
    \brief What tells the windows of one kind apart: the manager's result type, the group
    manager's entity type, the explorer's view mode and root entities (none for the explorers
    without chosen entities), the smart group or smart code of a query editor, the code of a
    split-code window. Unused fields stay unset; two keys are equal when every field is.
*/
struct VKTWindowKindKey
{
    std::optional<VKTResultType> resultType;
    std::optional<qint64> entityType;
    std::optional<int> viewMode;
    std::optional<QSet<const VKTEntity *>> rootEntities;
    const VKTEntity *smartGroup = nullptr;
    const VKTEntity *smartTag = nullptr;
    const VKTEntity *originalTag = nullptr;

    bool operator==(const VKTWindowKindKey &other) const = default;
};

/*!
    \brief One kind of project window, registered by the module that owns its window controller
    class: the class (a registered controller is of the kind when it inherits it), the key of a
    controller of the kind, and the maker of a new one for a key (configured, neither registered
    nor shown).
*/
struct VKTProjectWindowKind
{
    // The key of \a controller (a controller of the kind's class).
    std::function<VKTWindowKindKey(const VKTWindowController *controller)> keyOf;
    // A new controller for \a key, configured for \a projectController; null when it cannot be
    // made.
    std::function<VKTWindowController *(VKTWindowedProjectController &projectController,
                                        const VKTWindowKindKey &key)>
        make;

    // Restoration (optional): the keys of a window entry beside "Type" and "State" for
    // \a controller, and the key of the window an entry describes (read from saved state, so
    // from outside input: wrong types count as absent); nullopt skips the entry. Without
    // readKey, every entry is made with the empty key.
    std::function<QVariantMap(const VKTWindowController *controller)> writeKeys;
    std::function<std::optional<VKTWindowKindKey>(VKTWindowedProjectController &projectController,
                                                  const QVariantMap &entry)>
        readKey;
};

/*!
    The registry of project window kinds, by the class name of their window controllers. Kinds
    register once at start-up (a second registration of a class replaces the first); a class
    without a kind is found nowhere and made by nobody. Main thread.
*/
namespace VKTProjectWindowKinds {
void registerKind(const QByteArray &className, VKTProjectWindowKind kind);
void unregisterKind(const QByteArray &className);
bool isRegistered(const QByteArray &className);
const VKTProjectWindowKind *kind(const QByteArray &className);
// The entity of \a entityName ("Tag", "EntityGroup") in the project's main context whose UUID
// is the string \a value of a saved state; null for anything else or none found.
VKTEntity *entityForStateValue(VKTWindowedProjectController &projectController,
                               const QString &entityName, const QVariant &value);
// The project window's kind made as the plain VKTProjectWindowControlling, unless a kind is
// registered for it already (the project window's module registers its own).
void registerProjectWindowKind();
} // namespace VKTProjectWindowKinds
