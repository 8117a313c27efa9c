/*
 * Turns pointer events, menu commands and saved state into changes of the margin's selection,
 * highlight and shown link kinds. Mouse events are first converted by pointOfEvent() into margin
 * coordinates; two lookups then find the quotation bar or the label under the point, and presses,
 * double clicks, hovering and menus rest on them. Menu items carry selector strings that
 * installActionHandlers() binds to methods and validateUserInterfaceItem() compares, so a selector
 * has to be spelled alike in all these places. The link commands work on the selected labels, and
 * the delegate is told after the margin's own fields have been set.
 */
#include "MarginUI/VKTMarginView.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Common/NSString+VKTLocalization.h"
#include "EditingActions/VKTChangeRelationAction.h"
#include "EditingActions/VKTFlipLinksAction.h"
#include "MarginUI/VKTAnnotationView.h"
#include "MarginUI/VKTMarginContentView.h"
#include "MarginUI/VKTSubAnnotationView.h"
#include "MarginUI/VKTTrackView.h"
#include "ModelKit/Model/VKTDirectedLink.h"
#include "ModelKit/Model/VKTLink.h"
#include "ModelKit/Model/VKTRelation.h"
#include "NetworksUI/VKTScrollWheelZoomForwardingClipView.h"
#include "NetworksUI/VKTScrollWheelZoomable.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/Popover.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/ViewController.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Numbers.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/Predicate.h"
#include "Shell/VKTConstants.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPointer>

using namespace Qt::StringLiterals;
using Platform::Point;
using Platform::Rect;

namespace {

// The selection rule of a press: with \a extend the object goes in or out of the selection,
// else it becomes the only one. True when the selection changed.
template<class List, class Item, class Same>
bool pressSelection(List &selection, const Item &item, bool extend, Same same)
{
    // With A and B selected, a plain press on A leaves only A and returns true; a second one finds
    // A alone and returns false, so the caller does not bother the delegate. With extend, a press
    // on A turns {A, B} into {B}, and another appends it at the end, giving {B, A}.
    const auto at = std::find_if(selection.cbegin(), selection.cend(),
                                 [&](const Item &selected) { return same(selected, item); });
    if (extend) {
        if (at != selection.cend())
            selection.removeAt(at - selection.cbegin());
        else
            selection.append(item);
        return true;
    }
    if (selection.size() == 1 && at != selection.cend())
        return false;
    selection = { item };
    return true;
}

bool extendsSelection(Qt::KeyboardModifiers modifiers)
{
    // The platform's Command is Control here.
    return modifiers & (Qt::ShiftModifier | Qt::ControlModifier);
}

// The sender comes as a QObject and is cast across to Platform::Object; a null sender or one of
// another type yields the fallback, for which the callers pass the margin.
const Platform::Object *senderObject(QObject *sender, const Platform::Object *fallback)
{
    const auto *object = dynamic_cast<const Platform::Object *>(sender);
    return object ? object : fallback;
}

// Null for an empty object as well as for one that is not a directed link, so callers test a
// single pointer for both cases.
const VKTDirectedLink *directedLinkOf(const VKTMarginView::LabelObject &object)
{
    return dynamic_cast<const VKTDirectedLink *>(object.get());
}

} // namespace

VKTEntityContextMenuProviding::~VKTEntityContextMenuProviding() = default;

std::shared_ptr<Platform::ManagedObjectContext>
VKTMarginViewDataSource::relationContext(VKTMarginView *margin)
{
    // The default answer is the margin's own context. The callers below take a null as having no
    // context and do not fall back to m_context.
    return margin ? margin->managedObjectContext() : nullptr;
}

// --- Point lookup -----------------------------------------------------------------------------

VKTQuotation *VKTMarginView::quotationForPoint(const Point &point) const
{
    // The topmost shown bar under the point; a label on it gives the label's quotation.
    const QObjectList children = m_documentView->children();
    // Qt keeps child widgets in stacking order with the topmost last, so walking backwards meets
    // the bar in front first.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        auto *bar = qobject_cast<VKTAnnotationView *>(*it);
        // isHidden() looks at the bar itself, so a bar still counts while one of its ancestors is
        // hidden. The label lookup below uses isVisible(), which needs the ancestors shown too.
        if (!bar || bar->isHidden())
            continue;
        const Point inBar = bar->convertPointFromView(point, this);
        if (!bar->bounds().contains(inBar))
            continue;
        // A label's frame is in the coordinates of its bar, like inBar. The cast makes the answer
        // null when the association's source is not a quotation.
        for (QObject *child : bar->children()) {
            auto *label = qobject_cast<VKTSubAnnotationView *>(child);
            if (label && !label->isHidden() && label->entityAssociation()
                && label->frame().contains(inBar))
                return dynamic_cast<VKTQuotation *>(label->entityAssociation()->source());
        }
        // The map leads from quotation to bar, so going from a bar to its quotation means walking
        // the entries, at a cost that grows with their number.
        for (auto at = m_annotationViews.cbegin(); at != m_annotationViews.cend(); ++at) {
            if (at.value() == bar)
                return dynamic_cast<VKTQuotation *>(at.key().object());
        }
        // The frontmost bar ends the search even when the map has no entry for it, so a bar lying
        // behind is not hit through it.
        return nullptr;
    }
    return nullptr;
}

VKTMarginView::LabelObject VKTMarginView::quotationAssociationForPoint(const Point &point) const
{
    // Labels are tried in the order of the map, not of stacking, so where two overlap the earlier
    // entry wins.
    for (auto it = m_subAnnotationViews.cbegin(); it != m_subAnnotationViews.cend(); ++it) {
        VKTSubAnnotationView *label = it.value();
        if (!label || !label->isVisible() || !label->entityAssociation())
            continue;
        // The bounds are converted into margin coordinates because the point is given in them,
        // while a label's own bounds are relative to the label.
        if (label->convertRectToView(label->bounds(), this).contains(point))
            return label->entityAssociation();
    }
    return nullptr;
}

Platform::ManagedObject *VKTMarginView::highlightedEntity() const
{
    // On a label both highlights are normally set, since quotationForPoint() gives the label's
    // quotation as well. The label's target has to win, or a drop on a label would go to its
    // quotation instead.
    if (m_highlightedAssociation)
        return m_highlightedAssociation->target();
    return highlightedQuotation();
}

// --- Presses ----------------------------------------------------------------------------------

void VKTMarginView::selectQuotationsAndTell(const QList<VKTQuotation *> &quotations)
{
    setSelectedQuotations(quotations);
    // Told after the setter, and given the stored list, so a delegate that asks the margin back
    // sees the new selection.
    if (m_delegate)
        m_delegate->marginViewDidSelectQuotations(this, m_selectedQuotations);
}

void VKTMarginView::selectAssociationsAndTell(const LabelObjects &associations)
{
    setSelectedQuotationAssociations(associations);
    if (m_delegate)
        m_delegate->marginViewDidSelectQuotationAssociations(this, m_selectedAssociations);
}

bool VKTMarginView::commonMouseDownAt(const Point &point, Qt::KeyboardModifiers modifiers)
{
    m_mouseDownPoint = point;
    // Kept in window coordinates too, because mouseDraggedAt() measures the distance there and
    // converts this point back to find what was pressed.
    m_mouseDownWindowPoint = convertPointToView(point, nullptr);
    m_hasMouseDown = true;
    const LabelObject association = quotationAssociationForPoint(point);
    // Looked up only off the labels: quotationForPoint() also answers on a label, and the press
    // would then change the quotation selection instead of the label selection.
    VKTQuotation *quotation = association ? nullptr : quotationForPoint(point);
    const bool extend = m_allowsMultipleSelection && extendsSelection(modifiers);
    if (quotation) {
        QList<VKTQuotation *> selection = m_selectedQuotations;
        if (pressSelection(selection, quotation, extend,
                           [](VKTQuotation *a, VKTQuotation *b) { return a == b; })) {
            selectQuotationsAndTell(selection);
        }
        // A plain press leaves one kind of selection, so choosing a quotation drops the selected
        // labels, and the branch below does the reverse. With extend both lists stay, and
        // quotations and labels can be selected together.
        if (!extend && !m_selectedAssociations.isEmpty()) {
            selectAssociationsAndTell({});
        }
        // True means that something was hit, whether or not the selection changed; on false
        // mouseDownAt() goes on to clear the selection.
        return true;
    }
    if (association) {
        LabelObjects selection = m_selectedAssociations;
        if (pressSelection(selection, association, extend,
                           [](const LabelObject &a, const LabelObject &b) {
                               return LabelKey { a } == LabelKey { b };
                           })) {
            selectAssociationsAndTell(selection);
        }
        if (!extend && !m_selectedQuotations.isEmpty()) {
            selectQuotationsAndTell({});
        }
        return true;
    }
    return false;
}

bool VKTMarginView::contentViewBecomesFirstResponder()
{
    // Focus goes to the document view inside the margin, not to the margin itself. The callers
    // give up on false, which is also the answer while the margin has no window.
    Platform::Window *window = platformWindow();
    return window && window->makeFirstResponder(m_documentView);
}

void VKTMarginView::mouseDownAt(const Point &point, Qt::KeyboardModifiers modifiers)
{
    // Without the focus the press ends here, before a press point is recorded or the selection
    // changes.
    if (!contentViewBecomesFirstResponder())
        return;
    if (commonMouseDownAt(point, modifiers))
        return;
    // A modified press that misses everything keeps the selection, so a slip while extending loses
    // nothing. This holds even when m_allowsMultipleSelection is off.
    if (extendsSelection(modifiers))
        return;
    if (!m_selectedQuotations.isEmpty())
        selectQuotationsAndTell({});
    if (!m_selectedAssociations.isEmpty())
        selectAssociationsAndTell({});
}

bool VKTMarginView::mouseUpAt(const Point &point, int clickCount)
{
    // Single clicks end here, as the press has already done the selecting. The focus is not
    // touched either unless the delegate answers at least one kind of double click.
    if (clickCount != 2 || !m_delegate
        || !(m_delegate->answersDoubleClickOnQuotation()
             || m_delegate->answersDoubleClickOnQuotationAssociation()))
        return false;
    if (!contentViewBecomesFirstResponder())
        return false;
    if (const LabelObject association = quotationAssociationForPoint(point)) {
        // A label's double click is never one on its quotation.
        if (m_delegate->answersDoubleClickOnQuotationAssociation())
            m_delegate->marginViewDidDoubleClickQuotationAssociation(this, association);
        // Counts as handled even when the delegate answers only for quotations, so the lookup
        // below is not reached from a label.
        return true;
    }
    if (VKTQuotation *quotation = quotationForPoint(point);
        quotation && m_delegate->answersDoubleClickOnQuotation()) {
        m_delegate->marginViewDidDoubleClickQuotation(this, quotation);
        return true;
    }
    return false;
}

// --- Hovering ---------------------------------------------------------------------------------

void VKTMarginView::updateHighlightForPoint(const Point &point)
{
    VKTQuotation *quotation = quotationForPoint(point);
    // Both parts compare with the current highlight first, so repeated moves within one bar or
    // label tell the delegate nothing. Moving from a bar onto one of its own labels changes just
    // the association; moving on to empty margin reports null for both.
    if (quotation != highlightedQuotation()) {
        setHighlightedQuotation(quotation);
        if (m_delegate)
            m_delegate->marginViewDidHighlightQuotation(this, quotation);
    }
    const LabelObject association = quotationAssociationForPoint(point);
    if (association != m_highlightedAssociation) {
        setHighlightedQuotationAssociation(association);
        if (m_delegate)
            m_delegate->marginViewDidHighlightQuotationAssociation(this, association);
    }
}

void VKTMarginView::mouseExited()
{
    // Each highlight is checked first, so the delegate hears null only for what was highlighted,
    // and a second exit in a row is silent.
    if (highlightedQuotation()) {
        setHighlightedQuotation(nullptr);
        if (m_delegate)
            m_delegate->marginViewDidHighlightQuotation(this, nullptr);
    }
    if (m_highlightedAssociation) {
        setHighlightedQuotationAssociation(nullptr);
        if (m_delegate)
            m_delegate->marginViewDidHighlightQuotationAssociation(this, nullptr);
    }
}

// --- Menus ------------------------------------------------------------------------------------

Platform::Menu *VKTMarginView::menuForPoint(const Point &point, Qt::KeyboardModifiers modifiers)
{
    if (!contentViewBecomesFirstResponder())
        return nullptr;
    // Applied before the menu is built, so that after a plain press on a label the link commands,
    // which work on the selected labels, act on that one. The answer is not needed: on empty
    // margin the selection stays and the menu of toggles follows.
    commonMouseDownAt(point, modifiers);
    // Created without a parent, so it belongs to the caller; the event handlers below set
    // WA_DeleteOnClose to have it freed.
    auto *menu = new Platform::Menu(QString());
    QList<Platform::Object *> objects;
    if (const LabelObject association = quotationAssociationForPoint(point))
        objects = { association.get() };
    else if (VKTQuotation *quotation = quotationForPoint(point))
        objects = { quotation };
    if (!objects.isEmpty()) {
        // Over a quotation or label the menu holds just the provider's items. Without a provider
        // it comes back empty, not null; null is kept for a failed focus change.
        VKTEntityContextMenuProviding *provider
            = m_dataSource ? m_dataSource->contextMenuProvider(this) : nullptr;
        if (provider) {
            for (Platform::MenuItem *item : provider->contextMenuItemsForEntities(objects, 1, this))
                menu->addItem(item);
        }
        return menu;
    }
    struct Toggle
    {
        // The key goes to the localization lookup with the title as its second argument; the
        // selector has to match a name registered in installActionHandlers().
        const char *key;
        const char *title;
        const char *selector;
    };
    const Toggle links[] = { { "Show Codes", "Show Codes", "toggleTagLinks:" },
                             { "Show Memos", "Show Memos", "toggleMemoLinks:" },
                             { "Show Hyperlinks", "Show Hyperlinks", "toggleQuotationLinks:" } };
    const Toggle groups[]
        = { { "VKTMarginView_.Show Code Groups", "Show Code Groups", "toggleTagGroups:" },
            { "VKTMarginView_.Show Memo Groups", "Show Memo Groups", "toggleMemoGroups:" },
            { "VKTMarginView_.Show Networks", "Show Networks", "toggleNetworks:" } };
    const auto add = [menu, this](const Toggle &toggle) {
        auto *item = new Platform::MenuItem(
            VKTLocalization::VKTLocalizedString(toggle.key, QString::fromUtf8(toggle.title)),
            QString::fromUtf8(toggle.selector));
        // No check mark is set here: validateUserInterfaceItem() derives it from m_show by the
        // item's selector.
        item->setTarget(this);
        menu->addItem(item);
    };
    for (const Toggle &toggle : links)
        add(toggle);
    menu->addSeparatorItem();
    for (const Toggle &toggle : groups)
        add(toggle);
    // The same flag decides whether the icons setting is saved and restored, so the three places
    // have to agree.
    if (VKTFeatureMarginIcons) {
        menu->addSeparatorItem();
        add({ "Show Icons", "Show Icons", "toggleIcons:" });
    }
    return menu;
}

Platform::Menu *VKTMarginView::menuForRelationType(quint64 relationType, const QString &title)
{
    auto *menu = new Platform::Menu(title);
    // With a data source its answer counts alone, even a null one. chooseRelation() picks the
    // context by the same rule, so the ID stored in an item is looked up where the relation was
    // found.
    const auto context = m_dataSource ? m_dataSource->relationContext(this) : m_context;
    if (!context)
        return menu;
    // The number is matched against the stored relation type: 1 from the code menu and 2 from the
    // quotation menu below.
    const QList<Platform::ManagedObject *> relations = Platform::ObjectStoreConvenience::findAll(
        *context, VKTRelation::entityName(),
        Platform::Predicate::equal(VKTRelationAttributes::relationType(), QVariant(relationType)));
    for (Platform::ManagedObject *object : relations) {
        auto *relation = dynamic_cast<VKTRelation *>(object);
        if (!relation)
            continue;
        auto *item = new Platform::MenuItem(relation->valueForKey(u"name"_s).toString(),
                                            u"chooseRelation:"_s);
        item->setTarget(this);
        // The item carries the object's ID and not a pointer, so an open menu cannot be left
        // pointing at a relation that has gone; chooseRelation() resolves the ID when the item is
        // chosen.
        item->setRepresentedObject(QVariant::fromValue(relation->objectID()));
        menu->addItem(item);
    }
    return menu;
}

Platform::Menu *VKTMarginView::menuForTagTagRelations()
{
    return menuForRelationType(
        1, VKTLocalization::VKTLocalizedString("Code-Code Relations", u"Code-Code Relations"_s));
}

Platform::Menu *VKTMarginView::menuForQuotationQuotationRelations()
{
    return menuForRelationType(
        2,
        VKTLocalization::VKTLocalizedString("Quotation-Quotation Relations",
                                            u"Quotation-Quotation Relations"_s));
}

void VKTMarginView::showPopover(Platform::Popover *popover, const LabelObject &association)
{
    if (!popover)
        return;
    // Stays as constructed when there is no association or no view for it, and the popover is
    // shown all the same. Otherwise it is the label's bounds in the coordinates of the document
    // view, against which the popover is placed.
    Rect rect;
    if (VKTSubAnnotationView *label = association ? viewForEntityAssociation(association) : nullptr)
        rect = label->convertRectToView(label->bounds(), m_documentView);
    popover->showRelativeToRect(rect, m_documentView, Platform::RectEdge::MaxX);
}

// --- Commands ---------------------------------------------------------------------------------

void VKTMarginView::installActionHandlers()
{
    struct Toggle
    {
        QString selector;
        bool Show::*flag;
    };
    const Toggle toggles[] = { { u"toggleTagLinks:"_s, &Show::tagLinks },
                               { u"toggleMemoLinks:"_s, &Show::memoLinks },
                               { u"toggleQuotationLinks:"_s, &Show::quotationLinks },
                               { u"toggleTagGroups:"_s, &Show::tagGroups },
                               { u"toggleMemoGroups:"_s, &Show::memoGroups },
                               { u"toggleNetworks:"_s, &Show::networks },
                               { u"toggleIcons:"_s, &Show::icons } };
    // The flag is captured by value because the table is gone by the time a handler runs. Inside
    // the lambda the loop variable hides the method of the same name, hence the call through this.
    for (const Toggle &toggle : toggles)
        addActionHandler(toggle.selector,
                         [this, flag = toggle.flag](QObject *) { this->toggle(flag); });
    addActionHandler(u"flipLinks:"_s, [this](QObject *sender) { flipLinks(sender); });
    addActionHandler(u"chooseRelation:"_s, [this](QObject *sender) { chooseRelation(sender); });
}

void VKTMarginView::toggle(bool Show::*flag)
{
    // The pointer to member lets one method serve all the flags: it reads the current value and
    // hands the opposite to setShow(). The state saved earlier no longer matches after that, so it
    // is marked invalid.
    setShow(flag, !(m_show.*flag));
    VKTRestorable::markRestorableStateInvalid(this);
}

void VKTMarginView::flipLinks(QObject *sender)
{
    QList<VKTLink *> links;
    // Two selected labels can share one link, each showing it from a different end. It is listed
    // once, since flipping the same link twice would bring it back to where it began.
    for (const LabelObject &object : std::as_const(m_selectedAssociations)) {
        const VKTDirectedLink *directed = directedLinkOf(object);
        VKTLink *link = directed ? directed->link() : nullptr;
        if (link && !links.contains(link))
            links.append(link);
    }
    VKTPerformOptions options;
    options.sender = senderObject(sender, this);
    VKTActions::performActionFromInterface(this, std::make_shared<VKTFlipLinksAction>(links),
                                           options);
}

void VKTMarginView::chooseRelation(QObject *sender)
{
    // The relation travels as the represented object that menuForRelationType() put on the item. A
    // sender of another type leaves the variant invalid, and the command ends without an action.
    auto *item = dynamic_cast<Platform::ValidatedAction *>(sender);
    const QVariant represented = item ? item->representedObject() : QVariant();
    const auto context = m_dataSource ? m_dataSource->relationContext(this) : m_context;
    if (!represented.isValid() || !context)
        return;
    // The cast covers both an ID that leads to no object and one that leads to something other
    // than a relation.
    auto *relation = dynamic_cast<VKTRelation *>(
        context->existingObjectWithID(represented.value<Platform::ObjectID>()));
    if (!relation)
        return;
    QList<VKTLink *> links;
    for (const LabelObject &object : std::as_const(m_selectedAssociations)) {
        const VKTDirectedLink *directed = directedLinkOf(object);
        if (VKTLink *link = directed ? directed->link() : nullptr)
            links.append(link);
    }
    VKTPerformOptions options;
    options.sender = senderObject(sender, this);
    VKTActions::performActionFromInterface(
        this, std::make_shared<VKTChangeRelationAction>(links, relation), options);
}

bool VKTMarginView::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    const QString action = item.action();
    // Toggles are always enabled and only their check mark varies. A toggle added to
    // installActionHandlers() needs a row here too, or its item falls through to the end and shows
    // no state.
    const std::pair<QString, bool> toggles[]
        = { { u"toggleTagLinks:"_s, m_show.tagLinks },
            { u"toggleMemoLinks:"_s, m_show.memoLinks },
            { u"toggleQuotationLinks:"_s, m_show.quotationLinks },
            { u"toggleTagGroups:"_s, m_show.tagGroups },
            { u"toggleMemoGroups:"_s, m_show.memoGroups },
            { u"toggleNetworks:"_s, m_show.networks },
            { u"toggleIcons:"_s, m_show.icons } };
    for (const auto &[selector, on] : toggles) {
        if (action == selector) {
            item.setState(on ? Platform::ControlState::On : Platform::ControlState::Off);
            return true;
        }
    }
    if (action == u"flipLinks:"_s) {
        // One suitable label is enough: with a symmetric and an asymmetric code link selected the
        // command is enabled, with the symmetric one alone it is not. An empty selection gives
        // false.
        return std::any_of(m_selectedAssociations.cbegin(), m_selectedAssociations.cend(),
                           [](const LabelObject &object) {
                               const VKTDirectedLink *directed = directedLinkOf(object);
                               VKTLink *link = directed ? directed->link() : nullptr;
                               if (!link)
                                   return false;
                               const VKTLinkType type = link->linkType();
                               if (type != VKTLinkTypeTagTag
                                   && type != VKTLinkTypeQuotationQuotation)
                                   return false;
                               auto *relation = dynamic_cast<VKTRelation *>(link->relationObject());
                               // A link without a relation can be flipped. A symmetric relation
                               // reads the same from both ends, so turning it round would mean
                               // nothing.
                               return !relation || !relation->valueForKey(u"symmetric"_s).toBool();
                           });
    }
    if (action == u"chooseRelation:"_s) {
        // The mark follows the highlighted label, not the selection. IDs are compared because an
        // ID is what the menu item carries; without a highlighted link or a relation on it the
        // mark is off.
        const VKTDirectedLink *directed = directedLinkOf(m_highlightedAssociation);
        VKTLink *link = directed ? directed->link() : nullptr;
        auto *relation = link ? dynamic_cast<VKTRelation *>(link->relationObject()) : nullptr;
        const QVariant represented = item.representedObject();
        const bool on = relation && represented.isValid()
            && represented.value<Platform::ObjectID>() == relation->objectID();
        item.setState(on ? Platform::ControlState::On : Platform::ControlState::Off);
        return true;
    }
    // Selectors not named above count as enabled, so a command that has to be disabled at times
    // needs its own branch.
    return true;
}

// --- Saved state ------------------------------------------------------------------------------

namespace {

// One row serves saving and restoring, so the two cannot come to use different names for the same
// flag.
struct StateKey
{
    QString key;
    bool (VKTMarginView::*get)() const;
    void (VKTMarginView::*set)(bool);
};

const std::vector<StateKey> &stateKeys()
{
    // Built on the first call and shared afterwards. The strings are the keys inside saved states:
    // after renaming one, an older state no longer supplies that flag, which then keeps its
    // current value. The icons flag is left out because it depends on a feature switch, and both
    // users of the table handle it themselves.
    static const std::vector<StateKey> keys = {
        { u"ShowTagLinks"_s, &VKTMarginView::showTagLinks, &VKTMarginView::setShowTagLinks },
        { u"ShowMemoLinks"_s, &VKTMarginView::showMemoLinks, &VKTMarginView::setShowMemoLinks },
        { u"ShowQuotationLinks"_s, &VKTMarginView::showQuotationLinks,
          &VKTMarginView::setShowQuotationLinks },
        { u"ShowTagGroups"_s, &VKTMarginView::showTagGroups, &VKTMarginView::setShowTagGroups },
        { u"ShowMemoGroups"_s, &VKTMarginView::showMemoGroups, &VKTMarginView::setShowMemoGroups },
        { u"ShowNetworks"_s, &VKTMarginView::showNetworks, &VKTMarginView::setShowNetworks },
    };
    return keys;
}

// A Boolean number of a saved state; anything else is ignored.
std::optional<bool> booleanIn(const QVariantMap &data, const QString &key)
{
    const auto at = data.constFind(key);
    if (at == data.cend())
        return std::nullopt;
    // No answer is kept apart from false: a stored 0 gives false and switches the flag off, while
    // a text or a missing key gives nothing and the caller leaves the flag alone.
    if (!Platform::Numbers::isNumber(*at))
        return std::nullopt;
    return at->toBool();
}

} // namespace

std::optional<QVariantMap> VKTMarginView::stateDataForRestoration() const
{
    QVariantMap data;
    for (const StateKey &key : stateKeys())
        data.insert(key.key, (this->*key.get)());
    if (VKTFeatureMarginIcons)
        data.insert(u"ShowIcons"_s, showIcons());
    // A map is returned in every case, so the optional is never empty here.
    return data;
}

void VKTMarginView::restoreStateWithData(const QVariantMap &data)
{
    // Each key is read by itself, so a partial state is fine: one that holds only ShowNetworks
    // sets that flag and leaves the others as they are.
    for (const StateKey &key : stateKeys()) {
        if (const auto value = booleanIn(data, key.key))
            (this->*key.set)(*value);
    }
    if (VKTFeatureMarginIcons) {
        if (const auto value = booleanIn(data, u"ShowIcons"_s))
            setShowIcons(*value);
    }
}

// --- Zoom forwarding --------------------------------------------------------------------------

void VKTMarginView::setZoomForwardingTarget(VKTScrollWheelZoomable *target)
{
    // The clip view holds the target and the margin keeps no copy, so the getter and
    // magnifyWithScrollEvent() follow a change at once.
    m_clipView->setZoomForwardingTarget(target);
}

VKTScrollWheelZoomable *VKTMarginView::zoomForwardingTarget() const
{
    return m_clipView->zoomForwardingTarget();
}

void VKTMarginView::magnifyWithScrollEvent(QWheelEvent *event)
{
    // Without a target the event is dropped here; the margin does no zooming of its own.
    if (VKTScrollWheelZoomable *target = zoomForwardingTarget())
        target->magnifyWithScrollEvent(event);
}

// --- Qt events --------------------------------------------------------------------------------

Point VKTMarginView::pointOfEvent(const QPointF &position) const
{
    // Qt counts y downwards from the top of the window, while window points count upwards from the
    // bottom, hence the subtraction: in a window 600 high, an event 150 below the top gets y =
    // 450. The last step goes from window to margin coordinates.
    const QWidget *top = window();
    const QPointF inTop = mapTo(top, position);
    return convertPointFromView(Point(inTop.x(), top->height() - inTop.y()), nullptr);
}

void VKTMarginView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        WZView::mousePressEvent(event);
        return;
    }
    const Point point = pointOfEvent(event->position());
    if (event->modifiers() & Qt::MetaModifier) {
        // The platform's Control-click opens the context menu.
        if (Platform::Menu *menu = menuForPoint(point, event->modifiers())) {
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popUpContextMenu(event->globalPosition().toPoint());
        }
        // Accepted with or without a menu, and the return keeps such a click from also being
        // handled as an ordinary press.
        event->accept();
        return;
    }
    mouseDownAt(point, event->modifiers());
    event->accept();
}

void VKTMarginView::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt reports a double click as press, release, double click, release. The first release
    // therefore sees a count of 1 and the second sees the 2 set below; the reset afterwards keeps
    // the next single click from counting as double.
    if (!mouseUpAt(pointOfEvent(event->position()), m_clickCount))
        WZView::mouseReleaseEvent(event);
    m_clickCount = 1;
}

void VKTMarginView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Arrives in place of the second press, so the selection and the recorded press stay as the
    // first one left them. The work waits for the release.
    m_clickCount = 2;
    event->accept();
}

void VKTMarginView::mouseMoveEvent(QMouseEvent *event)
{
    const Point point = pointOfEvent(event->position());
    // With the left button down a move is a possible drag and not a hover. mouseDraggedAt() gives
    // false until the threshold is reached and again once the press has used up its one drag;
    // those moves go to the base class.
    if (event->buttons() & Qt::LeftButton) {
        if (mouseDraggedAt(point)) {
            event->accept();
            return;
        }
        WZView::mouseMoveEvent(event);
        return;
    }
    // While another button is held, Qt keeps sending moves from outside the widget too; the check
    // keeps them from changing the highlight.
    if (bounds().contains(point))
        updateHighlightForPoint(point);
    WZView::mouseMoveEvent(event);
}

void VKTMarginView::leaveEvent(QEvent *event)
{
    mouseExited();
    WZView::leaveEvent(event);
}

void VKTMarginView::contextMenuEvent(QContextMenuEvent *event)
{
    // Null means that the focus change failed, and then the base class gets the event. An empty
    // menu still counts as a menu and is shown.
    if (Platform::Menu *menu = menuForPoint(pointOfEvent(event->pos()), event->modifiers())) {
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popUpContextMenu(event->globalPos());
        event->accept();
        return;
    }
    WZView::contextMenuEvent(event);
}
