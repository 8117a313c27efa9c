/*
 * Keeps the ordered child list of an inner area tree node in step with each child's parent area,
 * QObject parent and host. The editing calls build a new list and hand it to setAreas(), which
 * works out who leaves and who joins, rewires both groups, then stores the list and announces it.
 * Host changes travel down the tree through setAreaHost(), while lookups, enumeration, state
 * saving and descriptions recurse through compound children. Default and forced values share one
 * setter that ends in updateSizes(), which applies them only while the list is empty.
 */
#include "Areas/VKTCompoundArea.h"

#include "Areas/VKTAreaHost.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/ObjectClass.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/Foundation/Size.h"

using namespace Qt::StringLiterals;

// Describes the class to the key-value layer. The function-local static builds the table once, on
// the first call. The key strings must equal those passed to changeValueForKey() in the setters,
// or observers of a key would miss its changes. The forced values go through QVariant accessors,
// so that "not forced" can be expressed as an invalid variant.
const Platform::ObjectClass &VKTCompoundArea::staticObjectClass()
{
    using C = VKTCompoundArea;
    static const auto info
        = Platform::ObjectClass::Builder<C>(u"VKTCompoundArea"_s)
              .property(u"areas"_s, &C::areasValue, &C::setAreasValue)
              .property(u"defaultMinSize"_s, &C::defaultMinSize, &C::setDefaultMinSize)
              .property(u"defaultMaxSize"_s, &C::defaultMaxSize, &C::setDefaultMaxSize)
              .property(u"defaultPriorityIndex"_s, &C::defaultPriorityIndex,
                        &C::setDefaultPriorityIndex)
              .property(u"defaultCollapsible"_s, &C::isDefaultCollapsible,
                        &C::setDefaultCollapsible)
              .property(u"forceMinSize"_s, &C::forceMinSizeValue, &C::setForceMinSizeValue)
              .property(u"forceMaxSize"_s, &C::forceMaxSizeValue, &C::setForceMaxSizeValue)
              .property(u"forcePriorityIndex"_s, &C::forcePriorityIndexValue,
                        &C::setForcePriorityIndexValue)
              .property(u"forceCollapsible"_s, &C::forceCollapsibleValue,
                        &C::setForceCollapsibleValue)
              .build();
    return info;
}

VKTCompoundArea::VKTCompoundArea(const QString &nibName, QObject *parent)
    : VKTArea(nibName, parent)
{ }

// The list is copied and emptied before the loop, so code reached from the two setters no longer
// finds these children here. The children themselves are deleted later, by the QObject destructor.
VKTCompoundArea::~VKTCompoundArea()
{
    // Every child loses its parent and host before it goes with this area (its QObject parent).
    const QList<VKTArea *> children = m_areas;
    m_areas.clear();
    for (VKTArea *child : children) {
        child->setParentArea(nullptr);
        child->setAreaHost(nullptr);
    }
}

Platform::ObjectList VKTCompoundArea::areasValue() const
{
    Platform::ObjectList list;
    list.reserve(m_areas.size());
    for (VKTArea *area : m_areas)
        list << static_cast<Platform::Object *>(area);
    return list;
}

// Entries that are null or not areas are dropped, and a repeated area keeps its first position,
// because setAreas() must not be given an area twice. For example, {A, x, B, A} with x no area
// becomes {A, B}.
void VKTCompoundArea::setAreasValue(const Platform::ObjectList &list)
{
    QList<VKTArea *> areas;
    for (Platform::Object *object : list) {
        if (auto *area = dynamic_cast<VKTArea *>(object); area && !areas.contains(area))
            areas << area;
    }
    setAreas(areas);
}

// Covers both ways to form a cycle: the area being this one, or already standing above it. It does
// not test for null, so callers do that first.
bool VKTCompoundArea::canAdoptArea(const VKTArea *area) const
{
    return area != this && !hasParentArea(area);
}

// The one place where the list changes. The comparison includes the order, so a mere reordering
// gets past the first test but finds nobody to remove or add: only the list is stored and
// announced. With {A, B, C} replaced by {C, A, D}, B is removed, D is added, and A and C keep
// their wiring.
void VKTCompoundArea::setAreas(const QList<VKTArea *> &newAreas)
{
    if (newAreas == m_areas)
        return;
    // The whole list is checked before anything is touched, so one refused area leaves the tree as
    // it was.
    for (VKTArea *area : newAreas) {
        TAVREL_SOFT_ASSERT_MSG(area && canAdoptArea(area),
                               u"Compound area cannot contain itself or an ancestor"_s, return );
    }
    QList<VKTArea *> removed;
    for (VKTArea *area : std::as_const(m_areas)) {
        if (!newAreas.contains(area))
            removed << area;
    }
    QList<VKTArea *> added;
    for (VKTArea *area : newAreas) {
        if (!m_areas.contains(area))
            added << area;
    }

    for (VKTArea *area : std::as_const(removed)) {
        // The host must stop treating the area as active while this area still has its host and
        // the child is still attached; after the next lines the child no longer belongs to this
        // tree.
        if (VKTAreaHost *host = areaHost(); host && host->activeArea() == area)
            host->makeAreaActive(nullptr);
        area->setParentArea(nullptr);
        if (area->areaHost())
            area->setAreaHost(nullptr);
        // Ownership is given up only if it is still held here. An area that has meanwhile received
        // another QObject parent is left to that parent.
        if (area->parent() == this) {
            area->setParent(nullptr);
            area->releaseWhenOrphaned();
        }
    }
    for (VKTArea *area : std::as_const(added)) {
        // An area has at most one parent, so it leaves the old one before it gets this one. The
        // assertion below relies on this having happened.
        if (area->parentArea())
            area->removeFromParentArea();
        // Another host's root leaves that host first, as a child leaves its old parent: the host
        // would go on showing and saving an area of this tree.
        if (VKTAreaHost *host = area->areaHost(); host && host->area() == area)
            host->setArea(nullptr);
        TAVREL_ASSERT(!area->parentArea(), u"Unexpected parent area"_s);
        area->setParentArea(this);
        // Transfers ownership: from here on the child is deleted together with this area unless it
        // is removed first.
        area->setParent(this);
        if (area->areaHost() != areaHost())
            area->setAreaHost(areaHost());
    }

    // The list is swapped inside the change block only after all rewiring, so observers told of
    // the new value find children with the right parent and host. The sizes follow, since
    // updateSizes() looks at the stored list.
    changeValueForKey(u"areas"_s, [&] { m_areas = newAreas; });
    updateSizes();
    markRestorableStateInvalid();
}

void VKTCompoundArea::addArea(VKTArea *area)
{
    TAVREL_PARAMETER_ASSERT(area);
    insertArea(area, m_areas.size());
}

// Null and an area that is not a child are both harmless: in the second case the list stays equal
// and setAreas() returns at once.
void VKTCompoundArea::removeArea(VKTArea *area)
{
    if (!area || m_areas.isEmpty())
        return;
    QList<VKTArea *> list = m_areas;
    list.removeAll(area);
    setAreas(list);
}

// Appends in the given order and skips areas already present, including repeats within the
// argument itself.
void VKTCompoundArea::addAreasFromArray(const QList<VKTArea *> &areas)
{
    QList<VKTArea *> list = m_areas;
    for (VKTArea *area : areas) {
        if (!list.contains(area))
            list << area;
    }
    setAreas(list);
}

void VKTCompoundArea::removeAreasInArray(const QList<VKTArea *> &areas)
{
    if (areas.isEmpty() || m_areas.isEmpty())
        return;
    QList<VKTArea *> list = m_areas;
    for (VKTArea *area : areas)
        list.removeAll(area);
    setAreas(list);
}

// An index equal to the count appends, which is how addArea() uses it. An index outside 0 to count
// raises, whereas a cycle is refused softly and changes nothing.
void VKTCompoundArea::insertArea(VKTArea *area, qsizetype areaIndex)
{
    const QList<VKTArea *> &previousAreas = m_areas;
    TAVREL_PARAMETER_ASSERT(area);
    TAVREL_ASSERT(areaIndex >= 0 && areaIndex <= previousAreas.size(),
                  Platform::invalidParameterMessage("areaIndex <= [previousAreas count]"));
    TAVREL_SOFT_ASSERT_MSG(canAdoptArea(area),
                           u"Compound area cannot contain itself or an ancestor"_s, return );
    QList<VKTArea *> list = previousAreas;
    list.insert(areaIndex, area);
    setAreas(list);
}

// The new area takes over the exact position of the previous one, which setAreas() then releases.
// An empty compound returns silently, but one with children raises if the previous area is not
// among them.
void VKTCompoundArea::replaceArea(VKTArea *previousArea, VKTArea *newArea)
{
    TAVREL_PARAMETER_ASSERT(previousArea);
    TAVREL_PARAMETER_ASSERT(newArea);
    if (m_areas.isEmpty())
        return;
    const qsizetype index = m_areas.indexOf(previousArea);
    TAVREL_ASSERT(index >= 0, u"Compound area does not contain area"_s);
    QList<VKTArea *> list = m_areas;
    list[index] = newArea;
    setAreas(list);
}

void VKTCompoundArea::insertAreaBeforeArea(VKTArea *newArea, VKTArea *area)
{
    TAVREL_PARAMETER_ASSERT(newArea);
    TAVREL_PARAMETER_ASSERT(area);
    const qsizetype index = m_areas.indexOf(area);
    TAVREL_ASSERT(index >= 0, u"Compound area does not contain area"_s);
    insertArea(newArea, index);
}

// With {A, B}, inserting N after B uses index 2 and gives {A, B, N}; insertAreaBeforeArea() would
// use index 1 and give {A, N, B}.
void VKTCompoundArea::insertAreaAfterArea(VKTArea *newArea, VKTArea *area)
{
    TAVREL_PARAMETER_ASSERT(newArea);
    TAVREL_PARAMETER_ASSERT(area);
    const qsizetype index = m_areas.indexOf(area);
    TAVREL_ASSERT(index >= 0, u"Compound area does not contain area"_s);
    insertArea(newArea, index + 1);
}

VKTArea *VKTCompoundArea::firstArea() const
{
    return m_areas.isEmpty() ? nullptr : m_areas.first();
}

VKTArea *VKTCompoundArea::lastArea() const
{
    return m_areas.isEmpty() ? nullptr : m_areas.last();
}

// Both the first child (index 0) and an unknown area (index -1) give null.
VKTArea *VKTCompoundArea::areaBeforeArea(VKTArea *area) const
{
    const qsizetype index = m_areas.indexOf(area);
    return index > 0 ? m_areas.at(index - 1) : nullptr;
}

// The test for a negative index is needed: an unknown area has index -1, and -1 + 1 would
// otherwise select the first child.
VKTArea *VKTCompoundArea::areaAfterArea(VKTArea *area) const
{
    const qsizetype index = m_areas.indexOf(area);
    return index >= 0 && index + 1 < m_areas.size() ? m_areas.at(index + 1) : nullptr;
}

// Each index goes one level down. The path {1, 0} means the second child of this area, then that
// child's first child. A leaf reached with indexes still left fails the cast and gives null.
VKTArea *VKTCompoundArea::areaForIndexPath(const VKTIndexPath &indexPath) const
{
    const VKTArea *current = this;
    for (qint64 index : indexPath.indexes()) {
        const auto *compound = qobject_cast<const VKTCompoundArea *>(current);
        if (!compound || index < 0 || index >= compound->m_areas.size())
            return nullptr;
        current = compound->m_areas.at(index);
    }
    return const_cast<VKTArea *>(current);
}

VKTArea *VKTCompoundArea::findAreaByIdentifier(const QString &identifier) const
{
    // Null gets a branch of its own because QString's == treats a null and an empty string as
    // equal; a search for null must match only areas whose identifier is null.
    const auto matches = [&identifier](const VKTArea *area) {
        return identifier.isNull() ? area->areaIdentifier().isNull()
                                   : area->areaIdentifier() == identifier;
    };
    if (matches(this))
        return const_cast<VKTCompoundArea *>(this);
    for (VKTArea *child : m_areas) {
        if (matches(child))
            return child;
        if (auto *compound = qobject_cast<VKTCompoundArea *>(child)) {
            if (VKTArea *found = compound->findAreaByIdentifier(identifier))
                return found;
        }
    }
    return nullptr;
}

void VKTCompoundArea::enumerateAreaWithOptions(quint64 options, const EnumerationBlock &block) const
{
    TAVREL_PARAMETER_ASSERT(block);
    enumerateAreas(options, block);
}

// Returns false once the block has asked to stop, and each level passes that on, so the walk ends
// at every depth. The children are walked on a copy, so the block may change this list without
// disturbing the loop.
bool VKTCompoundArea::enumerateAreas(quint64 options, const EnumerationBlock &block) const
{
    const QList<VKTArea *> children = (options & VisibleAreasOnly) ? visibleAreas() : m_areas;
    for (VKTArea *child : children) {
        bool stop = false;
        block(child, &stop);
        if (stop)
            return false;
        if (auto *compound = qobject_cast<VKTCompoundArea *>(child)) {
            if (!compound->enumerateAreas(options, block))
                return false;
        }
    }
    return true;
}

QList<VKTArea *> VKTCompoundArea::visibleAreas() const
{
    return m_areas;
}

void VKTCompoundArea::showArea(VKTArea *)
{
    throw Platform::Exception(Platform::Exception::genericName(), u"Method not implemented"_s);
}

void VKTCompoundArea::detachArea(VKTArea *)
{
    throw Platform::Exception(Platform::Exception::genericName(), u"Method not implemented"_s);
}

void VKTCompoundArea::reattachArea(VKTArea *)
{
    throw Platform::Exception(Platform::Exception::genericName(), u"Method not implemented"_s);
}

// Removes nothing at this level; it only passes the request down. The copy keeps the loop valid if
// pruning a child changes this list.
void VKTCompoundArea::pruneUnnecessaryAreas()
{
    const QList<VKTArea *> children = m_areas;
    for (VKTArea *child : children) {
        if (auto *compound = qobject_cast<VKTCompoundArea *>(child))
            compound->pruneUnnecessaryAreas();
    }
}

// Does nothing while there are children. value_or() asks whether a forced value is set, not what
// it is: a forced collapsible of false wins over a default of true.
void VKTCompoundArea::updateSizes()
{
    if (!m_areas.isEmpty())
        return;
    setMinSize(m_forceMinSize.value_or(m_defaultMinSize));
    setMaxSize(m_forceMaxSize.value_or(m_defaultMaxSize));
    setPriorityIndex(m_forcePriorityIndex.value_or(m_defaultPriorityIndex));
    setCollapsible(m_forceCollapsible.value_or(m_defaultCollapsible));
}

void VKTCompoundArea::updatedAreasHost()
{
    for (VKTArea *child : std::as_const(m_areas))
        child->setAreaHost(areaHost());
}

// The own host is set first because updatedAreasHost() hands areaHost() to the children. Compound
// children run this same override, so the host reaches the whole subtree.
void VKTCompoundArea::setAreaHost(VKTAreaHost *host)
{
    VKTArea::setAreaHost(host);
    updatedAreasHost();
}

// The equality test avoids needless notifications. For sizes it is QSizeF's approximate
// comparison, so a difference within rounding error counts as no change.
template<class T>
void VKTCompoundArea::setCompoundValue(const QString &key, T &member, const T &value)
{
    if (member == value)
        return;
    changeValueForKey(key, [&] { member = value; });
    updateSizes();
}

void VKTCompoundArea::setDefaultMinSize(const QSizeF &size)
{
    setCompoundValue(u"defaultMinSize"_s, m_defaultMinSize, size);
}

void VKTCompoundArea::setDefaultMaxSize(const QSizeF &size)
{
    setCompoundValue(u"defaultMaxSize"_s, m_defaultMaxSize, size);
}

void VKTCompoundArea::setDefaultPriorityIndex(quint64 priority)
{
    setCompoundValue(u"defaultPriorityIndex"_s, m_defaultPriorityIndex, priority);
}

void VKTCompoundArea::setDefaultCollapsible(bool collapsible)
{
    setCompoundValue(u"defaultCollapsible"_s, m_defaultCollapsible, collapsible);
}

void VKTCompoundArea::setForceMinSize(const std::optional<QSizeF> &size)
{
    setCompoundValue(u"forceMinSize"_s, m_forceMinSize, size);
}

void VKTCompoundArea::setForceMaxSize(const std::optional<QSizeF> &size)
{
    setCompoundValue(u"forceMaxSize"_s, m_forceMaxSize, size);
}

void VKTCompoundArea::setForcePriorityIndex(const std::optional<quint64> &priority)
{
    setCompoundValue(u"forcePriorityIndex"_s, m_forcePriorityIndex, priority);
}

void VKTCompoundArea::setForceCollapsible(const std::optional<bool> &collapsible)
{
    setCompoundValue(u"forceCollapsible"_s, m_forceCollapsible, collapsible);
}

namespace {

template<class T> QVariant compoundOptionalValue(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

// An invalid, null or inconvertible variant yields nullopt, which makes the setter clear the
// forced value and fall back to the default.
template<class T> std::optional<T> compoundOptionalFromValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull() || !value.canConvert<T>())
        return std::nullopt;
    return value.value<T>();
}

} // namespace

QVariant VKTCompoundArea::forceMinSizeValue() const
{
    return compoundOptionalValue(m_forceMinSize);
}

void VKTCompoundArea::setForceMinSizeValue(const QVariant &value)
{
    setForceMinSize(compoundOptionalFromValue<QSizeF>(value));
}

QVariant VKTCompoundArea::forceMaxSizeValue() const
{
    return compoundOptionalValue(m_forceMaxSize);
}

void VKTCompoundArea::setForceMaxSizeValue(const QVariant &value)
{
    setForceMaxSize(compoundOptionalFromValue<QSizeF>(value));
}

QVariant VKTCompoundArea::forcePriorityIndexValue() const
{
    return compoundOptionalValue(m_forcePriorityIndex);
}

void VKTCompoundArea::setForcePriorityIndexValue(const QVariant &value)
{
    setForcePriorityIndex(compoundOptionalFromValue<quint64>(value));
}

QVariant VKTCompoundArea::forceCollapsibleValue() const
{
    return compoundOptionalValue(m_forceCollapsible);
}

void VKTCompoundArea::setForceCollapsibleValue(const QVariant &value)
{
    setForceCollapsible(compoundOptionalFromValue<bool>(value));
}

// Always returns a map, even if the base has no state. A child without state still gets an entry
// with an empty map, because restoring matches by position and a gap would shift all later
// children.
std::optional<QVariantMap> VKTCompoundArea::stateDataForRestoration() const
{
    QVariantMap state = VKTArea::stateDataForRestoration().value_or(QVariantMap());
    QVariantList entries;
    entries.reserve(m_areas.size());
    for (const VKTArea *child : m_areas) {
        entries << QVariantMap { { u"Type"_s, child->className() },
                                 { u"State"_s,
                                   child->stateDataForRestoration().value_or(QVariantMap()) } };
    }
    state.insert(u"Areas"_s, entries);
    return state;
}

void VKTCompoundArea::restoreStateWithData(const QVariantMap &data)
{
    VKTArea::restoreStateWithData(data);
    const QVariant list = data.value(u"Areas"_s);
    if (list.typeId() != QMetaType::QVariantList)
        return;
    const QVariantList entries = list.toList();
    // Restoring a child may change the tree (a policy of its host): work on the children as
    // they were.
    const QList<VKTArea *> children = m_areas;
    // Stops at the shorter of the two lists: with three children and two entries the third child
    // keeps its state. A malformed entry or one of another class is skipped without affecting the
    // positions after it.
    for (qsizetype i = 0; i < children.size() && i < entries.size(); ++i) {
        if (entries.at(i).typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap entry = entries.at(i).toMap();
        const QVariant type = entry.value(u"Type"_s);
        const QVariant state = entry.value(u"State"_s);
        if (type.typeId() != QMetaType::QString || state.typeId() != QMetaType::QVariantMap)
            continue;
        if (type.toString() != children.at(i)->className())
            continue;
        children.at(i)->restoreStateWithData(state.toMap());
    }
}

QStringList VKTCompoundArea::descriptionComponents() const
{
    return { u"defaultMinSize=%1"_s.arg(Platform::Size(m_defaultMinSize).toString()),
             u"defaultMaxSize=%1"_s.arg(Platform::Size(m_defaultMaxSize).toString()),
             u"defaultPriority=%1"_s.arg(m_defaultPriorityIndex),
             u"defaultCollapsible=%1"_s.arg(int(m_defaultCollapsible)) };
}

// Each level indents every line break in its child's text by two more spaces, so a grandchild's
// line ends up four spaces in.
QString VKTCompoundArea::recursiveDescription() const
{
    QString text = description();
    for (const VKTArea *child : m_areas) {
        const auto *compound = qobject_cast<const VKTCompoundArea *>(child);
        QString childText = compound ? compound->recursiveDescription() : child->description();
        text += u"\n  "_s + childText.replace(u"\n"_s, u"\n  "_s);
    }
    return text;
}

QString VKTCompoundArea::hierachyDescription() const
{
    QString text = className();
    for (const VKTArea *child : m_areas) {
        const auto *compound = qobject_cast<const VKTCompoundArea *>(child);
        QString childText = compound ? compound->hierachyDescription() : child->className();
        text += u"\n  "_s + childText.replace(u"\n"_s, u"\n  "_s);
    }
    return text;
}
