#pragma once

#include "Areas/VKTArea.h"
#include "Platform/Foundation/ObjectValue.h"

#include <QList>
#include <QSizeF>

#include <functional>
#include <optional>

/*!
    \brief An inner node of an area tree: an ordered list of child areas whose parent and host
    it keeps right as children come, go, change places or move to another parent.

    Every change of the list goes through setAreas(). The compound area owns its children (their
    QObject parent); a child it lets go belongs to the caller (VKTArea::releaseWhenOrphaned()).
    An area that is the receiver or one of its ancestors is refused as a child (soft assertion,
    nothing changes): it would make every walk of the tree endless.

    Without children its own size limits, priority and collapsibility come from the forced value
    where one is set, else from the default; subclasses derive them from their children
    (updateSizes()). Saved state: "Areas", one {"Type", "State"} entry per child, "Type" being the
    child's class name; restoring matches children by position and class and never creates or
    removes one.

    Subclasses lay the children out and answer showArea(), detachArea() and reattachArea(); the
    base raises "Method not implemented".

    Key-value observable: "areas" and the default and forced values.

    \note Main thread.
*/
class VKTCompoundArea : public VKTArea
{
    Q_OBJECT
    TAVREL_OBJECT(VKTCompoundArea, VKTArea)

public:
    // Bit 0: walk only the areas that are shown (visibleAreas()) at every level.
    enum EnumerationOption : quint64 { VisibleAreasOnly = 1 };
    using EnumerationBlock = std::function<void(VKTArea *area, bool *stop)>;

    explicit VKTCompoundArea(const QString &nibName = {}, QObject *parent = nullptr);
    ~VKTCompoundArea() override;

    QList<VKTArea *> areas() const { return m_areas; }
    // \a areas must not hold an area twice.
    void setAreas(const QList<VKTArea *> &areas);
    void addArea(VKTArea *area);
    void removeArea(VKTArea *area);
    void addAreasFromArray(const QList<VKTArea *> &areas);
    void removeAreasInArray(const QList<VKTArea *> &areas);
    void insertArea(VKTArea *area, qsizetype areaIndex);
    void replaceArea(VKTArea *previousArea, VKTArea *newArea);
    void insertAreaBeforeArea(VKTArea *newArea, VKTArea *area);
    void insertAreaAfterArea(VKTArea *newArea, VKTArea *area);

    VKTArea *firstArea() const;
    VKTArea *lastArea() const;
    VKTArea *areaBeforeArea(VKTArea *area) const;
    VKTArea *areaAfterArea(VKTArea *area) const;
    // Null beyond the children or through a leaf; the receiver for an empty path.
    VKTArea *areaForIndexPath(const VKTIndexPath &indexPath) const;
    // Depth first, pre-order, the receiver first. A null identifier matches the first area
    // without one.
    VKTArea *findAreaByIdentifier(const QString &identifier) const;
    // The descendants, depth first in pre-order, the receiver left out; setting *stop ends the
    // whole walk.
    void enumerateAreaWithOptions(quint64 options, const EnumerationBlock &block) const;
    // The children whose views are shown; all of them here.
    virtual QList<VKTArea *> visibleAreas() const;

    virtual void showArea(VKTArea *area);
    virtual void detachArea(VKTArea *area);
    virtual void reattachArea(VKTArea *area);

    // Asks every compound child to prune itself, in child order.
    virtual void pruneUnnecessaryAreas();
    // Own values from the forced or default ones while there are no children.
    virtual void updateSizes();
    void updatedAreasHost();
    void setAreaHost(VKTAreaHost *host) override;

    QSizeF defaultMinSize() const { return m_defaultMinSize; }
    void setDefaultMinSize(const QSizeF &size);
    QSizeF defaultMaxSize() const { return m_defaultMaxSize; }
    void setDefaultMaxSize(const QSizeF &size);
    quint64 defaultPriorityIndex() const { return m_defaultPriorityIndex; }
    void setDefaultPriorityIndex(quint64 priority);
    bool isDefaultCollapsible() const { return m_defaultCollapsible; }
    void setDefaultCollapsible(bool collapsible);
    std::optional<QSizeF> forceMinSize() const { return m_forceMinSize; }
    void setForceMinSize(const std::optional<QSizeF> &size);
    std::optional<QSizeF> forceMaxSize() const { return m_forceMaxSize; }
    void setForceMaxSize(const std::optional<QSizeF> &size);
    std::optional<quint64> forcePriorityIndex() const { return m_forcePriorityIndex; }
    void setForcePriorityIndex(const std::optional<quint64> &priority);
    std::optional<bool> forceCollapsible() const { return m_forceCollapsible; }
    void setForceCollapsible(const std::optional<bool> &collapsible);

    std::optional<QVariantMap> stateDataForRestoration() const override;
    void restoreStateWithData(const QVariantMap &data) override;

    QStringList descriptionComponents() const override;
    // The description, then each child's on its own line, indented by two spaces per level.
    QString recursiveDescription() const;
    // The same tree with class names only.
    QString hierachyDescription() const;

protected:
    // Stores a default or forced value, announcing it, and updates the sizes: only on a change.
    template<class T> void setCompoundValue(const QString &key, T &member, const T &value);
    // True when \a area may become a child: not the receiver, not one of its ancestors.
    bool canAdoptArea(const VKTArea *area) const;

private:
    Platform::ObjectList areasValue() const;
    void setAreasValue(const Platform::ObjectList &list);
    QVariant forceMinSizeValue() const;
    void setForceMinSizeValue(const QVariant &value);
    QVariant forceMaxSizeValue() const;
    void setForceMaxSizeValue(const QVariant &value);
    QVariant forcePriorityIndexValue() const;
    void setForcePriorityIndexValue(const QVariant &value);
    QVariant forceCollapsibleValue() const;
    void setForceCollapsibleValue(const QVariant &value);
    bool enumerateAreas(quint64 options, const EnumerationBlock &block) const;

    QList<VKTArea *> m_areas;
    QSizeF m_defaultMinSize { 0, 0 };
    QSizeF m_defaultMaxSize { std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::max() };
    quint64 m_defaultPriorityIndex = VKTPriorityDefault;
    bool m_defaultCollapsible = false;
    std::optional<QSizeF> m_forceMinSize;
    std::optional<QSizeF> m_forceMaxSize;
    std::optional<quint64> m_forcePriorityIndex;
    std::optional<bool> m_forceCollapsible;
};
