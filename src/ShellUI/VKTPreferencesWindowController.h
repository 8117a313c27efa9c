#pragma once

#include "Areas/VKTAreaHost.h"
#include "InterfaceUI/VKTWindowController.h"
#include "Platform/AppKit/Window.h"

#include <QList>
#include <QPointer>
#include <QStringList>

namespace Platform {
class Toolbar;
class ToolbarItem;
} // namespace Platform
class VKTArea;
class VKTApplicationState;

/*!
    \brief The preferences window: a toolbar with one item per pane and an area host showing the
    chosen pane, whose controls edit the application settings.

    Choosing a pane ("changeArea:" with the item's tag, or setSelectedAreaIndex() with a
    different index) titles the window after it, selects its toolbar item, and resizes the
    window so that the pane gets exactly its minimum size, keeping the window's left and top
    edges. The window opens centred with the size of its first pane.

    \note Main thread. The application delegate creates one on first use and keeps it; the
    controller owns its areas.
*/
class VKTPreferencesWindowController : public VKTWindowController, public VKTAreaHostDelegate
{
    Q_OBJECT

public:
    // The General and Quoting panes over \a state (the shared application state when null).
    explicit VKTPreferencesWindowController(VKTApplicationState *state = nullptr,
                                            QObject *parent = nullptr);
    // Takes ownership of \a areas; hard assertion "areas.count > 0" for none.
    explicit VKTPreferencesWindowController(const QList<VKTArea *> &areas,
                                            QObject *parent = nullptr);
    ~VKTPreferencesWindowController() override;

    QList<VKTArea *> areas() const;
    quint64 selectedAreaIndex() const { return m_selectedAreaIndex; }
    // Shows the pane at \a index when it differs from the shown one.
    void setSelectedAreaIndex(quint64 index);
    void updateSelectedArea();
    // The toolbar items' action: selects the pane of the sender's tag.
    void changeArea(QObject *sender);

    VKTAreaHost *areaHost() const { return m_areaHost; }
    Platform::Toolbar *toolbar() const { return m_toolbar.get(); }
    static QString frameAutosaveName() { return QStringLiteral("VKTPreference"); }

    // The toolbar's item identifiers: "Item%li" per pane; the allowed ones add the separator,
    // space and flexible space.
    QStringList toolbarDefaultItemIdentifiers() const;
    QStringList toolbarSelectableItemIdentifiers() const;
    QStringList toolbarAllowedItemIdentifiers() const;
    // The selected item's identifier.
    QString selectedItemIdentifier() const;
    // Builds the item of a selectable identifier (hard assertion "Unexpected case" otherwise).
    Platform::ToolbarItem *toolbarItemForItemIdentifier(const QString &identifier);

private:
    void setUpWindow();

    QList<VKTArea *> m_areas;
    quint64 m_selectedAreaIndex = 0;
    QPointer<VKTAreaHost> m_areaHost;
    std::unique_ptr<Platform::Toolbar> m_toolbar;
    QList<QPointer<Platform::ToolbarItem>> m_items;
};
