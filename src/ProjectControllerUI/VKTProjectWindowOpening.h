#pragma once

#include <QList>

class VKTEntity;
class VKTWindowController;

namespace Platform {
class ManagedObject;
} // namespace Platform

/*!
    What the opening of entities asks of the windows that show them, which lie in modules above
    this one: the entity managers select entities once their lists have loaded, the group
    managers select groups, and the code and memo quotation windows take their subject.
*/
class VKTEntitySelecting
{
public:
    virtual ~VKTEntitySelecting() = default;
    virtual void selectEntities(const QList<Platform::ManagedObject *> &entities) = 0;
};

// The word lists window: selects one of the project's lists (a managed object of the model).
class VKTWordListSelecting
{
public:
    virtual ~VKTWordListSelecting() = default;
    virtual void selectWordList(Platform::ManagedObject *wordList) = 0;
};

class VKTEntityGroupSelecting
{
public:
    virtual ~VKTEntityGroupSelecting() = default;
    virtual void selectEntityGroups(const QList<Platform::ManagedObject *> &groups) = 0;
};

// A window that lists what belongs to one code or memo (its subject).
class VKTEntitySubjectWindow
{
public:
    virtual ~VKTEntitySubjectWindow() = default;
    virtual VKTEntity *subject() const = 0;
    virtual void setSubject(VKTEntity *subject) = 0;
};

// Told by an entity window which entity the user picked in it.
class VKTEntitiesWindowControllerDelegate
{
public:
    virtual ~VKTEntitiesWindowControllerDelegate() = default;
    virtual void entitiesWindowControllerDidSelectEntity(VKTWindowController *controller,
                                                         VKTEntity *entity)
        = 0;
};
