#pragma once

#include "Positions/VKTLocator.h"

/*!
    \brief The common base of the two PDF kinds of locators, VKTPDFTextLocator and
    VKTPDFRectLocator. It adds nothing of its own; its class name is part of the old archived
    form, whose readers turn it into a legacy PDF locator.

    The two kinds answer each other's relations with fixed values (a text stretch starts before a
    rectangle and a rectangle ends after a text stretch, neither encloses or overlaps the other,
    and they have no distance), so that the quotations of one PDF document sort and test
    together.
*/
class VKTPDFLocator : public VKTLocator
{
public:
    QString className() const override;
    bool isOfReceiverClass(const VKTLocator *other) const override;

protected:
    VKTPDFLocator() = default;
    VKTPDFLocator(const VKTPDFLocator &) = default;
    VKTPDFLocator &operator=(const VKTPDFLocator &) = default;
};
