/*
 * Shows a list of filters as rows, each with a check box that switches the filter on or off and a
 * button that asks for its removal, and reports both to a delegate. The filter list, the set of
 * disabled filters and the row widgets belong together: a new list or context rebuilds all rows
 * from the first two. Rows exist only after loadView() has made their layout; until then the state
 * is just stored. The free functions at the end tie such an editor to a split area and to the
 * project's global filters.
 */
#include "EntityListsUI/VKTConcreteEntityFilterEditorArea.h"

#include "Areas/VKTSplitArea.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/View.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "ProjectController/VKTProjectController.h"
#include "Query/VKTConcreteEntityFilter+VKTView.h"
#include "Query/VKTConcreteEntityFilter.h"
#include "Query/VKTEntityFilter.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

VKTConcreteEntityFilterEditorAreaDelegate::~VKTConcreteEntityFilterEditorAreaDelegate() = default;

const Platform::ObjectClass &VKTConcreteEntityFilterEditorArea::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<VKTConcreteEntityFilterEditorArea>(
                                 u"VKTConcreteEntityFilterEditorArea"_s)
                                 .build();
    return info;
}

VKTConcreteEntityFilterEditorArea::VKTConcreteEntityFilterEditorArea(
    const std::shared_ptr<VKTManagedObjectContext> &context, bool compact,
    const QColor &backgroundColor, QObject *parent)
    : VKTArea({}, parent)
    , m_context(context)
    , m_compact(compact)
    , m_backgroundColor(backgroundColor)
{
    setMinSize(QSizeF(100, 0));
}

VKTConcreteEntityFilterEditorArea::~VKTConcreteEntityFilterEditorArea() = default;

void VKTConcreteEntityFilterEditorArea::setManagedObjectContext(
    const std::shared_ptr<VKTManagedObjectContext> &context)
{
    if (context == m_context)
        return;
    m_context = context;
    // Row titles are made from the context, so a new one makes them stale.
    rebuildRows();
}

void VKTConcreteEntityFilterEditorArea::setConcreteEntityFilters(
    const QList<VKTConcreteEntityFilterPointer> &filters)
{
    // Filters are recognised by object, not by content. With A and B listed and B off, setting B
    // and C keeps B off, while setting only C forgets it, so B comes back enabled. Dropping the
    // pointers of filters that left the list also keeps a new object at an old address from
    // starting out disabled.
    QSet<const VKTConcreteEntityFilter *> disabled;
    for (const VKTConcreteEntityFilterPointer &filter : filters) {
        if (filter && m_disabled.contains(filter.get()))
            disabled.insert(filter.get());
    }
    m_filters = filters;
    m_disabled = disabled;
    rebuildRows();
}

bool VKTConcreteEntityFilterEditorArea::isEnableOfConcreteEntityFilter(
    const VKTConcreteEntityFilterPointer &filter) const
{
    // A null or unlisted filter counts as not enabled, which is why the setter below tests for
    // those two cases separately.
    return filter && m_filters.contains(filter) && !m_disabled.contains(filter.get());
}

void VKTConcreteEntityFilterEditorArea::setEnableOfConcreteEntityFilter(
    const VKTConcreteEntityFilterPointer &filter, bool enabled)
{
    if (!filter || !m_filters.contains(filter) || isEnableOfConcreteEntityFilter(filter) == enabled)
        return;
    if (enabled)
        m_disabled.remove(filter.get());
    else
        m_disabled.insert(filter.get());
    const qsizetype index = m_filters.indexOf(filter);
    // The disabled set is already updated here. setChecked() emits toggled, which calls this
    // method again, and that inner call returns at the first test, so the delegate hears of the
    // change once. After a user's click the box already has the new state and is left alone.
    if (QCheckBox *box = enableBoxOfFilter(index); box && box->isChecked() != enabled)
        box->setChecked(enabled);
    if (!m_delegate)
        return;
    if (enabled)
        m_delegate->didEnableConcreteEntityFilter(this, filter);
    else
        m_delegate->didDisableConcreteEntityFilter(this, filter);
}

void VKTConcreteEntityFilterEditorArea::removeConcreteEntityFilter(
    const VKTConcreteEntityFilterPointer &filter)
{
    // Neither the list nor the row changes here. The row goes away when the owner, told through
    // the delegate, sets a list without the filter.
    if (filter && m_filters.contains(filter) && m_delegate)
        m_delegate->didRemoveConcreteEntityFilter(this, filter);
}

QCheckBox *VKTConcreteEntityFilterEditorArea::enableBoxOfFilter(qsizetype index) const
{
    // The index may be -1, as indexOf() returns for a missing filter, and there are no boxes
    // before the view is loaded; both give null.
    return index >= 0 && index < m_boxes.size() ? m_boxes.at(index).data() : nullptr;
}

QToolButton *VKTConcreteEntityFilterEditorArea::removeButtonOfFilter(qsizetype index) const
{
    return index >= 0 && index < m_removeButtons.size() ? m_removeButtons.at(index).data()
                                                        : nullptr;
}

void VKTConcreteEntityFilterEditorArea::loadView()
{
    auto *view = new Platform::View();
    if (m_backgroundColor.isValid()) {
        view->setAutoFillBackground(true);
        QPalette palette = view->palette();
        palette.setColor(QPalette::Window, m_backgroundColor);
        view->setPalette(palette);
    }
    m_rowsLayout = new QVBoxLayout(view);
    m_rowsLayout->setContentsMargins(6, 2, 6, 2);
    m_rowsLayout->setSpacing(m_compact ? 0 : 2);
    // rebuildRows() gives up without a rows layout and uses view() as the parent of new rows, so
    // both have to be in place before it is called.
    setView(view);
    rebuildRows();
}

void VKTConcreteEntityFilterEditorArea::rebuildRows()
{
    // A rebuild can start inside a signal of one of these very widgets, for instance when the
    // delegate answers a click on the remove button with a new list. Deferred deletion keeps the
    // sender alive until its handler has returned. The box's parent is the whole row, so the
    // remove button goes with it.
    for (const QPointer<QCheckBox> &box : std::as_const(m_boxes)) {
        if (box)
            box->parentWidget()->deleteLater();
    }
    m_boxes.clear();
    m_removeButtons.clear();
    if (!m_rowsLayout)
        return;
    // takeAt() hands over the layout item but not its widget, so deleting it leaves the row to the
    // deferred deletion above. The loop also removes the old stretch, which would otherwise pile
    // up.
    while (QLayoutItem *item = m_rowsLayout->takeAt(0))
        delete item;
    for (const VKTConcreteEntityFilterPointer &filter : std::as_const(m_filters)) {
        auto *row = new QWidget(view());
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        const QString title = filter && m_context
            ? VKTConcreteEntityFilterView::titleWithContext(*filter, m_context.get())
            : QString();
        auto *box = new QCheckBox(title, row);
        // The state is set before the signal is connected, so building a row does not report a
        // change to the delegate.
        box->setChecked(isEnableOfConcreteEntityFilter(filter));
        auto *remove = new QToolButton(row);
        remove->setText(u"\u2212"_s);
        remove->setAutoRaise(true);
        layout->addWidget(box, 1);
        layout->addWidget(remove);
        QPointer<VKTConcreteEntityFilterEditorArea> weak(this);
        // A row does not keep its filter alive. If the filter is gone by the time of a click,
        // lock() gives null, which both methods ignore.
        std::weak_ptr<VKTConcreteEntityFilter> weakFilter = filter;
        QObject::connect(box, &QCheckBox::toggled, this, [weak, weakFilter](bool checked) {
            if (weak)
                weak->setEnableOfConcreteEntityFilter(weakFilter.lock(), checked);
        });
        QObject::connect(remove, &QToolButton::clicked, this, [weak, weakFilter] {
            if (weak)
                weak->removeConcreteEntityFilter(weakFilter.lock());
        });
        m_rowsLayout->addWidget(row);
        m_boxes.append(box);
        m_removeButtons.append(remove);
    }
    m_rowsLayout->addStretch(1);
    const double rowHeight = m_compact ? 20 : 24;
    // The extra 4 points match the layout's top and bottom margins of 2 each: three filters need
    // 76 points, or 64 when compact. An empty list needs no height.
    setMinSize(QSizeF(100, m_filters.isEmpty() ? 0 : rowHeight * double(m_filters.size()) + 4));
}

namespace VKTGlobalFilterEditing {

QList<VKTConcreteEntityFilterPointer>
enabledFilters(VKTConcreteEntityFilterEditorArea *editor,
               const QList<VKTConcreteEntityFilterPointer> &filters)
{
    QList<VKTConcreteEntityFilterPointer> enabled;
    for (const VKTConcreteEntityFilterPointer &filter : filters) {
        // Without an editor every filter passes. With one, a filter it does not list is left out,
        // so the editor must have been given the filters first.
        if (!editor || editor->isEnableOfConcreteEntityFilter(filter))
            enabled.append(filter);
    }
    return enabled;
}

void showFilters(VKTConcreteEntityFilterEditorArea *editor, VKTSplitArea *split,
                 const QList<VKTConcreteEntityFilterPointer> &filters)
{
    if (!editor || !split)
        return;
    // Setting the filters first gives the editor its new minimum height before the split area
    // opens it.
    editor->setConcreteEntityFilters(filters);
    if (!filters.isEmpty()) {
        if (split->isAreaCollapsed(editor))
            split->uncollapseArea(editor, true);
        editor->setCollapsible(false);
    } else {
        // Collapsing is allowed before collapseArea() runs, whereas the branch above forbids it
        // only once the area is open.
        editor->setCollapsible(true);
        if (!split->isAreaCollapsed(editor))
            split->collapseArea(editor, true);
    }
}

void removeGlobalFilter(VKTProjectController *projectController,
                        const VKTConcreteEntityFilterPointer &filter)
{
    if (!projectController || !filter)
        return;
    QList<VKTEntityFilterPointer> filters = projectController->globalFilters();
    filters.removeAll(filter->entityFilter());
    projectController->setGlobalFilters(filters);
}

quint64 observeGlobalFilters(VKTProjectController *projectController, std::function<void()> changed)
{
    // The callback itself checks the sender, and compares the controller's pointer without
    // following it. The returned number is the one addObserver() gave for this observer.
    return Platform::NotificationCenter::defaultCenter().addObserver(
        VKTGlobalFiltersDidChangeNotification, nullptr,
        [projectController, changed = std::move(changed)](const Platform::Notification &note) {
            if (note.object == projectController && changed)
                changed();
        });
}

std::pair<QSizeF, QSizeF> limitsAround(const QSizeF &min, const QSizeF &max, double extraHeight)
{
    const double minWidth = std::max(160.0, min.width());
    const double minHeight = min.height() + extraHeight;
    // Only a normal number counts as an upper limit; zero, infinity and NaN pass through
    // unchanged. A real limit is raised to the minimum if it lies below: min 100 by 50, max 120 by
    // 60 and an extra height of 30 give 160 by 80 for both.
    const double maxWidth
        = std::isnormal(max.width()) ? std::max(max.width(), minWidth) : max.width();
    const double maxHeight
        = std::isnormal(max.height()) ? std::max(max.height(), minHeight) : max.height();
    return { QSizeF(minWidth, minHeight), QSizeF(maxWidth, maxHeight) };
}

} // namespace VKTGlobalFilterEditing
