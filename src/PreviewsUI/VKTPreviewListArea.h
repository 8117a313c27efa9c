#pragma once

#include "Areas/VKTArea.h"
#include "Platform/AppKit/TableView.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>

#include <memory>

class VKTEntity;
class VKTEntityPreviewArea;
class VKTProjectController;
class WZDelayedInvocation;

/*!
    \brief A vertical list of entities, each a title bar (a floating group row, 20 high: icon,
    title and an open button) followed by the entity's full preview (110 high, not scrollable,
    selectable, not zoomable, no autoplay, on the list's background). Item k takes rows 2k and
    2k + 1; a row past the items gives no entity.

    Preview rows reuse their container ("previewView") and its entity preview: only the entity
    changes, and a row that leaves the table's rows gives its preview no entity. While installed
    the list follows the changes of the project's main context and the finished passes of its
    query context, coalesced into one update on the next pass of the run loop.

    A quotation's title is "<document number>:<number> " in grey, then its display name; any
    other entity's its name.

    \note Main thread only.
*/
class VKTPreviewListArea : public VKTArea,
                           public Platform::TableViewDataSource,
                           public Platform::TableViewDelegate
{
    Q_OBJECT

public:
    static constexpr double TitleRowHeight = 20;
    static constexpr double PreviewRowHeight = 110;
    static constexpr double NominalRowHeight = 65;

    ~VKTPreviewListArea() override;

    bool isScrollable() const { return m_scrollable; }
    QColor backgroundColor() const { return m_backgroundColor; }
    Platform::TableView *tableView() const;
    // The entities listed, in display order.
    virtual QList<VKTEntity *> listedEntities() const = 0;
    VKTEntity *entityForRow(qint64 row) const;
    int numberOfUpdates() const { return m_updates; }

    // Computes the list again and reloads the table, scrolled to its top.
    void updateView();
    void scheduleUpdate();
    // A title bar for the entity of \a row (the row is its button's tag).
    QWidget *groupViewForEntity(VKTEntity *entity, qint64 row);
    // The open button of the title bar of \a row.
    void openQuotation(qint64 row);

    qint64 numberOfRowsInTableView(Platform::TableView *tableView) override;
    QVariant objectValueForTableColumn(Platform::TableView *tableView,
                                       Platform::TableColumn *column, qint64 row) override;
    QWidget *viewForTableColumn(Platform::TableView *tableView, Platform::TableColumn *column,
                                qint64 row) override;
    bool isGroupRow(Platform::TableView *tableView, qint64 row) override;
    bool hasGroupRows(Platform::TableView *) const override { return true; }
    void didRemoveRowView(Platform::TableView *tableView, qint64 row) override;

protected:
    VKTPreviewListArea(const std::shared_ptr<VKTProjectController> &projectController,
                       bool scrollable, const QColor &backgroundColor,
                       const QString &invocationName, bool iconRoomAlways, QObject *parent);

    std::shared_ptr<VKTProjectController> projectController() const;
    // Recomputes the listed entities.
    virtual void computeEntities() = 0;
    // Opens item \a index (the title bar's button).
    virtual void openItem(qint64 index) = 0;
    // The entities of \a resultType kept to those the global filters let through, in the type's
    // default order.
    QList<VKTEntity *> filteredAndSorted(const QList<VKTEntity *> &entities,
                                         quint64 entityType) const;

    void loadView() override;
    void viewDidInstall() override;
    void viewWillUninstall() override;
    void viewWillUnload() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::weak_ptr<VKTProjectController> m_projectController;
    bool m_scrollable = false;
    QColor m_backgroundColor;
    QString m_invocationName;
    bool m_iconRoomAlways = true;
    std::shared_ptr<WZDelayedInvocation> m_updateViewInvocation;
    QPointer<Platform::TableView> m_tableView;
    // The preview containers placed, by row.
    QHash<qint64, QPointer<QWidget>> m_previewRows;
    QList<Platform::NotificationCenter::ObserverToken> m_observers;
    bool m_installed = false;
    int m_updates = 0;
};
