#pragma once

#include "Platform/AppKit/View.h"
#include "Platform/Archiving/Coding.h"
#include "Platform/Foundation/Object.h"

#include <QPointer>

#include <limits>
#include <memory>

namespace Platform {
class KeyedUnarchiver;
}

/*!
    \brief One pane of a WZPrioritySplitView: its view and the limits and priority by which the
    split view shares out length (points along the split axis).

    Priority index 0 is the highest: items with a greater index give and take space first, items
    of equal index share changes equally. The largest finite double as maxLength stands for no
    maximum. The four limits are observable ("minLength", "maxLength", "priorityIndex",
    "collapsible"); a split view lays out again when one of them changes.

    The item holds its view strongly: while the view sits in a split view its parent widget owns it
    as well, and when the item goes while the view has no parent (a collapsed pane) the item
    deletes it.

    Archived (class name "WZPrioritySplitViewItem") with the lengths as 32-bit floats (no maximum
    becomes infinity), "priorityIndex" as an integer and "collapsible" as a boolean; the view is
    not archived.

    \note Main thread, like the split view that uses it.
*/
class WZPrioritySplitViewItem : public Platform::Object, public Platform::Coding
{
    TAVREL_OBJECT(WZPrioritySplitViewItem, Platform::Object)

public:
    static constexpr double unboundedLength = std::numeric_limits<double>::max();

    WZPrioritySplitViewItem(double minLength, double maxLength, quint64 priorityIndex,
                            bool collapsible);
    ~WZPrioritySplitViewItem() override;

    [[nodiscard]] static std::shared_ptr<WZPrioritySplitViewItem>
    prioritySplitViewItemWithMinLength(double minLength, double maxLength, quint64 priorityIndex,
                                       bool collapsible);
    // Reads the four archived keys after a plain initialisation (lengths 0, no maximum...).
    [[nodiscard]] static std::shared_ptr<WZPrioritySplitViewItem>
    makeWithCoder(Platform::KeyedUnarchiver &coder);
    // Registers makeWithCoder() with the unarchiver; done by the first item made, so archives
    // that hold items decode once any item exists. Idempotent.
    static void registerForKeyedArchiving();

    double minLength() const { return m_minLength; }
    void setMinLength(double length);
    double maxLength() const { return m_maxLength; }
    void setMaxLength(double length);
    quint64 priorityIndex() const { return m_priorityIndex; }
    void setPriorityIndex(quint64 index);
    bool isCollapsible() const { return m_collapsible; }
    void setCollapsible(bool collapsible);
    Platform::View *view() const { return m_view; }
    void setView(Platform::View *view);

    // "<WZPrioritySplitViewItem:0x...>{minLength=160.000000, maxLength=MAX, priorityIndex=0,
    // collapsible=1}".
    QString description() const override;

    QString classNameForKeyedArchiver() const override;
    void encodeWithCoder(Platform::KeyedArchiver &coder) const override;

private:
    void storeMinLength(double length) { m_minLength = length; }
    void storeMaxLength(double length) { m_maxLength = length; }
    void storePriorityIndex(quint64 index) { m_priorityIndex = index; }
    void storeCollapsible(bool collapsible) { m_collapsible = collapsible; }

    double m_minLength = 0;
    double m_maxLength = unboundedLength;
    quint64 m_priorityIndex = 0;
    bool m_collapsible = false;
    QPointer<Platform::View> m_view;
};

using WZPrioritySplitViewItemPtr = std::shared_ptr<WZPrioritySplitViewItem>;
