/*
 * Walks a key path one component at a time, handing the result of each step to valueForKey() for
 * the next. Once a step gives a collection, the later components apply to its members and their
 * results are gathered in one flat list. An empty path gives the object itself.
 */
#include "Platform/ObjectStore/KeyValueAccess.h"

#include "Platform/ObjectStore/ValueComparison.h"

#include <QStringList>

namespace Platform {

KeyValueAccess::~KeyValueAccess() = default;

QVariant KeyValueAccess::valueForKeyPath(const QVariant &object,
                                         const QStringList &components) const
{
    QVariant current = object;
    bool overMembers = false;
    for (const QString &component : components) {
        if (component == u"@count") {
            // Nil counts as 0. The result is a plain number, so the walk over members ends here.
            current = QVariant(qint64(
                ValueComparison::isNil(current) ? 0 : ValueComparison::elements(current).size()));
            overMembers = false;
            continue;
        }
        if (overMembers) {
            QVariantList next;
            for (const QVariant &member : ValueComparison::elements(current)) {
                // A member's nil stays in the list, so "ANY tags.color == nil" sees it.
                const QVariant value
                    = ValueComparison::isNil(member) ? QVariant() : valueForKey(member, component);
                // A member's own collection is spliced in: two members with 2 and 3 tags give a
                // list of 5.
                if (ValueComparison::isCollection(value))
                    next += ValueComparison::elements(value);
                else
                    next += value;
            }
            current = next;
            continue;
        }
        if (ValueComparison::isNil(current))
            return QVariant();
        current = valueForKey(current, component);
        if (ValueComparison::isCollection(current))
            overMembers = true;
    }
    return current;
}

} // namespace Platform
