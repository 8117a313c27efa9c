/*
 * Builds the preferences window in code and switches its panes. A pane's position in m_areas is
 * also its item's position in m_items, its tag and the number in its identifier, so the two lists
 * must keep the same order. A click goes through changeArea() to setSelectedAreaIndex(), which
 * stores the index, and on to updateSelectedArea(), which brings title, toolbar, window size and
 * area host in line with it.
 */
#include "ShellUI/VKTPreferencesWindowController.h"

#include "Areas/VKTArea.h"
#include "Platform/AppKit/Toolbar.h"
#include "Platform/AppKit/ToolbarItem.h"
#include "Platform/AppKit/ValidatedAction.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "ShellUI/VKTGeneralPreferencesArea.h"
#include "ShellUI/VKTQuotingPreferencesArea.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

// The new panes have no parent here; the constructor this one delegates to adopts them.
VKTPreferencesWindowController::VKTPreferencesWindowController(VKTApplicationState *state,
                                                               QObject *parent)
    : VKTPreferencesWindowController(QList<VKTArea *> { new VKTGeneralPreferencesArea(state),
                                                        new VKTQuotingPreferencesArea(state) },
                                     parent)
{ }

VKTPreferencesWindowController::VKTPreferencesWindowController(const QList<VKTArea *> &areas,
                                                               QObject *parent)
    : VKTWindowController(static_cast<Platform::Window *>(nullptr), parent)
    , m_areas(areas)
{
    // The selected index starts at 0, so there must be a pane for it to point at.
    TAVREL_ASSERT(areas.size() > 0, u"areas.count > 0"_s);
    for (VKTArea *area : areas)
        area->setParent(this);
    // The toolbar items carry this selector name, so the two strings must stay equal.
    addActionHandler(u"changeArea:"_s, [this](QObject *sender) { changeArea(sender); });
    setUpWindow();
}

VKTPreferencesWindowController::~VKTPreferencesWindowController()
{
    // The areas are children of this controller and the host belongs to the window's layout, so
    // the host lets go of both the area and its delegate before they are destroyed. The QPointer
    // is null if the host went first.
    if (m_areaHost) {
        m_areaHost->setArea(nullptr);
        m_areaHost->setDelegate(nullptr);
    }
}

QList<VKTArea *> VKTPreferencesWindowController::areas() const
{
    return m_areas;
}

void VKTPreferencesWindowController::setUpWindow()
{
    auto *window = new Platform::Window;
    window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                           | Qt::WindowMinimizeButtonHint);
    window->setHidesOnDeactivate(true);
    window->setContextMenuPolicy(Qt::NoContextMenu);
    window->setWindowTitle(
        QCoreApplication::translate("VKTPreferencesWindowController", "Preferences"));
    window->setProperty("frameAutosaveName", frameAutosaveName());
    window->resize(400, 100);
    // Must come before updateSelectedArea(), which reaches the window through window().
    setWindow(window);

    m_toolbar = std::make_unique<Platform::Toolbar>(u"Preferences"_s);
    m_toolbar->widget()->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->widget()->setMovable(false);
    m_toolbar->widget()->setContextMenuPolicy(Qt::PreventContextMenu);
    auto *group = new QActionGroup(this);
    // Checking one item unchecks the others, so updateSelectedArea() only has to check the new
    // one.
    group->setExclusive(true);
    for (const QString &identifier : toolbarDefaultItemIdentifiers()) {
        Platform::ToolbarItem *item = toolbarItemForItemIdentifier(identifier);
        group->addAction(item);
        m_items.append(item);
        m_toolbar->addItem(item);
    }
    m_toolbar->setWindow(window);

    m_areaHost = new VKTAreaHost;
    m_areaHost->setObjectName(u"areaHost"_s);
    m_areaHost->setDelegate(this);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar->widget());
    layout->addWidget(m_areaHost, 1);

    // Called directly because setSelectedAreaIndex(0) would return at once: the index is already
    // 0.
    updateSelectedArea();
    // Centred on the screen.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        // Relies on the size updateSelectedArea() has just set; centring earlier would use the
        // provisional 400 by 100.
        QRect frame = window->geometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

QStringList VKTPreferencesWindowController::toolbarDefaultItemIdentifiers() const
{
    QStringList identifiers;
    // Two panes give "Item0" and "Item1".
    for (qsizetype i = 0; i < m_areas.size(); ++i)
        identifiers.append(u"Item%1"_s.arg(i));
    return identifiers;
}

QStringList VKTPreferencesWindowController::toolbarSelectableItemIdentifiers() const
{
    return toolbarDefaultItemIdentifiers();
}

QStringList VKTPreferencesWindowController::toolbarAllowedItemIdentifiers() const
{
    return toolbarDefaultItemIdentifiers()
        + QStringList { u"NSToolbarSeparatorItem"_s, u"NSToolbarSpaceItem"_s,
                        u"NSToolbarFlexibleSpaceItem"_s };
}

QString VKTPreferencesWindowController::selectedItemIdentifier() const
{
    // Reads the checked state of the items, not m_selectedAreaIndex; empty when none is checked.
    for (const QPointer<Platform::ToolbarItem> &item : m_items)
        if (item && item->isChecked())
            return item->itemIdentifier();
    return {};
}

Platform::ToolbarItem *
VKTPreferencesWindowController::toolbarItemForItemIdentifier(const QString &identifier)
{
    // The position in the identifier list is the pane's index: "Item1" gives 1, so the item shows
    // the title and image of m_areas[1] and gets tag 1. The separator and space identifiers aren't
    // in this list and fail the assertion.
    const qsizetype index = toolbarSelectableItemIdentifiers().indexOf(identifier);
    TAVREL_ASSERT(index >= 0, u"Unexpected case"_s);
    VKTArea *area = m_areas.at(index);
    auto *item = new Platform::ToolbarItem(identifier);
    item->setLabel(area->title());
    item->setIcon(area->titleImage());
    item->setToolTip(area->titleToolTip());
    item->setSelector(u"changeArea:"_s);
    item->setTag(index);
    item->setCheckable(true);
    return item;
}

void VKTPreferencesWindowController::changeArea(QObject *sender)
{
    // A sender of another type, or null, leaves the selection as it is.
    if (auto *action = qobject_cast<Platform::ValidatedAction *>(sender))
        setSelectedAreaIndex(quint64(action->tag()));
}

void VKTPreferencesWindowController::setSelectedAreaIndex(quint64 index)
{
    if (index == m_selectedAreaIndex)
        return;
    m_selectedAreaIndex = index;
    updateSelectedArea();
}

void VKTPreferencesWindowController::updateSelectedArea()
{
    if (m_selectedAreaIndex >= quint64(m_areas.size()))
        return;
    VKTArea *area = m_areas.at(qsizetype(m_selectedAreaIndex));
    Platform::Window *preferences = window();
    preferences->setWindowTitle(area->title());
    // value() gives a null pointer for a position outside the list, and the QPointer is null for a
    // deleted item; both are skipped.
    if (Platform::ToolbarItem *item = m_items.value(qsizetype(m_selectedAreaIndex)))
        item->setChecked(true);

    // The pane gets exactly its minimum size; the toolbar sits above it in the window's client
    // area. The left and top edges stay.
    const QSize paneSize(int(std::ceil(area->minSize().width())),
                         int(std::ceil(area->minSize().height())));
    // Fractions are rounded up so the pane is never short of its minimum. A minimum of 420.2 by
    // 300 with a toolbar 50 high gives a pane of 421 by 300 and a window of 421 by 350.
    const int toolbarHeight = m_toolbar->widget()->sizeHint().height();
    const QSize windowSize(paneSize.width(), paneSize.height() + toolbarHeight);
    // The old pane leaves the host before the sizes change, so it is not resized to the new pane's
    // measurements; the new one enters once the window fits it.
    m_areaHost->setArea(nullptr);
    m_areaHost->setMinimumSize(paneSize);
    preferences->setMinimumSize(windowSize);
    const QRect old = preferences->geometry();
    if (old.size() != windowSize)
        preferences->setGeometry(QRect(old.topLeft(), windowSize));
    m_areaHost->setArea(area);
}
