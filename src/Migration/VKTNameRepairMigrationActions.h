#pragma once

#include "Actions/VKTAction.h"

#include <QList>

class VKTEntity;

/*!
    \brief A project migration step: cleans the names of documents and quotations (the kind's
    base name where nothing remains), cleans the names of codes, memos, networks, groups
    (documents, codes, memos, networks) and relations (types 1, 2, 3, 5, 6, 7) and makes them
    unique within their kind, the oldest keeping a name and the others taking the lowest free
    "%@ (%lu)"; cleans the relations' symbolic and short names (none where nothing remains).
    Values are stored only where they change; nothing is saved.

    The stages of the name validation on a task of 16 units ("Migrating project…"); each
    operation a sub-task. Unchanged, Success or Cancelled.

    \note The thread of the action context's project context.
*/
class VKTUniqueNamesMigrationAction : public VKTProjectAction
{
public:
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;

    VKTActionResultPtr makeEntityNamesValid(const QList<VKTEntity *> &entities);
    VKTActionResultPtr makeEntityNamesUnique(const QList<VKTEntity *> &entities);
    VKTActionResultPtr makeEntitySymbolicNamesValid(const QList<VKTEntity *> &relations);
    VKTActionResultPtr makeEntityShortNamesValid(const QList<VKTEntity *> &relations);
};

/*!
    \brief A project migration step: quotations named exactly with their kind's base name
    ("Quotation" in the running language) lose the name. Unchanged, Success or Cancelled; an
    unnamed task of one unit per quotation.
*/
class VKTFixQuotationNamesMigrationAction : public VKTProjectAction
{
public:
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;
};
