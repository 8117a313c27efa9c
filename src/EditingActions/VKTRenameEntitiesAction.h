#pragma once

#include "Actions/VKTAction.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QList>
#include <QString>

namespace Platform {
class ManagedObjectContext;
}
class VKTEntity;

/*!
    \brief The shape the rename actions share: a list of entities of one kind and one new text
    (a name, or a relation's short name or symbol).

    Validation finds the entities again in the action's project context (those gone are left
    out; none left is Unchanged), checks the text with the kind's name rule and keeps the cleaned
    form in place of the caller's text; a refused text fails with the rule's error; the result
    is Success when at least one entity would change, else Unchanged. Performing gives each
    entity still there the text where it differs, stamped with the run's date and acting user,
    one progress unit each, cancellable between entities, and names the undo step.

    The names given in a run are noted in the context's name map, so a later rename or creation
    of the same run sees them: two entities of a kind that needs unique names never come out
    with one name.

    Inputs are held by object ID (and weakly, for the usage event); the action is built on the
    main thread and run once.
*/
class VKTRenameEntitiesAction : public VKTProjectAction
{
public:
    ~VKTRenameEntitiesAction() override;

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    // "ItemCount": the entities held; "NameLength": the current name of the only entity, else 0.
    QVariantMap metricMeasurements() const override;

protected:
    // How the text is checked.
    enum class Rule {
        // The rule of plain documents, made without an entity; the entities are found again only
        // after the check.
        Documents,
        // The rule of the first entity found again; several entities at once.
        FirstEntity,
        // The rule of the one entity; more than one entity is Unchanged before anything else.
        SingleEntity,
        // A relation's short name or symbol: the rule of the first relation's result type, not
        // unique, empty allowed.
        RelationText,
    };

    VKTRenameEntitiesAction(const QList<VKTEntity *> &entities, const QString &text, Rule rule);

    // The attribute the action sets: the name by default.
    virtual QString valueOf(const VKTEntity &entity) const;
    virtual void setValueOf(VKTEntity &entity, const QString &value);
    // After a change of \a entity, before its stamp.
    virtual void didChange(VKTEntity &entity);
    // False: no project, no acting user and no stamps (users).
    virtual bool stampsChanges() const { return true; }
    virtual const char *progressText() const = 0;
    virtual const char *undoName() const = 0;

    QString text() const { return m_text; }
    // The caller's objects (main context), those still alive.
    QList<VKTEntity *> heldEntities() const;
    // The entities found again in \a context, in the caller's order.
    QList<VKTEntity *> entitiesIn(Platform::ManagedObjectContext &context) const;
    qsizetype count() const { return m_ids.size(); }
    // The name map of \a entity's result type notes that \a entity bears its current name.
    static void noteName(VKTEntity &entity);

private:
    QList<Platform::ObjectID> m_ids;
    QList<Platform::WeakRef<VKTEntity>> m_entities;
    QString m_text;
    Rule m_rule;
};

// The list of \a entities as the entity base, for the kinds' initialisers.
template<class T> QList<VKTEntity *> VKTEntityList(const QList<T *> &entities)
{
    QList<VKTEntity *> list;
    list.reserve(entities.size());
    for (T *entity : entities)
        list.append(entity);
    return list;
}
