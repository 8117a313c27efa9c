#pragma once

#include "Platform/Foundation/ObjectValue.h"

#include <QList>
#include <QVariant>

/*!
    \brief One result of grouping objects by a key path: the grouping value (nil for the objects
    without one) and the members in input order.
*/
struct VKTObjectGroup
{
    QVariant object;
    QList<Platform::Object *> objects;
};
