#pragma once

#include "InterfaceUI/VKTViewController.h"
#include "Navigators/VKTJumpBarMenuModel.h"
#include "NavigatorsUI/VKTSidebarButton.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QPointer>

#include <array>
#include <memory>

class VKTJumpBarController;
class VKTJumpBarSegmentedControl;
class VKTManagedObjectContext;
class WZActionBar;

namespace Platform {
class Menu;
class MenuItem;
} // namespace Platform

/*!
    \brief Told of the jump bar's sidebar toggles and of the pointer over them; every operation
    does nothing by default. The enter and exit operations keep their historical spelling.
*/
class VKTJumpBarControllerDelegate
{
public:
    virtual ~VKTJumpBarControllerDelegate() = default;
    // \a shows is the toggle's new state.
    virtual void jumpBarControllerDidChangeShowsLeftSidebar(VKTJumpBarController *, bool) { }
    virtual void jumpBarControllerDidChangeShowsRightSidebar(VKTJumpBarController *, bool) { }
    virtual void jumpBarControllerDidEnteredLeftSidebaeButton(VKTJumpBarController *) { }
    virtual void jumpBarControllerDidExitedLeftSidebaeButton(VKTJumpBarController *) { }
    virtual void jumpBarControllerDidEnteredRightSidebaeButton(VKTJumpBarController *) { }
    virtual void jumpBarControllerDidExitedRightSidebaeButton(VKTJumpBarController *) { }
};

/*!
    \brief The bar across the top of the project window: a toggle for the navigators, the
    documents, quotations, codes and memos controls, and a toggle for the inspector.

    Each entity control shows the active entity of its kind ("No Selection", "Multiple
    Selection" or its title) and lists the kind's entities in its menu; choosing one makes it the
    active entity through the responder chain (setActiveDocuments() and its twins, answered by
    the project window), and a click on the kind's label opens the kind's manager
    (openDocumentBrowser: and its twins, through the first responder). The quotations menu lists
    the quotations of the one active document, by number; with none or several active documents
    it lists none.

    While installed the bar follows its object context (a change that touches an entity of a
    kind marks that kind's list only) and the active-entity notices of any sender
    ("VKTActiveDocumentsDidChange" and its three twins). A menu keeps its items in a
    VKTJumpBarMenuModel, fetched again when the menu opens or is open or the model is read after
    a change marked it, and builds its menu items only when it opens (an open menu follows at
    once), so a change of the store costs neither a fetch nor thousands of menu items. A choice
    of an entity deleted meanwhile does nothing.

    The toggles' states are showsLeftSidebar() and showsRightSidebar() (both true at first): a
    click changes the property, then tells the delegate; the project window sets the properties
    when its side areas collapse or come back.

    \note Main thread only. The delegate is not owned; its owner clears it before it goes. The
    controller owns the bar's controls, toggles and menus (the bar's items only show them) and
    deletes them when it goes.
*/
class VKTJumpBarController : public VKTViewController, public VKTSidebarButtonDelegate
{
    Q_OBJECT

public:
    enum Kind { Documents = 0, Quotations = 1, Tags = 2, Memos = 3 };
    static constexpr double BarWidth = 1024;
    static constexpr double BarHeight = 25;
    static constexpr double ControlWidth = 260;
    static constexpr double LabelPadding = 9;
    static constexpr double MenuSegmentWidth = 170;

    explicit VKTJumpBarController(QObject *parent = nullptr);
    ~VKTJumpBarController() override;

    std::shared_ptr<VKTManagedObjectContext> managedObjectContext() const { return m_context; }
    // While installed the observations move to the new context and every list is rebuilt.
    void setManagedObjectContext(const std::shared_ptr<VKTManagedObjectContext> &context);
    bool showsLeftSidebar() const { return m_showsLeftSidebar; }
    void setShowsLeftSidebar(bool shows);
    bool showsRightSidebar() const { return m_showsRightSidebar; }
    void setShowsRightSidebar(bool shows);
    VKTJumpBarControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTJumpBarControllerDelegate *delegate) { m_delegate = delegate; }

    // The bar and its controls; null before the view is loaded.
    WZActionBar *jumpBar() const;
    VKTSidebarButton *leftButton() const { return m_leftButton; }
    VKTSidebarButton *rightButton() const { return m_rightButton; }
    VKTJumpBarSegmentedControl *control(Kind kind) const;
    VKTJumpBarSegmentedControl *documentsControl() const { return control(Documents); }
    VKTJumpBarSegmentedControl *quotationsControl() const { return control(Quotations); }
    VKTJumpBarSegmentedControl *tagsControl() const { return control(Tags); }
    VKTJumpBarSegmentedControl *memosControl() const { return control(Memos); }
    // What a kind's menu lists and marks, read again first when a change touched the kind.
    const VKTJumpBarMenuModel &menuModel(Kind kind);
    // The menu of a kind's control, built up to date.
    Platform::Menu *menu(Kind kind);

    // List updates: refetch the kind's entities into its menu. A change of the store only marks
    // the kinds it touched; their lists are fetched when their menu opens or is open, or when
    // the model is read.
    void updateList(Kind kind);
    void updateDocuments() { updateList(Documents); }
    void updateQuotations() { updateList(Quotations); }
    void updateTags() { updateList(Tags); }
    void updateMemos() { updateList(Memos); }
    // Selection updates: the label and the marks follow the active entities (for documents the
    // quotations list follows too).
    void updateSelection(Kind kind);
    void updateSelectedDocument() { updateSelection(Documents); }
    void updateSelectedQuotation() { updateSelection(Quotations); }
    void updateSelectedTag() { updateSelection(Tags); }
    void updateSelectedMemo() { updateSelection(Memos); }

    void toggleLeft(QObject *sender);
    void toggleRight(QObject *sender);
    // A control's action: its label segment opens the kind's manager.
    void selectSegment(Kind kind, QObject *sender);
    // An entity item's action: the entity becomes the active one of its kind.
    void selectEntity(Kind kind, QObject *sender);

    void sidebarButtonDidEntered(VKTSidebarButton *button) override;
    void sidebarButtonDidExited(VKTSidebarButton *button) override;

    void viewDidInstall() override;
    void viewWillUninstall() override;
    void viewWillUnload() override;

protected:
    void loadView() override;

private:
    struct KindState
    {
        QPointer<Platform::View> control; // a VKTJumpBarSegmentedControl
        QPointer<Platform::Menu> menu;
        VKTJumpBarMenuModel model;
        quint64 builtRevision = ~quint64(0);
        // A change touched the kind since its list was fetched.
        bool listStale = false;
    };

    void startObservations();
    void stopObservations();
    void contextObjectsDidChange(const Platform::Notification &notification);
    QList<Platform::ObjectID> activeIDs(Kind kind) const;
    QString activeTitle(Kind kind, qsizetype *count) const;
    // The label of the kind's entity segment, for the active entities as they are now.
    void updateLabel(Kind kind);
    QList<VKTJumpBarMenuModel::Entity> fetchEntities(Kind kind) const;
    void buildMenu(Kind kind);
    void refreshOpenMenu(Kind kind);
    void updateListIfStale(Kind kind);
    VKTSidebarButton *makeSidebarButton(bool left, QWidget *bar);

    std::shared_ptr<VKTManagedObjectContext> m_context;
    VKTJumpBarControllerDelegate *m_delegate = nullptr;
    bool m_showsLeftSidebar = true;
    bool m_showsRightSidebar = true;
    QPointer<Platform::View> m_jumpBar; // a WZActionBar
    QPointer<VKTSidebarButton> m_leftButton;
    QPointer<VKTSidebarButton> m_rightButton;
    std::array<KindState, 4> m_kinds;
    QList<Platform::NotificationCenter::ObserverToken> m_observerTokens;
};
