#pragma once

#include "Actions/VKTAction.h"

#include <QList>

class VKTEntity;

/*!
    \brief A project migration step: validates the names of documents, quotations, codes,
    memos, networks, groups (documents, codes, memos, networks) and relations (types 1, 2, 3, 5,
    6, 7), and the relations' symbolic and short names, under the entity name rules. An entity
    whose cleaned name is empty where its kind needs one gets the kind's base name made unique
    ("Code", "Code (2)" …); duplicates of non-empty names stay. Values are stored only where they
    change; nothing is saved.

    Fifteen stages in that order on one task of 16 units ("Migrating project…"); each stage a
    sub-task of one unit per object. Unchanged when nothing changed, Success when something did,
    Cancelled at the first cancel seen, Failure with the rule's error when a name is refused.

    \note The thread of the action context's project context.
*/
class VKTValidateNamesMigrationAction : public VKTProjectAction
{
public:
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;

    VKTActionResultPtr makeEntityNamesValid(const QList<VKTEntity *> &entities);
    VKTActionResultPtr makeEntitySymbolicNamesValid(const QList<VKTEntity *> &relations);
    VKTActionResultPtr makeEntityShortNamesValid(const QList<VKTEntity *> &relations);

    // Whether makeEntityNamesValid() gives \a entity its kind's base name made free: its name
    // cleans to nothing and its kind needs one.
    static bool takesFreeBaseName(VKTEntity &entity);

private:
    VKTActionResultPtr makeRelationFieldValid(const QList<VKTEntity *> &relations,
                                              const QString &key);
};
