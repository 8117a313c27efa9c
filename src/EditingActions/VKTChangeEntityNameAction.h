#pragma once

#include "Actions/VKTCompoundAction.h"
#include "Platform/Foundation/WeakRef.h"

class VKTEntity;

/*!
    \brief Gives entities of mixed kinds one name: one rename action per kind (one per code), run
    as one compound action without mixed results.

    Kinds are full result types (document groups and code groups, or relations of two types,
    are two kinds). With one kind the undo step keeps the name of the inner action; with more
    the compound's own name "Change Entity Names" names the progress and the undo step. An
    inner failure fails the whole rename and nothing of it is kept. Entity kinds without a
    rename action fail a soft assertion and are left out.

    Built on the main thread, where the kinds are read.
*/
class VKTChangeEntityNameAction : public VKTCompoundAction
{
public:
    // \a entities must not be empty (hard assertion "entities.count > 0").
    VKTChangeEntityNameAction(const QList<VKTEntity *> &entities, const QString &name);
    ~VKTChangeEntityNameAction() override;

    QString className() const override;
    // "ItemCount": the entities; "NameLength": the current name of the only entity, else 0.
    QVariantMap metricMeasurements() const override;

    QList<VKTEntity *> entities() const;
    QString name() const { return m_name; }

    // The inner actions and the number of kinds (the initialiser's).
    struct Kinds;

private:
    VKTChangeEntityNameAction(const QList<VKTEntity *> &entities, const QString &name,
                              const Kinds &kinds);

    QList<Platform::WeakRef<VKTEntity>> m_entities;
    QString m_name;
};
