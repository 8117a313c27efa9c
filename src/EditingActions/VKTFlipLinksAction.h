#pragma once

#include "Actions/VKTAction.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QList>

class VKTLink;

/*!
    \brief Exchanges source and target of directed code-code and quotation-quotation links.

    A link is flipped when its relation is a code-code or quotation-quotation relation that is
    not symmetric (asymmetric or transitive) and the link itself is of one of those two types;
    a symmetric relation's link is left alone silently; any other link (codings, memo links, a
    link without relation or whose relation does not fit its ends) is refused. Validation:
    Success for flippable links only, Failure VKTErrorDomain 128 "Unable to flip link(s)." for
    refused ones only, Mixed with that error for both, Unchanged for neither. Perform flips the
    flippable links, stamped with the run's date and the project's current user (none without
    one), and notes each in the context's link map under its new ends. Progress "Flipping
    link(s)…", undo name "Flip Link(s)". Usage "ItemCount": the links given.
*/
class VKTFlipLinksAction : public VKTProjectAction
{
public:
    explicit VKTFlipLinksAction(const QList<VKTLink *> &links);
    ~VKTFlipLinksAction() override;

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QVariantMap metricMeasurements() const override;
    QString className() const override;

private:
    QList<Platform::ObjectID> m_linkIDs;
    qsizetype m_givenCount = 0;
};
