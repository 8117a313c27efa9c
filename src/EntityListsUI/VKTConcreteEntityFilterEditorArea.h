#pragma once

#include "Areas/VKTArea.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QSizeF>

#include <functional>

#include <memory>

class QCheckBox;
class QToolButton;
class QVBoxLayout;
class VKTConcreteEntityFilter;
class VKTConcreteEntityFilterEditorArea;
class VKTManagedObjectContext;
using VKTConcreteEntityFilterPointer = std::shared_ptr<VKTConcreteEntityFilter>;

// What the editor tells its host; every method has an empty default.
class VKTConcreteEntityFilterEditorAreaDelegate
{
public:
    virtual ~VKTConcreteEntityFilterEditorAreaDelegate();
    virtual void didEnableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                               const VKTConcreteEntityFilterPointer &filter)
    { }
    virtual void didDisableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                                const VKTConcreteEntityFilterPointer &filter)
    { }
    virtual void didRemoveConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                               const VKTConcreteEntityFilterPointer &filter)
    { }
    virtual void didChangeConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *area,
                                               const VKTConcreteEntityFilterPointer &filter)
    { }
};

/*!
    \brief The compact editor of the global filters above a list: a row per concrete filter
    with its enable box, its title and a remove button.

    Filters start enabled; a filter handed in again keeps its enabled state, one that is no
    longer handed in is forgotten. The box tells the delegate of the change, the button asks it
    to remove the filter (the editor's list changes only when the host hands in a new one).

    \note Main thread.
*/
class VKTConcreteEntityFilterEditorArea : public VKTArea
{
    Q_OBJECT
    TAVREL_OBJECT(VKTConcreteEntityFilterEditorArea, VKTArea)

public:
    VKTConcreteEntityFilterEditorArea(const std::shared_ptr<VKTManagedObjectContext> &context,
                                      bool compact, const QColor &backgroundColor,
                                      QObject *parent = nullptr);
    ~VKTConcreteEntityFilterEditorArea() override;

    std::shared_ptr<VKTManagedObjectContext> managedObjectContext() const { return m_context; }
    void setManagedObjectContext(const std::shared_ptr<VKTManagedObjectContext> &context);
    bool isCompact() const { return m_compact; }

    VKTConcreteEntityFilterEditorAreaDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTConcreteEntityFilterEditorAreaDelegate *delegate) { m_delegate = delegate; }

    QList<VKTConcreteEntityFilterPointer> concreteEntityFilters() const { return m_filters; }
    void setConcreteEntityFilters(const QList<VKTConcreteEntityFilterPointer> &filters);
    bool isEnableOfConcreteEntityFilter(const VKTConcreteEntityFilterPointer &filter) const;
    // As the box does: the delegate hears of a change.
    void setEnableOfConcreteEntityFilter(const VKTConcreteEntityFilterPointer &filter,
                                         bool enabled);
    // As the remove button does.
    void removeConcreteEntityFilter(const VKTConcreteEntityFilterPointer &filter);

    QCheckBox *enableBoxOfFilter(qsizetype index) const;
    QToolButton *removeButtonOfFilter(qsizetype index) const;

protected:
    void loadView() override;

private:
    void rebuildRows();

    std::shared_ptr<VKTManagedObjectContext> m_context;
    bool m_compact = true;
    QColor m_backgroundColor;
    VKTConcreteEntityFilterEditorAreaDelegate *m_delegate = nullptr;
    QList<VKTConcreteEntityFilterPointer> m_filters;
    QSet<const VKTConcreteEntityFilter *> m_disabled;
    QPointer<QVBoxLayout> m_rowsLayout;
    QList<QPointer<QCheckBox>> m_boxes;
    QList<QPointer<QToolButton>> m_removeButtons;
};

class VKTProjectController;
class VKTSplitArea;

// What the list areas with a global filter editor share.
namespace VKTGlobalFilterEditing {

// \a filters of the editor (every one without an editor) that it shows enabled, in order.
QList<VKTConcreteEntityFilterPointer>
enabledFilters(VKTConcreteEntityFilterEditorArea *editor,
               const QList<VKTConcreteEntityFilterPointer> &filters);
// Hands \a filters to \a editor: with at least one it is shown and not collapsible, with none
// collapsible and collapsed in \a split.
void showFilters(VKTConcreteEntityFilterEditorArea *editor, VKTSplitArea *split,
                 const QList<VKTConcreteEntityFilterPointer> &filters);
// Takes the removed filter's entity filter out of the project's global filters.
void removeGlobalFilter(VKTProjectController *projectController,
                        const VKTConcreteEntityFilterPointer &filter);
// Runs \a changed on every change of \a projectController's global filters (not of another
// project's); the token for NotificationCenter::removeObserver.
quint64 observeGlobalFilters(VKTProjectController *projectController,
                             std::function<void()> changed);
// The limits of an area around \a min and \a max of its inner areas: at least 160 wide, \a
// extraHeight higher; a normal maximum grows to the minimum, another stays as it is.
std::pair<QSizeF, QSizeF> limitsAround(const QSizeF &min, const QSizeF &max, double extraHeight);

} // namespace VKTGlobalFilterEditing
