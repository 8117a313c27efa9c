#pragma once

#include "Actions/VKTAction.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QList>

class VKTRelation;

/*!
    \brief The shape of the actions that set one property of many relations to one value.

    Validation: Unchanged without relations or when every relation still there has the value
    already; Success at the first that differs. The perform begins a task of one unit per
    relation plus one ("Changing relation(s)…"), finds the project and the acting user, and
    sets the value on every relation found again that differs from it, stamping each changed
    one with the run's date and user; relations gone since are skipped. Success when one
    changed, else Unchanged; the undo name is the subclass's.
*/
class VKTChangeRelationsAction : public VKTProjectAction
{
public:
    ~VKTChangeRelationsAction() override;

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;

protected:
    VKTChangeRelationsAction(const QList<VKTRelation *> &relations, const char *undoName);

    virtual bool hasValue(const VKTRelation &relation) const = 0;
    virtual void setValue(VKTRelation &relation) const = 0;
    // A value the relations cannot take: Failure in validation before anything is read.
    virtual VKTActionResultPtr validateValue() const;

private:
    QList<Platform::ObjectID> m_relationIDs;
    const char *m_undoName;
};

// Line style: 0 solid, 1 dashed. Undo name "Change Relation Line Style".
class VKTChangeRelationLineStyleAction : public VKTChangeRelationsAction
{
public:
    VKTChangeRelationLineStyleAction(const QList<VKTRelation *> &relations, quint64 lineStyle);
    quint64 lineStyle() const { return m_lineStyle; }
    QString className() const override;

protected:
    bool hasValue(const VKTRelation &relation) const override;
    void setValue(VKTRelation &relation) const override;

private:
    quint64 m_lineStyle;
};

// Line width in points. Undo name "Change Relation Line Width".
class VKTChangeRelationLineWidthAction : public VKTChangeRelationsAction
{
public:
    VKTChangeRelationLineWidthAction(const QList<VKTRelation *> &relations, quint64 lineWidth);
    quint64 lineWidth() const { return m_lineWidth; }
    QString className() const override;

protected:
    bool hasValue(const VKTRelation &relation) const override;
    void setValue(VKTRelation &relation) const override;

private:
    quint64 m_lineWidth;
};

// Formal type: 0 symmetric, 1 asymmetric, 2 transitive (VKTRelation::formalType()). Another
// value fails validation (Cocoa 1620 below 0, 1610 above 2), so it is never stored or reported as
// a change. Undo name "Change Relation Formal Type".
class VKTChangeRelationFormalTypeAction : public VKTChangeRelationsAction
{
public:
    VKTChangeRelationFormalTypeAction(const QList<VKTRelation *> &relations, qint64 formalType);
    qint64 formalType() const { return m_formalType; }
    QString className() const override;

protected:
    bool hasValue(const VKTRelation &relation) const override;
    void setValue(VKTRelation &relation) const override;
    VKTActionResultPtr validateValue() const override;

private:
    qint64 m_formalType;
};

// Layout direction: 0 none, 1 left to right, 2 right to left, 3 top to bottom, 4 bottom to top;
// any number is stored as given. Undo name "Change Relation Layout Direction".
class VKTChangeRelationLayoutDirectionAction : public VKTChangeRelationsAction
{
public:
    VKTChangeRelationLayoutDirectionAction(const QList<VKTRelation *> &relations,
                                           quint64 layoutDirection);
    quint64 layoutDirection() const { return m_layoutDirection; }
    QString className() const override;

protected:
    bool hasValue(const VKTRelation &relation) const override;
    void setValue(VKTRelation &relation) const override;

private:
    quint64 m_layoutDirection;
};
