/*
 * Gives locator edges their fallback order by class name and builds the exception for comparisons
 * that make no sense. The shorter exception builders only choose the receiver's name and pass on
 * to the one that takes strings.
 */
#include "Positions/VKTLocatorEdge.h"

#include "Positions/VKTLocator.h"

#include <QVariantMap>

VKTLocatorEdge::~VKTLocatorEdge() = default;

int VKTLocatorEdge::compare(const VKTLocatorEdge &other) const
{
    const int order = QString::compare(className(), other.className());
    // QString::compare() promises only a sign, so a result such as -4 or 12 is folded to -1 or 1
    // for callers that test for these values.
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

Platform::Exception
VKTLocatorEdge::badComparisonExceptionForOtherLocatorEdge(const VKTLocatorEdge *other)
{
    // A null QString stands for a missing edge here; the string builder turns it into "(nil)".
    return badComparisonException(
        QStringLiteral("VKTLocatorEdge"), other ? other->className() : QString(),
        QStringLiteral("Can only compare locator edges of compatible types"));
}

Platform::Exception VKTLocatorEdge::badComparisonException(const QString &receiverClass,
                                                           const QString &otherClass,
                                                           const QString &reason)
{
    const QVariantMap userInfo {
        { VKTLocator::receiverClassKey(), receiverClass },
        { VKTLocator::otherClassKey(), otherClass.isNull() ? QStringLiteral("(nil)") : otherClass },
    };
    return Platform::Exception(VKTLocator::badComparisonExceptionName(), reason, userInfo);
}

Platform::Exception VKTLocatorEdge::badComparisonException(const VKTLocatorEdge *other) const
{
    return badComparisonException(
        className(), other ? other->className() : QString(),
        QStringLiteral("Can only compare locator edges of compatible types"));
}
