/*
 * Builds a bar with two sidebar toggles around four two-segment controls, one per entity kind, and
 * keeps each control's label and pop-up menu in step with the active entities and the store. Two
 * sources drive it while the view is installed: store changes only mark a kind's list stale and
 * refresh its label, while active-entity notifications refresh the label and the active marks. A
 * menu is filled by buildMenu, which fetches a stale list first and then adapts the existing
 * items. Choosing an item sets the active entity through VKTActions, and the bar follows when the
 * matching notification arrives. Everything kept per kind is indexed by the Kind value.
 */
#include "NavigatorsUI/VKTJumpBarController.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Areas/NSView+VKTIdentifier.h"
#include "Externals/WZFoundation/ActionBar/WZActionBar.h"
#include "Externals/WZFoundation/ActionBar/WZActionBarItem.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "NavigatorsUI/VKTJumpBarSegmentedControl.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/TemplateImage.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/Predicate.h"
#include "Platform/ObjectStore/SortDescriptor.h"
#include "Presentation/VKTDocument+VKTView.h"
#include "Presentation/VKTQuotation+VKTView.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// What sets the four kinds apart.
struct KindDescription
{
    // Untranslated source text: the macro only marks it for the translation catalogue, and
    // loadView passes it through tr().
    const char *label;
    QString identifier; // accessibility identifier; empty for none
    // Sent by the control to this controller, so the constructor registers a handler under the
    // same string.
    QString controlAction;
    // Sent without a target from segment 0; this controller registers no handler for it, so
    // another responder has to take it.
    QString browserAction;
    QString itemAction;
    QString notification;
};

// The Kind value is the row index, so the rows must stay in the order of the enumerators. A
// further kind needs a row here, an entry in allKinds and room in contextObjectsDidChange, which
// counts to four. The table is static, so the returned reference stays valid.
const KindDescription &describe(VKTJumpBarController::Kind kind)
{
    static const KindDescription kinds[] = {
        { QT_TRANSLATE_NOOP("VKTJumpBarController", "Documents"), u"Documents"_s,
          u"selectDocuments:"_s, u"openDocumentBrowser:"_s, u"selectDocument:"_s,
          u"VKTActiveDocumentsDidChange"_s },
        { QT_TRANSLATE_NOOP("VKTJumpBarController", "Quotations"), u"Quotations"_s,
          u"selectQuotations:"_s, u"openQuotationBrowser:"_s, u"selectQuotation:"_s,
          u"VKTActiveQuotationsDidChange"_s },
        { QT_TRANSLATE_NOOP("VKTJumpBarController", "Codes"), QString(), u"selectTags:"_s,
          u"openTagBrowser:"_s, u"selectTag:"_s, u"VKTActiveTagsDidChange"_s },
        { QT_TRANSLATE_NOOP("VKTJumpBarController", "Memos"), QString(), u"selectMemos:"_s,
          u"openMemoBrowser:"_s, u"selectMemo:"_s, u"VKTActiveMemosDidChange"_s },
    };
    return kinds[kind];
}

constexpr VKTJumpBarController::Kind allKinds[]
    = { VKTJumpBarController::Documents, VKTJumpBarController::Quotations,
        VKTJumpBarController::Tags, VKTJumpBarController::Memos };

QFont smallSystemFont()
{
    return Platform::systemFontForControlSize(Platform::ControlSize::Small);
}

// Rounds up to whole units, for example 41.2 to 42, so a segment sized from it is not a fraction
// too narrow for its text. It measures with the same font that loadView gives the controls.
double widthOf(const QString &text)
{
    return std::ceil(QFontMetricsF(smallSystemFont()).horizontalAdvance(text));
}

// The palette colour and the device pixel ratio are read at the time of the call and end up in the
// returned image.
QImage templateImage(const QString &name)
{
    const QString path
        = Platform::Bundle::mainBundle().pathForResource(u"Icons/"_s + name, u"svg"_s);
    const QSizeF size(16, 16);
    Platform::TemplateImage image(size, [path](QPainter &painter, const QRectF &rect) {
        // The path is empty when the bundle has no such icon; false then reports that nothing was
        // drawn.
        if (path.isEmpty())
            return false;
        QIcon(path).paint(&painter, rect.toRect());
        return true;
    });
    return image
        .pixmap(size, qApp ? qApp->devicePixelRatio() : 1.0,
                QGuiApplication::palette().color(QPalette::WindowText))
        .toImage();
}

// Keeps the order of the input, so the sort order of a fetch survives. Objects of another class
// and deleted ones are dropped, which means the result can be shorter than the input.
template<class T> QList<T *> entitiesOf(const QList<Platform::ManagedObject *> &objects)
{
    QList<T *> typed;
    typed.reserve(objects.size());
    for (Platform::ManagedObject *object : objects)
        if (auto *entity = dynamic_cast<T *>(object); entity && !entity->isDeleted())
            typed.append(entity);
    return typed;
}

// The active entities that still exist: an editor may still hold one whose insertion was undone
// or that was deleted, until it closes.
template<class T> QList<T *> living(const QList<T *> &entities)
{
    QList<T *> kept;
    kept.reserve(entities.size());
    for (T *entity : entities)
        if (entity && !entity->isDeleted())
            kept.append(entity);
    return kept;
}

// Goes through living(), so a deleted entity yields no ID and the result may be shorter than the
// input.
template<class T> QList<Platform::ObjectID> idsOf(const QList<T *> &entities)
{
    QList<Platform::ObjectID> ids;
    ids.reserve(entities.size());
    for (T *entity : living(entities))
        ids.append(entity->objectID());
    return ids;
}

} // namespace

// The handlers are registered by name before any control exists; loadView later gives the controls
// and menu items the same names as actions. Each lambda captures its kind by value because the
// loop variable changes.
VKTJumpBarController::VKTJumpBarController(QObject *parent)
    : VKTViewController(QString(), parent)
{
    addActionHandler(u"toggleLeft:"_s, [this](QObject *sender) { toggleLeft(sender); });
    addActionHandler(u"toggleRight:"_s, [this](QObject *sender) { toggleRight(sender); });
    for (Kind kind : allKinds) {
        const KindDescription &description = describe(kind);
        addActionHandler(description.controlAction,
                         [this, kind](QObject *sender) { selectSegment(kind, sender); });
        addActionHandler(description.itemAction,
                         [this, kind](QObject *sender) { selectEntity(kind, sender); });
    }
}

VKTJumpBarController::~VKTJumpBarController()
{
    // Observers go first: a QPointer to this object is cleared only in the QObject destructor, so
    // until then a notification would still get through to the controls and menus being deleted
    // below.
    stopObservations();
    // The bar's items show the controls but do not own them: a bar lets them go, parentless,
    // when it is deleted.
    for (KindState &state : m_kinds) {
        // If the view was never loaded the pointer is null, and deleting null does nothing.
        delete state.control.data();
        delete state.menu;
    }
    delete m_leftButton.data();
    delete m_rightButton.data();
}

// Setting the same context again returns early and costs no fetch. While installed, the observer
// bound to the old context is removed before the pointer changes, and startObservations then
// refills every list from the new one. While not installed only the pointer changes, and
// viewDidInstall does the rest.
void VKTJumpBarController::setManagedObjectContext(
    const std::shared_ptr<VKTManagedObjectContext> &context)
{
    if (m_context == context)
        return;
    const bool installed = viewInstalled();
    if (installed)
        stopObservations();
    m_context = context;
    if (installed)
        startObservations();
}

// The value is kept even without a button, because makeSidebarButton takes its initial state from
// it. The delegate is told in toggleLeft, not here.
void VKTJumpBarController::setShowsLeftSidebar(bool shows)
{
    m_showsLeftSidebar = shows;
    if (m_leftButton)
        m_leftButton->setState(shows ? Platform::CellStateOn : Platform::CellStateOff);
}

void VKTJumpBarController::setShowsRightSidebar(bool shows)
{
    m_showsRightSidebar = shows;
    if (m_rightButton)
        m_rightButton->setState(shows ? Platform::CellStateOn : Platform::CellStateOff);
}

// The static cast holds because loadView stores nothing but a WZActionBar in this member.
WZActionBar *VKTJumpBarController::jumpBar() const
{
    return static_cast<WZActionBar *>(m_jumpBar.data());
}

VKTJumpBarSegmentedControl *VKTJumpBarController::control(Kind kind) const
{
    return static_cast<VKTJumpBarSegmentedControl *>(m_kinds[kind].control.data());
}

// --- Building ---

VKTSidebarButton *VKTJumpBarController::makeSidebarButton(bool left, QWidget *bar)
{
    auto *button
        = new VKTSidebarButton(left ? Platform::Rect() : Platform::Rect(0, 0, 15, 15), bar);
    button->setButtonType(Platform::ButtonType::Toggle);
    button->setImagePosition(left ? Platform::ButtonImagePosition::Left
                                  : Platform::ButtonImagePosition::Right);
    // The plain image and the title "Show" belong to the off state, in which the sidebar is
    // hidden; the alternate image and "Hide" belong to the on state.
    button->setImage(
        templateImage(left ? u"VKTLeftClosedTemplate"_s : u"VKTRightClosedTemplate"_s));
    button->setAlternateImage(
        templateImage(left ? u"VKTLeftOpenTemplate"_s : u"VKTRightOpenTemplate"_s));
    button->setAlignment(left ? Platform::TextAlignment::Left : Platform::TextAlignment::Right);
    button->setTitle(tr("Show"));
    button->setAlternateTitle(tr("Hide"));
    button->setTitleFont(smallSystemFont());
    button->setTarget(this);
    button->setAction(left ? u"toggleLeft:"_s : u"toggleRight:"_s);
    button->setToolTip(left ? tr("Show/Hide Navigator") : tr("Show/Hide Inspector"));
    VKTIdentifier::vkt_setIdentifier(button,
                                     left ? u"ShowHideNavigator"_s : u"ShowHideInspector"_s);
    button->setDelegate(this);
    // The properties may have been set before the view was loaded, so the button starts from them.
    button->setState((left ? m_showsLeftSidebar : m_showsRightSidebar) ? Platform::CellStateOn
                                                                       : Platform::CellStateOff);
    return button;
}

void VKTJumpBarController::loadView()
{
    auto *bar = new WZActionBar(Platform::Rect(0, 0, BarWidth, BarHeight));
    bar->setStyle(WZActionBarStyleTop);
    bar->setEdgeInsets(Platform::EdgeInsets { 0, 8, 0, 8 });
    setView(bar);
    m_jumpBar = bar;

    WZActionBar::ItemList items;
    // Fixes the width to the wider of the two titles plus 10 plus the image, as both minimum and
    // maximum, so that switching between "Show" and "Hide" does not move the neighbouring items.
    // With titles 28 and 24 wide and a 16 wide image the item is 28 + 10 + 16 = 54 wide.
    const auto toggleItem = [](VKTSidebarButton *button) {
        auto item = std::make_shared<WZActionBarItem>();
        item->setView(button);
        const double width = std::max(button->widthOfTitle(button->title()),
                                      button->widthOfTitle(button->alternateTitle()))
            + 10 + button->image().deviceIndependentSize().width();
        item->setMinSize({ width, 0 });
        item->setMaxSize({ width, 0 });
        item->setAutovalidates(false);
        return item;
    };
    // The controls are the bar's children from the start: a control without a parent would be
    // a window of its own until the bar takes it in.
    m_leftButton = makeSidebarButton(true, bar);
    items.append(toggleItem(m_leftButton));

    for (Kind kind : allKinds) {
        const KindDescription &description = describe(kind);
        auto *control
            = new VKTJumpBarSegmentedControl(Platform::Rect(0, 0, ControlWidth, BarHeight), bar);
        // Segment 0 carries the kind's name and opens its browser; segment 1 shows the active
        // entity and carries the menu.
        control->setSegmentCount(2);
        const QString label = tr(description.label);
        control->setLabel(label, 0);
        control->setWidth(widthOf(label) + LabelPadding, 0);
        auto *menu = new Platform::Menu(QString());
        // buildMenu sets the enabled state of every item from the model, and automatic enabling
        // would compete with it.
        menu->setAutoenablesItems(false);
        menu->setFont(Platform::systemFontForControlSize(Platform::ControlSize::Small));
        // The menu stays empty here and is filled on demand, so loading the view fetches nothing.
        menu->setUpdateHandler([this, kind](Platform::Menu &) { buildMenu(kind); });
        m_kinds[kind].menu = menu;
        // The largest value serves as "never built": it differs from the model's revision, so the
        // first buildMenu does not take its early return.
        m_kinds[kind].builtRevision = ~quint64(0);
        control->setMenu(menu, 1);
        // Stands until the first updateLabel, which runs when the view is installed.
        control->setLabel(tr("No Selection"), 1);
        control->setWidth(MenuSegmentWidth, 1);
        if (!description.identifier.isEmpty())
            VKTIdentifier::vkt_setIdentifier(control, description.identifier);
        control->setTarget(this);
        control->setAction(description.controlAction);
        // Segments act as push buttons and do not stay selected, so a second click on segment 0
        // opens the browser again.
        control->cell()->setTrackingMode(Platform::SegmentSwitchTracking::Momentary);
        control->setControlSize(Platform::ControlSize::Small);
        control->setFont(smallSystemFont());
        m_kinds[kind].control = control;

        auto item = std::make_shared<WZActionBarItem>();
        item->setView(control);
        item->setMinSize({ 100, 0 });
        item->setMaxSize({ 0, 0 });
        item->setEdgeInsets(Platform::EdgeInsets { 0, 4, 0, 4 });
        item->setAutovalidates(false);
        items.append(item);
    }

    m_rightButton = makeSidebarButton(false, bar);
    items.append(toggleItem(m_rightButton));
    bar->setItems(items);
}

// --- Installing ---

void VKTJumpBarController::viewDidInstall()
{
    VKTViewController::viewDidInstall();
    startObservations();
}

void VKTJumpBarController::viewWillUninstall()
{
    VKTViewController::viewWillUninstall();
    stopObservations();
}

// The buttons report hovering through a plain delegate call, so they are detached before the view
// goes away.
void VKTJumpBarController::viewWillUnload()
{
    VKTViewController::viewWillUnload();
    if (m_leftButton)
        m_leftButton->setDelegate(nullptr);
    if (m_rightButton)
        m_rightButton->setDelegate(nullptr);
}

// Must be paired with stopObservations: a second call in a row would add a second set of
// observers. Observers are added before the lists are read, so no change falls between the two.
void VKTJumpBarController::startObservations()
{
    Platform::NotificationCenter &center = Platform::NotificationCenter::defaultCenter();
    QPointer<VKTJumpBarController> weak(this);
    if (m_context) {
        // Bound to this context as the sender, so changes in other contexts do not mark these
        // lists stale.
        m_observerTokens.append(
            center.addObserver(Platform::NSManagedObjectContextObjectsDidChangeNotification,
                               m_context.get(), [weak](const Platform::Notification &notice) {
                                   if (weak)
                                       weak->contextObjectsDidChange(notice);
                               }));
    }
    for (Kind kind : allKinds) {
        // Listens to every sender; updateSelection then asks VKTActions what is active for this
        // controller, so a notification meant for another window only causes a re-read.
        m_observerTokens.append(center.addObserver(describe(kind).notification, nullptr,
                                                   [weak, kind](const Platform::Notification &) {
                                                       if (weak)
                                                           weak->updateSelection(kind);
                                                   }));
    }
    // The toggles show the properties, whatever happened while uninstalled.
    setShowsLeftSidebar(m_showsLeftSidebar);
    setShowsRightSidebar(m_showsRightSidebar);

    // Every list is fetched regardless of its stale flag, because changes made while uninstalled
    // were not observed and set no flag. Without a context the lists become empty.
    updateList(Documents);
    updateSelection(Documents);
    updateList(Quotations);
    updateSelection(Quotations);
    updateList(Tags);
    updateSelection(Tags);
    updateList(Memos);
    updateSelection(Memos);
}

void VKTJumpBarController::stopObservations()
{
    Platform::NotificationCenter &center = Platform::NotificationCenter::defaultCenter();
    for (Platform::NotificationCenter::ObserverToken token : std::as_const(m_observerTokens))
        center.removeObserver(token);
    // The empty token list also tells updateListIfStale that the bar no longer follows the store.
    m_observerTokens.clear();
}

// Sorts the inserted, updated and deleted objects by kind, then touches only the kinds found. If a
// change holds one updated code and one inserted quotation, the codes and quotations become stale
// while the document and memo lists stay as they are.
void VKTJumpBarController::contextObjectsDidChange(const Platform::Notification &notification)
{
    bool seen[4] = { false, false, false, false };
    int kindsSeen = 0;
    // Counts a kind only at its first sighting, so a count of four means that all kinds were found
    // and the search can end early.
    const auto note = [&](Kind kind) {
        if (!seen[kind]) {
            seen[kind] = true;
            ++kindsSeen;
        }
    };
    for (const QString &key : { Platform::NSInsertedObjectsKey, Platform::NSUpdatedObjectsKey,
                                Platform::NSDeletedObjectsKey }) {
        for (Platform::ManagedObject *object : Platform::objectsInNotification(notification, key)) {
            if (dynamic_cast<VKTDocument *>(object))
                note(Documents);
            else if (dynamic_cast<VKTQuotation *>(object))
                note(Quotations);
            else if (dynamic_cast<VKTTag *>(object))
                note(Tags);
            else if (dynamic_cast<VKTMemo *>(object))
                note(Memos);
            // Leaves only the loop over the objects; the same test after it ends the loop over the
            // keys.
            if (kindsSeen == 4)
                break;
        }
        if (kindsSeen == 4)
            break;
    }
    // The quotations listed are the active document's: a change of the documents (the active
    // one deleted, or its insertion undone) may change them too.
    if (seen[Documents])
        seen[Quotations] = true;
    // The lists are fetched when they are looked at: a coding in a large project does not
    // refetch every code and the active document's quotations on every change. The labels
    // follow at once: an active entity renamed, deleted or its insertion undone shows as it is
    // now, not as it was when it became active.
    for (Kind kind : allKinds) {
        if (!seen[kind])
            continue;
        // Must come before refreshOpenMenu: buildMenu refetches only a stale list, so an open menu
        // would otherwise keep its old entries.
        m_kinds[kind].listStale = true;
        updateLabel(kind);
        refreshOpenMenu(kind);
    }
}

// --- Lists and selections ---

QList<Platform::ObjectID> VKTJumpBarController::activeIDs(Kind kind) const
{
    // VKTActions takes a non-const responder, while this method only reads from it.
    auto *self = const_cast<VKTJumpBarController *>(this);
    switch (kind) {
    case Documents:
        return idsOf(VKTActions::activeDocuments(self));
    case Quotations:
        return idsOf(VKTActions::activeQuotations(self));
    case Tags:
        return idsOf(VKTActions::activeTags(self));
    case Memos:
        return idsOf(VKTActions::activeMemos(self));
    }
    return {};
}

// Counts the living active entities and gives a title only if there is exactly one. With two
// active documents of which one is deleted, the count is 1 and the title is that of the remaining
// one. The count pointer must not be null.
QString VKTJumpBarController::activeTitle(Kind kind, qsizetype *count) const
{
    auto *self = const_cast<VKTJumpBarController *>(this);
    QString title;
    switch (kind) {
    case Documents: {
        const QList<VKTDocument *> active = living(VKTActions::activeDocuments(self));
        *count = active.size();
        if (active.size() == 1 && active.first())
            title = VKTDocumentView::numberAndName(*active.first());
        break;
    }
    case Quotations: {
        const QList<VKTQuotation *> active = living(VKTActions::activeQuotations(self));
        *count = active.size();
        if (active.size() == 1 && active.first())
            title = VKTQuotationView::numberAndName(*active.first());
        break;
    }
    case Tags: {
        const QList<VKTTag *> active = living(VKTActions::activeTags(self));
        *count = active.size();
        if (active.size() == 1 && active.first())
            title = active.first()->name();
        break;
    }
    case Memos: {
        const QList<VKTMemo *> active = living(VKTActions::activeMemos(self));
        *count = active.size();
        if (active.size() == 1 && active.first())
            title = active.first()->name();
        break;
    }
    }
    return title;
}

// Documents and quotations come ordered by number, codes and memos by name. Without a context the
// result is empty.
QList<VKTJumpBarMenuModel::Entity> VKTJumpBarController::fetchEntities(Kind kind) const
{
    QList<VKTJumpBarMenuModel::Entity> entities;
    if (!m_context)
        return entities;
    Platform::ManagedObjectContext &context = *m_context;
    const auto entity = [](auto *object, const QString &title) {
        return VKTJumpBarMenuModel::Entity { object->objectID(), title };
    };
    switch (kind) {
    case Documents: {
        const QList<VKTDocument *> documents
            = entitiesOf<VKTDocument>(Platform::ObjectStoreConvenience::findAll(
                context, VKTDocument::entityName(), {}, { Platform::SortDescriptor(u"number"_s) }));
        for (VKTDocument *document : documents)
            entities.append(entity(document, VKTDocumentView::numberAndName(*document)));
        break;
    }
    case Quotations: {
        const QList<VKTDocument *> active
            = living(VKTActions::activeDocuments(const_cast<VKTJumpBarController *>(this)));
        // Quotations are listed for exactly one active document; with none or several the list
        // stays empty.
        if (active.size() != 1 || !active.first())
            break;
        // A quotation reaches its document through its layer. The document is passed as an
        // argument for the placeholder, not written into the text, and a predicate that does not
        // parse leaves the list empty.
        const std::optional<Platform::Predicate> predicate = Platform::Predicate::parse(
            u"layer.document = %@"_s, { Platform::objectVariant(active.first()) });
        if (!predicate)
            break;
        const QList<VKTQuotation *> quotations
            = entitiesOf<VKTQuotation>(Platform::ObjectStoreConvenience::findAll(
                context, VKTQuotation::entityName(), *predicate,
                { Platform::SortDescriptor(u"number"_s) }));
        for (VKTQuotation *quotation : quotations)
            entities.append(entity(quotation, VKTQuotationView::numberAndName(*quotation)));
        break;
    }
    case Tags: {
        const QList<VKTTag *> tags = entitiesOf<VKTTag>(Platform::ObjectStoreConvenience::findAll(
            context, VKTTag::entityName(), {}, { Platform::SortDescriptor(u"name"_s) }));
        for (VKTTag *tag : tags)
            entities.append(entity(tag, tag->name()));
        break;
    }
    case Memos: {
        const QList<VKTMemo *> memos
            = entitiesOf<VKTMemo>(Platform::ObjectStoreConvenience::findAll(
                context, VKTMemo::entityName(), {}, { Platform::SortDescriptor(u"name"_s) }));
        for (VKTMemo *memo : memos)
            entities.append(entity(memo, memo->name()));
        break;
    }
    }
    return entities;
}

// Fetches at once, stale or not, and passes the active IDs along so that entries and active marks
// change together.
void VKTJumpBarController::updateList(Kind kind)
{
    m_kinds[kind].listStale = false;
    m_kinds[kind].model.setEntities(fetchEntities(kind), activeIDs(kind));
    refreshOpenMenu(kind);
}

// Leaves the menu alone, because buildMenu calls this and does the building itself.
void VKTJumpBarController::updateListIfStale(Kind kind)
{
    // Only while the bar follows the store: a bar taken out of its window reads nothing more.
    if (m_kinds[kind].listStale && !m_observerTokens.isEmpty()) {
        // Cleared before the fetch, so a change reported while it runs marks the list stale again
        // and is not lost.
        m_kinds[kind].listStale = false;
        m_kinds[kind].model.setEntities(fetchEntities(kind), activeIDs(kind));
    }
}

// Not const, because reading the model may trigger the postponed fetch. The reference points into
// the controller's own state, so its content changes with later updates.
const VKTJumpBarMenuModel &VKTJumpBarController::menuModel(Kind kind)
{
    updateListIfStale(kind);
    return m_kinds[kind].model;
}

void VKTJumpBarController::refreshOpenMenu(Kind kind)
{
    // A menu that is open shows the change at once; the others when they open.
    if (Platform::Menu *menu = m_kinds[kind].menu; menu && menu->isVisible())
        buildMenu(kind);
}

// Does nothing until loadView has made the control.
void VKTJumpBarController::updateLabel(Kind kind)
{
    VKTJumpBarSegmentedControl *control = this->control(kind);
    if (!control)
        return;
    qsizetype count = 0;
    const QString title = activeTitle(kind, &count);
    const QString label = VKTJumpBarMenuModel::labelFor(count, title);
    // With one active entity the label comes from the user's own text and must not be looked up in
    // the translations: a code named "Documents" would otherwise appear translated. For any other
    // count it is a fixed text and is translated.
    const QString shown = count == 1 ? label : tr(qPrintable(label));
    // This runs on every store change that touches the kind, so an unchanged label leaves the
    // control alone.
    if (control->labelForSegment(1) != shown)
        control->setLabel(shown, 1);
}

// Moves the active marks without refetching the kind's own list. A change of the active document
// also decides which quotations are listed, so that list is fetched anew; the quotations' label
// waits for their own notification.
void VKTJumpBarController::updateSelection(Kind kind)
{
    updateLabel(kind);
    m_kinds[kind].model.setActive(activeIDs(kind));
    refreshOpenMenu(kind);
    if (kind == Documents)
        updateList(Quotations);
}

// Has the items prepared before handing the menu out. The result is null before the view is
// loaded, and the menu stays owned by this controller, whose destructor deletes it.
Platform::Menu *VKTJumpBarController::menu(Kind kind)
{
    if (Platform::Menu *menu = m_kinds[kind].menu) {
        menu->prepareItems();
        return menu;
    }
    return nullptr;
}

// Matches menu items to model items by position. With 10 existing items and 7 in the model,
// positions 0 to 6 are updated and the last three removed; with 7 existing and 10 in the model,
// three are added at the end.
void VKTJumpBarController::buildMenu(Kind kind)
{
    KindState &state = m_kinds[kind];
    Platform::Menu *menu = state.menu;
    if (!menu)
        return;
    updateListIfStale(kind);
    // Compared only after the stale list was refetched, since that can change the model and with
    // it the revision.
    if (state.builtRevision == state.model.revision())
        return;
    state.builtRevision = state.model.revision();
    const QString action = describe(kind).itemAction;
    const QList<VKTJumpBarMenuModel::Item> &items = state.model.items();
    // A copy taken before the loop: items added below do not appear in it, so its size still
    // separates reused positions from new ones.
    const QList<QAction *> existing = menu->actions();
    // The fixed items and the entity items already there are reused; the rest is made or let go.
    qsizetype i = 0;
    for (; i < items.size(); ++i) {
        const VKTJumpBarMenuModel::Item &model = items.at(i);
        Platform::MenuItem *item = nullptr;
        if (i < existing.size())
            item = qobject_cast<Platform::MenuItem *>(existing.at(i));
        if (!item) {
            item = model.separator ? Platform::MenuItem::separatorItem() : new Platform::MenuItem();
            menu->addItem(item);
        }
        if (!model.separator) {
            // A tag other than 0 marks a fixed item, whose title is a source text to translate.
            // Entity items have tag 0 and show the user's text unchanged.
            item->setTitle(model.tag ? tr(qPrintable(model.title)) : model.title);
            if (model.tag == 0) {
                item->setTarget(this);
                item->setSelector(action);
                // The item carries the ID, not a pointer, so selectEntity looks the object up
                // again and notices if it was deleted while the menu was open.
                item->setRepresentedObject(QVariant::fromValue(model.objectID));
            }
        }
        item->setTag(model.tag);
        item->setState(model.on ? Platform::ControlState::On : Platform::ControlState::Off);
        item->setEnabled(model.enabled);
        item->setVisible(!model.hidden);
    }
    for (qsizetype extra = existing.size() - 1; extra >= items.size(); --extra) {
        QAction *gone = existing.at(extra);
        menu->removeAction(gone);
        // Deferred, because choosing an item can itself lead to a rebuild through the
        // active-entity notification, while that item's action is still being delivered.
        gone->deleteLater();
    }
}

// --- Commands ---

void VKTJumpBarController::toggleLeft(QObject *sender)
{
    // The button has already switched when its action arrives, so its state is the new value. With
    // any other sender the property stays as it was, and the delegate is told that value.
    if (auto *button = qobject_cast<VKTSidebarButton *>(sender))
        m_showsLeftSidebar = button->state() == Platform::CellStateOn;
    if (m_delegate)
        m_delegate->jumpBarControllerDidChangeShowsLeftSidebar(this, m_showsLeftSidebar);
}

void VKTJumpBarController::toggleRight(QObject *sender)
{
    if (auto *button = qobject_cast<VKTSidebarButton *>(sender))
        m_showsRightSidebar = button->state() == Platform::CellStateOn;
    if (m_delegate)
        m_delegate->jumpBarControllerDidChangeShowsRightSidebar(this, m_showsRightSidebar);
}

// Reacts to segment 0 only, since segment 1 has the menu. The browser action goes out with no
// target and is offered along the responder chain.
void VKTJumpBarController::selectSegment(Kind kind, QObject *sender)
{
    auto *control = qobject_cast<Platform::SegmentedControl *>(sender);
    if (!control || control->selectedSegment() != 0)
        return;
    Platform::Application::shared().sendAction(describe(kind).browserAction, nullptr, control);
}

// Does not touch the label or the marks itself; both follow in updateSelection once the kind's
// notification arrives.
void VKTJumpBarController::selectEntity(Kind kind, QObject *sender)
{
    auto *item = qobject_cast<Platform::MenuItem *>(sender);
    if (!item || !m_context)
        return;
    // Taking the first responder away lets a field that is being edited finish before the active
    // entity changes.
    Platform::Window *window = m_jumpBar ? m_jumpBar->platformWindow() : nullptr;
    if (window && !window->makeFirstResponder(nullptr))
        Platform::Application::shared().beep();
    // A sender without a stored ID gives a null ID and so a null object. The casts below then fail
    // and the active entities stay unchanged, as they do for an object of another kind.
    const Platform::ObjectID id = item->representedObject().value<Platform::ObjectID>();
    Platform::ManagedObject *object = id.isNull() ? nullptr : m_context->objectWithID(id);
    if (object && object->isDeleted())
        return; // gone since the menu opened
    switch (kind) {
    case Documents:
        if (auto *document = dynamic_cast<VKTDocument *>(object))
            VKTActions::setActiveDocuments(this, { document });
        break;
    case Quotations:
        if (auto *quotation = dynamic_cast<VKTQuotation *>(object))
            VKTActions::setActiveQuotations(this, { quotation });
        break;
    case Tags:
        if (auto *tag = dynamic_cast<VKTTag *>(object))
            VKTActions::setActiveTags(this, { tag });
        break;
    case Memos:
        if (auto *memo = dynamic_cast<VKTMemo *>(object))
            VKTActions::setActiveMemos(this, { memo });
        break;
    }
}

void VKTJumpBarController::sidebarButtonDidEntered(VKTSidebarButton *button)
{
    if (!m_delegate)
        return;
    // Only the two buttons made by makeSidebarButton have this controller as delegate, so whatever
    // is not the left one is the right one.
    if (button == m_leftButton)
        m_delegate->jumpBarControllerDidEnteredLeftSidebaeButton(this);
    else
        m_delegate->jumpBarControllerDidEnteredRightSidebaeButton(this);
}

// Tells the two buttons apart in the same way as the entered case, and likewise does nothing
// without a delegate.
void VKTJumpBarController::sidebarButtonDidExited(VKTSidebarButton *button)
{
    if (!m_delegate)
        return;
    if (button == m_leftButton)
        m_delegate->jumpBarControllerDidExitedLeftSidebaeButton(this);
    else
        m_delegate->jumpBarControllerDidExitedRightSidebaeButton(this);
}
