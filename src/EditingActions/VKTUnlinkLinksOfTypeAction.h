#pragma once

#include "Actions/VKTAction.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QList>

class VKTLink;

/*!
    \brief Deletes links of one link type, each with a tombstone (entity type 9): the shape of the
    unlink actions of code-code, quotation-quotation and memo links.

    The links are taken as given: their type is not checked (VKTUnlinkEntitiesAction hands each
    member the links of its type). A link gone before the run is skipped without a progress unit.
    One progress unit per given link and no extra one. Success when a link was deleted; when every
    link was gone, the result of the check of the acting user (Unchanged unless the project's user
    had to be created); Unchanged, before any task, for no links. Usage "ItemCount": the links
    given.
*/
class VKTUnlinkLinksOfTypeAction : public VKTProjectAction
{
public:
    ~VKTUnlinkLinksOfTypeAction() override;

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QVariantMap metricMeasurements() const override;
    QString className() const override;

protected:
    struct Kind
    {
        const char *className;
        const char *taskName;
        const char *undoName;
    };
    VKTUnlinkLinksOfTypeAction(const Kind &kind, const QList<VKTLink *> &links);

private:
    Kind m_kind;
    QList<Platform::ObjectID> m_linkIDs;
    qsizetype m_givenCount = 0;
};
