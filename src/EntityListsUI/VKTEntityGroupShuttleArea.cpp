#include "EntityListsUI/VKTEntityGroupShuttleArea.h"

#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTInterfaceColor.h"
#include "EditingActions/VKTAddDocumentsToGroupAction.h"
#include "EditingActions/VKTAddMemosToGroupAction.h"
#include "EditingActions/VKTAddNetworksToGroupAction.h"
#include "EditingActions/VKTAddTagsToGroupAction.h"
#include "EditingActions/VKTDeleteEntitiesAction.h"
#include "EditingActions/VKTRemoveDocumentsFromGroupAction.h"
#include "EditingActions/VKTRemoveMemosFromGroupAction.h"
#include "EditingActions/VKTRemoveNetworksFromGroupAction.h"
#include "EditingActions/VKTRemoveTagsFromGroupAction.h"
#include "EntityLists/VKTEntitiesFilterTerms.h"
#include "EntityListsUI/EntityListsUILogging.h"
#include "EntityListsUI/VKTPreviewableEntitiesArea.h"
#include "InterfaceUI/Tables/VKTTableView.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/View.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using VKTLocalization::VKTLocalizedString;

namespace {

template<class T> QList<T *> entitiesOfClass(const QList<VKTEntity *> &entities)
{
    QList<T *> typed;
    for (VKTEntity *entity : entities) {
        if (auto *object = dynamic_cast<T *>(entity))
            typed.append(object);
    }
    return typed;
}

VKTActionPtr membershipAction(VKTEntityType type, const QList<VKTEntity *> &entities,
                              VKTEntityGroup *group, bool in)
{
    switch (type) {
    case VKTEntityTypeDocument:
        if (in)
            return std::make_shared<VKTAddDocumentsToGroupAction>(
                entitiesOfClass<VKTDocument>(entities), group);
        return std::make_shared<VKTRemoveDocumentsFromGroupAction>(
            entitiesOfClass<VKTDocument>(entities), group);
    case VKTEntityTypeMemo:
        if (in)
            return std::make_shared<VKTAddMemosToGroupAction>(entitiesOfClass<VKTMemo>(entities),
                                                              group);
        return std::make_shared<VKTRemoveMemosFromGroupAction>(entitiesOfClass<VKTMemo>(entities),
                                                               group);
    case VKTEntityTypeTag:
        if (in)
            return std::make_shared<VKTAddTagsToGroupAction>(entitiesOfClass<VKTTag>(entities),
                                                             group);
        return std::make_shared<VKTRemoveTagsFromGroupAction>(entitiesOfClass<VKTTag>(entities),
                                                              group);
    case 12:
        if (in)
            return std::make_shared<VKTAddNetworksToGroupAction>(
                entitiesOfClass<VKTNetwork>(entities), group);
        return std::make_shared<VKTRemoveNetworksFromGroupAction>(
            entitiesOfClass<VKTNetwork>(entities), group);
    default:
        TAVREL_SOFT_ASSERT_MSG(false, u"No action for entity type %1"_s.arg(type), return nullptr);
    }
}

bool hasFocusIn(VKTEntitiesArea *list)
{
    if (!list || !list->isViewLoaded())
        return false;
    QWidget *focus = QApplication::focusWidget();
    return focus && (focus == list->view() || list->view()->isAncestorOf(focus));
}

QLabel *makeCaption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    label->setFixedHeight(19);
    return label;
}

} // namespace

const Platform::ObjectClass &VKTEntityGroupShuttleArea::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTEntityGroupShuttleArea>(u"VKTEntityGroupShuttleArea"_s)
              .build();
    return info;
}

VKTEntityGroupShuttleArea::VKTEntityGroupShuttleArea(QObject *parent)
    : VKTArea({}, parent)
{
    setCollapsible(true);
    setMinSize(QSizeF(500, 200));
    QPointer<VKTEntityGroupShuttleArea> weak(this);
    for (const QString &selector : { u"delete:"_s, u"deleteBackward:"_s, u"deleteForward:"_s }) {
        addActionHandler(selector, [weak](QObject *) {
            if (weak)
                weak->deleteSelection();
        });
    }
    addActionHandler(u"moveIn:"_s, [weak](QObject *) {
        if (weak)
            weak->moveIn();
    });
    addActionHandler(u"moveOut:"_s, [weak](QObject *) {
        if (weak)
            weak->moveOut();
    });
}

VKTEntityGroupShuttleArea::~VKTEntityGroupShuttleArea()
{
    for (VKTEntitiesArea *list : { m_inEntitiesArea.data(), m_outEntitiesArea.data() }) {
        if (list)
            list->setDelegate(nullptr);
    }
}

void VKTEntityGroupShuttleArea::setGroup(VKTEntityGroup *group)
{
    if (group == m_group.get())
        return;
    m_group = group;
    if (isViewLoaded())
        updateView();
}

void VKTEntityGroupShuttleArea::loadView()
{
    auto *root = new Platform::View();
    root->resize(400, 200);
    auto *grid = new QGridLayout(root);
    grid->setContentsMargins(0, 0, 0, 0);

    auto *content = new QWidget(root);
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 8, 0, 0);
    row->setSpacing(0);
    const auto makeSide = [&](const QString &caption, const QString &identifier,
                              QPointer<QLabel> &label, QPointer<VKTEntitiesArea> &list) {
        auto *side = new QWidget(content);
        auto *column = new QVBoxLayout(side);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        label = makeCaption(caption, side);
        column->addWidget(label);
        list = new VKTEntitiesArea(VKTResultTypeWithEntityType(m_itemEntityType),
                                   m_projectController, 1, true, true, VKTInterfaceColor::white());
        list->setParent(this);
        list->setDelegate(this);
        list->setAreaIdentifier(identifier);
        column->addWidget(list->view(), 1);
        return side;
    };
    QWidget *left = makeSide(VKTLocalizedString("In Group:", u"In Group:"_s), u"VKTInGroup"_s,
                             m_inLabel, m_inEntitiesArea);
    QWidget *right = makeSide(VKTLocalizedString("Not In Group:", u"Not In Group:"_s),
                              u"VKTNotInGroup"_s, m_outLabel, m_outEntitiesArea);
    auto *buttons = new QWidget(content);
    buttons->setFixedWidth(60);
    auto *buttonColumn = new QVBoxLayout(buttons);
    buttonColumn->setContentsMargins(0, 40, 0, 0);
    buttonColumn->setSpacing(4);
    buttonColumn->addStretch(1);
    QPointer<VKTEntityGroupShuttleArea> weak(this);
    m_moveInButton = new WZValidatedButton(u"< <"_s, buttons);
    m_moveOutButton = new WZValidatedButton(u"> >"_s, buttons);
    for (WZValidatedButton *button : { m_moveInButton.data(), m_moveOutButton.data() }) {
        button->setFixedSize(60, 28);
        button->setTarget(this);
        buttonColumn->addWidget(button);
    }
    m_moveInButton->setAction(u"moveIn:"_s);
    m_moveOutButton->setAction(u"moveOut:"_s);
    buttonColumn->addStretch(1);
    row->addWidget(left, 1);
    row->addWidget(buttons);
    row->addWidget(right, 1);
    m_content = content;
    grid->addWidget(content, 0, 0);

    m_placeholderView = new VKTPlaceholderView({}, root);
    m_placeholderView->setString(VKTLocalizedString("No group selected", u"No group selected"_s));
    grid->addWidget(m_placeholderView, 0, 0);

    // The lists' context menus, built when they open.
    m_inMenu = new Platform::Menu(QString(), root);
    m_outMenu = new Platform::Menu(QString(), root);
    QObject::connect(m_inMenu, &QMenu::aboutToShow, this, [weak] {
        if (weak)
            weak->rebuildMenu(weak->m_inMenu, weak->m_inEntitiesArea, false);
    });
    QObject::connect(m_outMenu, &QMenu::aboutToShow, this, [weak] {
        if (weak)
            weak->rebuildMenu(weak->m_outMenu, weak->m_outEntitiesArea, true);
    });
    m_inEntitiesArea->setContextMenu(m_inMenu);
    m_outEntitiesArea->setContextMenu(m_outMenu);

    // Space moves, the delete keys delete: the keys of the lists' tables come here first.
    struct KeyFilter : QObject
    {
        QPointer<VKTEntityGroupShuttleArea> shuttle;
        bool eventFilter(QObject *, QEvent *event) override
        {
            return event->type() == QEvent::KeyPress && shuttle
                && shuttle->keyDown(static_cast<QKeyEvent *>(event));
        }
    };
    for (VKTEntitiesArea *list : { m_inEntitiesArea.data(), m_outEntitiesArea.data() }) {
        auto *filter = new KeyFilter;
        filter->setParent(list->tableView());
        filter->shuttle = this;
        list->tableView()->installEventFilter(filter);
    }
    setView(root);
    updateView();
    // Both lists load while the pane is out of a window too.
    m_inEntitiesArea->loadWhileHidden();
    m_outEntitiesArea->loadWhileHidden();
}

void VKTEntityGroupShuttleArea::viewWillUnload()
{
    VKTArea::viewWillUnload();
    for (VKTEntitiesArea *list : { m_inEntitiesArea.data(), m_outEntitiesArea.data() }) {
        if (list)
            list->setDelegate(nullptr);
    }
}

void VKTEntityGroupShuttleArea::updateView()
{
    if (!m_content)
        return;
    VKTEntityGroup *group = m_group.get();
    const bool editable = group && !group->isSmart();
    m_content->setVisible(editable);
    m_placeholderView->setVisible(!editable);
    if (editable) {
        updatePredicates();
    } else {
        m_placeholderView->setString(
            group ? VKTLocalizedString("Smart Group", u"Smart Group"_s)
                  : VKTLocalizedString("No group selected", u"No group selected"_s));
        // Nothing to list: the lists hold no members of a group that is not there.
        updatePredicates();
    }
    validateButtons();
}

void VKTEntityGroupShuttleArea::updatePredicates()
{
    if (!m_inEntitiesArea || !m_outEntitiesArea)
        return;
    VKTEntityGroup *group = m_group.get();
    const VKTEntitiesFilterTerms::ShuttleTerms terms = VKTEntitiesFilterTerms::shuttleTerms(
        m_itemEntityType, group && !group->isSmart() ? group : nullptr);
    m_inEntitiesArea->setFilterQueryTerm(terms.inGroup);
    m_outEntitiesArea->setFilterQueryTerm(terms.notInGroup);
}

VKTEntityGroup *VKTEntityGroupShuttleArea::editableGroup() const
{
    VKTEntityGroup *group = m_group.get();
    if (!group || group->isSmart()) {
        Platform::Application::shared().beep();
        return nullptr;
    }
    return group;
}

void VKTEntityGroupShuttleArea::move(const QList<VKTEntity *> &entities, bool in,
                                     VKTEntitiesArea *destination)
{
    VKTEntityGroup *group = editableGroup();
    if (!group)
        return;
    if (entities.isEmpty()) {
        Platform::Application::shared().beep();
        return;
    }
    const VKTActionPtr action = membershipAction(m_itemEntityType, entities, group, in);
    if (!action)
        return;
    const VKTActionResultPtr result
        = VKTEntitiesAreaActions::performOnArea(this, m_projectController, action);
    if (!destination || !result || result->hasNotCompleted())
        return;
    QPointer<VKTEntitiesArea> weakList(destination);
    QList<Platform::WeakRef<VKTEntity>> moved(entities.cbegin(), entities.cend());
    destination->performAfterLoading([weakList, moved] {
        if (!weakList)
            return;
        QList<VKTEntity *> alive;
        for (const auto &entity : moved) {
            if (VKTEntity *object = entity.get())
                alive.append(object);
        }
        weakList->setSelectedEntities(alive);
        weakList->makeFirstResponder();
        Platform::NotificationCenter::defaultCenter().post(u"WZValidateItemsNotification"_s,
                                                           nullptr);
    });
}

void VKTEntityGroupShuttleArea::moveIn()
{
    TAVREL_LOG(lcEntityListsUI, Info) << "Move document in group";
    if (m_outEntitiesArea)
        move(m_outEntitiesArea->selectedEntities(), true, m_inEntitiesArea);
}

void VKTEntityGroupShuttleArea::moveOut()
{
    TAVREL_LOG(lcEntityListsUI, Info) << "Move document out of group";
    if (m_inEntitiesArea)
        move(m_inEntitiesArea->selectedEntities(), false, m_outEntitiesArea);
}

void VKTEntityGroupShuttleArea::addToGroup()
{
    if (m_outEntitiesArea)
        move(m_outEntitiesArea->selectedEntitiesForContextMenu(), true, nullptr);
}

void VKTEntityGroupShuttleArea::removeFromGroup()
{
    if (m_inEntitiesArea)
        move(m_inEntitiesArea->selectedEntitiesForContextMenu(), false, nullptr);
}

VKTEntitiesArea *VKTEntityGroupShuttleArea::focusedList() const
{
    if (hasFocusIn(m_inEntitiesArea))
        return m_inEntitiesArea;
    if (hasFocusIn(m_outEntitiesArea))
        return m_outEntitiesArea;
    return nullptr;
}

void VKTEntityGroupShuttleArea::deleteSelection()
{
    VKTEntitiesArea *list = focusedList();
    const QList<VKTEntity *> selected = list ? list->selectedEntities() : QList<VKTEntity *>();
    if (selected.isEmpty()) {
        Platform::Application::shared().beep();
        return;
    }
    VKTEntitiesAreaActions::performOnArea(
        this, m_projectController,
        std::make_shared<VKTDeleteEntitiesAction>(selected,
                                                  VKTResultTypeWithEntityType(m_itemEntityType)));
}

bool VKTEntityGroupShuttleArea::keyDown(QKeyEvent *event)
{
    const QString text = event->text();
    if (text.size() == 1) {
        const char16_t c = text.at(0).unicode();
        if (c == 0xF728 || c == 0x7F || c == 0x08 || event->key() == Qt::Key_Delete
            || event->key() == Qt::Key_Backspace) {
            deleteSelection();
            return true;
        }
    }
    if (event->key() == Qt::Key_Space) {
        if (hasFocusIn(m_inEntitiesArea)) {
            moveOut();
            return true;
        }
        if (hasFocusIn(m_outEntitiesArea)) {
            moveIn();
            return true;
        }
    }
    return false;
}

bool VKTEntityGroupShuttleArea::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    const QString action = item.action();
    const auto hasSelection
        = [](VKTEntitiesArea *list) { return list && !list->selectedEntities().isEmpty(); };
    const bool editable = m_group.get() && !m_group.get()->isSmart();
    if (action == u"moveIn:"_s)
        return editable && hasSelection(m_outEntitiesArea);
    if (action == u"moveOut:"_s)
        return editable && hasSelection(m_inEntitiesArea);
    if (action == u"delete:"_s || action == u"deleteBackward:"_s || action == u"deleteForward:"_s)
        return hasSelection(focusedList());
    return VKTArea::validateUserInterfaceItem(item);
}

void VKTEntityGroupShuttleArea::validateButtons()
{
    Platform::NotificationCenter::defaultCenter().post(u"WZValidateItemsNotification"_s, nullptr);
}

void VKTEntityGroupShuttleArea::rebuildMenu(Platform::Menu *menu, VKTEntitiesArea *list, bool in)
{
    if (!menu || !list)
        return;
    menu->clear();
    QPointer<VKTEntityGroupShuttleArea> weak(this);
    const QString title = in ? VKTLocalizedString("Add to Group", u"Add to Group"_s)
                             : VKTLocalizedString("Remove from Group", u"Remove from Group"_s);
    menu->addItem(new Platform::MenuItem(
        title, QString(),
        [weak, in](Platform::MenuItem &) {
            if (!weak)
                return;
            if (in)
                weak->addToGroup();
            else
                weak->removeFromGroup();
        },
        {}, menu));
    auto *controller = dynamic_cast<VKTWindowedProjectController *>(m_projectController);
    const QList<VKTEntity *> entities = list->selectedEntitiesForContextMenu();
    if (!controller || entities.isEmpty())
        return;
    QList<Platform::Object *> objects(entities.cbegin(), entities.cend());
    const QList<Platform::MenuItem *> items
        = controller->contextMenuItemsForEntities(objects, 4, this);
    if (items.isEmpty())
        return;
    menu->addSeparatorItem();
    for (Platform::MenuItem *item : items)
        menu->addItem(item);
}

void VKTEntityGroupShuttleArea::entitiesAreaDidFinishLoadingEntities(VKTEntitiesArea *)
{
    validateButtons();
}

void VKTEntityGroupShuttleArea::didDoubleClickEntity(VKTEntitiesArea *area, VKTEntity *entity)
{
    if (!entity)
        return;
    if (area == m_inEntitiesArea)
        move({ entity }, false, nullptr);
    else if (area == m_outEntitiesArea)
        move({ entity }, true, nullptr);
}

void VKTEntityGroupShuttleArea::didChangeSelectedEntities(VKTEntitiesArea *,
                                                          const QList<VKTEntity *> &)
{
    validateButtons();
}
