#pragma once

#include "Actions/VKTAction.h"

/*!
    The repairs of a project's relations and of links between entities of one kind. Migration
    steps in the project context of the action context; nothing is saved.

    \note The thread of the action context's project context.
*/

// Makes the default relations the project lacks; Success when it made one.
class VKTEnsureDefaultRelationsMigrationAction : public VKTProjectAction
{
public:
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;
};

// Splits the "supports" relation older versions stored as a code-code relation: its
// quotation-quotation links move to the quotation-quotation "supports" relation (made when
// missing); the code-code relation stays under another UUID with its code-code links, or goes
// when it has none. Unchanged when there is no such relation.
class VKTRelationRepairMigrationAction : public VKTAction
{
public:
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;
};

// Relations marked both symmetric and transitive get the flags their UUID stands for (both off
// for any UUID not known). Always Success.
class VKTRelationFormalRepairMigrationAction : public VKTAction
{
public:
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;
};

// Legacy identifiers of relations that are only a UUID string are cleared.
class VKTRemoveUnnecessaryRelationLegacyIDsMigrationAction : public VKTProjectAction
{
public:
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;
};

// Code-code, quotation-quotation and memo-memo links whose source is their target are deleted.
class VKTDeleteInvalidLinksAction : public VKTProjectAction
{
public:
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;
};
