#pragma once

#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/Foundation/EdgeInsets.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/Size.h"

#include <QImage>
#include <QPointer>
#include <QString>

class QMenu;

namespace Platform {
class Responder;
class View;
} // namespace Platform

// What control an action bar item shows.
inline constexpr quint64 WZActionBarItemTypeButton = 0;
inline constexpr quint64 WZActionBarItemTypeCheckbox = 1;
inline constexpr quint64 WZActionBarItemTypeSeparator = 2;

/*!
    \brief The model of one control of an action bar: what it shows, what it sends and how much
    width its slot takes.

    Every property is observable under its own name; typed setters announce their changes. The
    bar builds the control from the item and keeps the control's image, state, title, enabled and
    hidden state, tag, tool tip and key equivalent equal to the item's; the control never writes
    back. Validation (WZActionBar::validateItems()) writes `enabled` while `autovalidates` is set.

    Sizes are points. `minSize` and `maxSize` widths bound the slot without the item's
    `edgeInsets`; a `maxSize` width of 0 means no upper limit, a `maxSize` height above 0 is the
    control's height (otherwise it takes the bar's full height less the insets), and a positive
    `minSize` height raises the height to at least that. Items with a greater `priorityIndex` get
    their width first.

    The item holds no reference to its bar, so several bars may show one item. `menu` and `view`
    are not owned: their owner keeps them alive while the item refers to them (a view shown by a
    bar is handed back, not deleted, when the bar lets it go), and one view can be shown by one bar
    only. `target` is held weakly; null means the responder chain.

    \note Main thread only.
*/
class WZActionBarItem : public Platform::Object, public Platform::UserInterfaceItem
{
    TAVREL_OBJECT(WZActionBarItem, Platform::Object)

public:
    WZActionBarItem();
    ~WZActionBarItem() override;

    quint64 type() const { return m_type; }
    void setType(quint64 type);
    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    QImage alternateImage() const { return m_alternateImage; }
    void setAlternateImage(const QImage &image);
    qint64 state() const { return m_state; }
    void setState(qint64 state);
    // Null shows as the empty string.
    QString label() const { return m_label; }
    void setLabel(const QString &label);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) override;
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden) override;
    bool autovalidates() const { return m_autovalidates; }
    void setAutovalidates(bool autovalidates);
    QString toolTip() const { return m_toolTip; }
    void setToolTip(const QString &toolTip);
    QString keyEquivalent() const { return m_keyEquivalent; }
    void setKeyEquivalent(const QString &keyEquivalent);
    // Qt::KeyboardModifiers bits (Control stands for Command).
    quint64 keyEquivalentModifierMask() const { return m_keyEquivalentModifierMask; }
    void setKeyEquivalentModifierMask(quint64 mask);
    QMenu *menu() const;
    void setMenu(QMenu *menu);
    Platform::View *view() const;
    void setView(Platform::View *view);
    Platform::Responder *target() const override;
    void setTarget(Platform::Responder *target);
    QString action() const override { return m_action; }
    void setAction(const QString &action);
    qint64 tag() const override { return m_tag; }
    void setTag(qint64 tag);
    Platform::Size minSize() const { return m_minSize; }
    void setMinSize(Platform::Size size);
    Platform::Size maxSize() const { return m_maxSize; }
    void setMaxSize(Platform::Size size);
    quint64 priorityIndex() const { return m_priorityIndex; }
    void setPriorityIndex(quint64 priorityIndex);
    Platform::EdgeInsets edgeInsets() const { return m_edgeInsets; }
    void setEdgeInsets(Platform::EdgeInsets insets);

    // A validator's state change of the item.
    void setState(Platform::ControlState state) override { setState(qint64(state)); }
    void setTitle(const QString &title) override { setLabel(title); }

private:
    template<class T> void store(const QString &key, T &member, const T &value);

    quint64 m_type = WZActionBarItemTypeButton;
    QImage m_image;
    QImage m_alternateImage;
    qint64 m_state = 0;
    QString m_label;
    bool m_enabled = true;
    bool m_hidden = false;
    bool m_autovalidates = true;
    QString m_toolTip;
    QString m_keyEquivalent = QStringLiteral("");
    quint64 m_keyEquivalentModifierMask = 0;
    QPointer<QMenu> m_menu;
    QPointer<QObject> m_viewObject;
    Platform::View *m_view = nullptr;
    QPointer<QObject> m_targetObject;
    Platform::Responder *m_target = nullptr;
    QString m_action;
    qint64 m_tag = 0;
    Platform::Size m_minSize;
    Platform::Size m_maxSize;
    quint64 m_priorityIndex = 0;
    Platform::EdgeInsets m_edgeInsets;
};
