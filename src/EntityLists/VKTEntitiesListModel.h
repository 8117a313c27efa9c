#pragma once

#include "EntityLists/VKTEntitiesRowMap.h"

#include "Interface/VKTFetchedResultsController.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <functional>

/*!
    \brief The item model of an entity list: the rows of VKTEntitiesRowMap over a
    fetched-results controller, one column per column identifier.

    The model keeps its own copy of the rows shown (a shadow of the controller's groups) and
    changes it only through the controller's reports, so rowCount() always answers what the
    views were told. A bracket's reports are collected and, when the bracket closes, either
    replayed as row insertions and removals in their order, or, when the bracket took out every
    row the list showed (the controller reports long lists that changed much as delete-all plus
    insert-all), given as one layout change in which every persistent index follows its entity:
    selection, current row and open editors survive. Header rows and the results row span the
    table and are enabled but not selectable.

    Values come from the value provider, asked only for the cells a view asks for (the rows being
    painted); header and results rows ask the row provider.

    \note Main thread only. The model is the controller's delegate while set; the controller must
    outlive it or be cleared first (setController(nullptr)).
*/
class VKTEntitiesListModel : public QAbstractTableModel, public VKTFetchedResultsControllerDelegate
{
public:
    using ValueProvider
        = std::function<QVariant(Platform::ManagedObject *object, const QString &column, int role)>;
    // Header rows (with their group) and the results row (group null).
    using RowProvider
        = std::function<QVariant(const VKTFetchedResultsGroup *group, qint64 row, int role)>;

    explicit VKTEntitiesListModel(QObject *parent = nullptr);
    ~VKTEntitiesListModel() override;

    VKTFetchedResultsController *controller() const { return m_controller; }
    // Shows what the controller holds now (a reset) and follows its reports from then on.
    void setController(VKTFetchedResultsController *controller);

    const QStringList &columnIdentifiers() const { return m_columns; }
    void setColumnIdentifiers(const QStringList &identifiers);
    void setValueProvider(ValueProvider provider) { m_valueProvider = std::move(provider); }
    void setRowProvider(RowProvider provider) { m_rowProvider = std::move(provider); }

    bool usingGroups() const { return m_usingGroups; }
    // Inserts or removes the header rows, one row each.
    void setUsingGroups(bool usingGroups);
    // The results row shows while wanted, unless the list is empty and has a placeholder.
    bool wantsResultRow() const { return m_wantsResultRow; }
    void setWantsResultRow(bool wants);
    bool hasPlaceholder() const { return m_hasPlaceholder; }
    void setHasPlaceholder(bool hasPlaceholder);
    bool resultRowVisible() const { return m_showsResultRow; }

    const VKTEntitiesRowMap &rowMap() const { return m_map; }
    // Null for header rows, the results row and rows beyond.
    Platform::ManagedObject *objectAtRow(qint64 row) const;
    // The rows of \a object, one per group it is in, ascending.
    QList<qint64> rowsOfObject(Platform::ManagedObject *object) const;
    qint64 numberOfObjects() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    void controllerWillChangeContent(VKTFetchedResultsController *controller) override;
    void didChangeGroups(VKTFetchedResultsController *controller,
                         const QList<VKTFetchedResultsGroup> &groups, Platform::Range range,
                         VKTFetchedResultsChangeType type) override;
    void didChangeObjects(VKTFetchedResultsController *controller,
                          const QList<Platform::ManagedObject *> &objects, qint64 group,
                          Platform::Range range, VKTFetchedResultsChangeType type) override;
    void controllerDidChangeContent(VKTFetchedResultsController *controller) override;

private:
    struct Section
    {
        VKTFetchedResultsGroup group;
        QList<Platform::ManagedObject *> objects;
    };
    // One report of a bracket, in the positions of the rows as they are when it applies.
    struct Change
    {
        bool groups = false; // groups or objects within one group
        bool insert = true;
        qint64 group = 0; // the first group (groups) or the group (objects)
        qint64 location = 0; // the first item (objects)
        QList<VKTFetchedResultsGroup> changedGroups;
        QList<QList<Platform::ManagedObject *>> groupObjects;
        QList<Platform::ManagedObject *> objects;
    };

    void rebuildMap();
    void rebuildMap(qint64 headedGroups);
    void replay(const Change &change);
    void applyToSections(QList<Section> &sections, const Change &change) const;
    void relayout(QList<Section> sections);
    void updateResultRow();

    VKTFetchedResultsController *m_controller = nullptr;
    QStringList m_columns;
    ValueProvider m_valueProvider;
    RowProvider m_rowProvider;
    QList<Section> m_sections;
    VKTEntitiesRowMap m_map;
    QList<Change> m_pending;
    bool m_inBracket = false;
    bool m_usingGroups = false;
    bool m_wantsResultRow = false;
    bool m_hasPlaceholder = false;
    bool m_showsResultRow = false;
};
