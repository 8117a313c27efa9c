/*
 * Shows what the inspected links have in common and lets the user give them another relation.
 * Changes of the inspected objects or of the main context schedule a delayed updateView(), which
 * folds the links into four common values, fetches the relations that fit their type and then
 * refreshes the bindings. That order matters: the fetch depends on the folded type, and the
 * binding blocks read the stored values back. A choice in the pop-up runs the other way, through
 * its update block to chooseRelation(). The observations and the relations controller live from
 * viewDidInstall() to viewWillUninstall().
 */
#include "InspectorsUI/VKTLinkRelationInspector.h"

#include "Actions/VKTActionResult.h"
#include "EditingActions/VKTChangeRelationAction.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "Externals/WZFoundation/Views/WZSeparator.h"
#include "Inspectors/Model/VKTInspectedObject.h"
#include "InspectorsUI/InspectorsUILogging.h"
#include "InterfaceUI/Bindings/VKTPopUpButtonBinding.h"
#include "InterfaceUI/Bindings/VKTTextFieldBinding.h"
#include "ModelKit/Model/VKTLink.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/PopUpButton.h"
#include "Platform/AppKit/TextField.h"
#include "Platform/AppKit/View.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/ObjectClass.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/Predicate.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "ProjectController/VKTProjectController.h"

#include <QLabel>

using namespace Qt::StringLiterals;

namespace {

// Holds its own address, which makes it a unique key without a separate object. Removing
// observations by this key leaves those registered on the pane under other contexts alone.
const void *const LinkRelationChangesContext = &LinkRelationChangesContext;

// The start value of each fold; it survives when no link is inspected, and the bindings then use
// their "No ..." placeholders.
QVariant noSelection()
{
    return Platform::bindingMarkerVariant(Platform::BindingMarker::NoSelection);
}

QVariant multipleValues()
{
    return Platform::bindingMarkerVariant(Platform::BindingMarker::MultipleValues);
}

// Folds one link's value into the common value so far.
void foldLinkValue(QVariant &common, const QVariant &value)
{
    // Multiple values is a final state: with relations A, B, A the second link sets it, and the
    // third must not bring A back.
    if (Platform::isBindingMarker(common)
        && Platform::bindingMarker(common) == Platform::BindingMarker::MultipleValues)
        return;
    // The marker left here is the start value, so this is the first link and its value is taken as
    // it is.
    if (Platform::isBindingMarker(common)) {
        common = value;
        return;
    }
    const Platform::Object *a = Platform::objectFromVariant(common);
    const Platform::Object *b = Platform::objectFromVariant(value);
    // Objects are compared by identity, and an object against none counts as different. When
    // neither side holds an object, as with link type numbers, the variants themselves are
    // compared.
    const bool differ = (a || b) ? a != b : common != value;
    if (differ)
        common = multipleValues();
}

// An entity's title for the source and target rows; markers pass for the placeholders.
QVariant linkEndText(const QVariant &value)
{
    if (Platform::isBindingMarker(value))
        return value;
    // An end without an entity gives an empty string, which is a value and not a marker, so it
    // differs from "nothing selected".
    auto *entity = Platform::objectCast<VKTEntity>(value);
    return entity ? QVariant(VKTEntityView::titleForEntity(entity)) : QVariant(QString());
}

} // namespace

const Platform::ObjectClass &VKTLinkRelationInspector::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTLinkRelationInspector>(u"VKTLinkRelationInspector"_s)
              .build();
    return info;
}

VKTLinkRelationInspector::VKTLinkRelationInspector(VKTProjectController *projectController,
                                                   QObject *parent)
    : VKTInspector(QString(), parent)
{
    TAVREL_PARAMETER_ASSERT(projectController);
    // Held weakly, so the pane does not keep the project controller alive; projectController() can
    // return null later and its callers must test for that.
    m_projectController = projectController->weak_from_this();
    setShowTitle(true);
    setShowSeparator(false);
    registerLayout(u"VKTLinkRelationInspector"_s, &VKTLinkRelationInspector::buildView);
    QPointer<VKTLinkRelationInspector> weakSelf(this);
    // The block can run after the view was unloaded, or outlive the pane, so it tests the weak
    // pointer first and then the view.
    m_updateInvocation = WZDelayedInvocation::delayedInvocationWithBlock(
        [weakSelf] {
            if (weakSelf && weakSelf->isViewLoaded())
                weakSelf->updateView();
        },
        u"VKTLinkRelationInspector UVI"_s);
}

VKTLinkRelationInspector::~VKTLinkRelationInspector()
{
    // Repeats the teardown of viewWillUninstall() for a pane destroyed while still installed. The
    // relations controller is a member and is destroyed only after this body, so its delegate
    // pointer to the pane is cleared here.
    m_updateInvocation->cancel();
    WZObservations::removeAllObservationsForContext(this, LinkRelationChangesContext);
    if (m_relationsController)
        m_relationsController->setDelegate(nullptr);
}

QString VKTLinkRelationInspector::inspectorCategory() const
{
    return VKTInspectorCategoryLink;
}

std::shared_ptr<VKTProjectController> VKTLinkRelationInspector::projectController() const
{
    return m_projectController.lock();
}

QWidget *VKTLinkRelationInspector::buildView(QObject *owner)
{
    // The cast is unchecked: the owner must be a pane of this class, as it is for the layout
    // registered in the constructor.
    auto *pane = static_cast<VKTLinkRelationInspector *>(owner);
    Platform::View *view = makePaneView(pane);
    view->setFrame(Platform::Rect(0, 0, 260, 90));
    pane->m_titleLabel = makeTitleLabel(tr("Link"), view);
    // Both ends are read-only text fields without frame or focus, so they look and behave like
    // labels.
    const auto makeEnd = [view] {
        auto *field = new Platform::TextField(view);
        field->setFrame(false);
        field->setEditable(false);
        field->setFocusPolicy(Qt::NoFocus);
        return field;
    };
    pane->m_sourceLabel = makeEnd();
    pane->m_relationButton = new Platform::PopUpButton(view);
    // Stays disabled until updateRelations() finds a link type whose relation can be changed.
    pane->m_relationButton->setEnabled(false);
    pane->m_targetLabel = makeEnd();
    pane->m_separator = new WZSeparator(view);
    return view;
}

QString VKTLinkRelationInspector::titleForLinkType(const QVariant &linkType)
{
    // Tested before the number is read, because a mixed, empty or not yet computed selection has
    // no single type. Two links of type 2 fold to 2 and give "Hyperlink"; types 1 and 2 together
    // fold to a marker and give "Link".
    if (Platform::isBindingMarker(linkType) || !linkType.isValid())
        return tr("Link");
    switch (linkType.toULongLong()) {
    case 1:
        return tr("Code-Code Link");
    case 2:
        return tr("Hyperlink");
    case 3:
        return tr("Coding");
    default:
        return tr("Link");
    }
}

QString VKTLinkRelationInspector::titleForRelation(const Platform::Object *relation)
{
    // A null pointer or an object of another class fails the cast and gives an empty title.
    const auto *typed = dynamic_cast<const VKTRelation *>(relation);
    if (!typed)
        return QString();
    // Types 1 and 2 show the relation's own name; they are also the two types for which
    // updateRelations() enables the pop-up. The others get a fixed text.
    switch (typed->relationTypeValue()) {
    case 1:
    case 2:
        return typed->name();
    case 3:
        return tr("coding");
    default:
        return tr("linked to");
    }
}

void VKTLinkRelationInspector::viewDidLoad()
{
    VKTInspector::viewDidLoad();
    QPointer<VKTLinkRelationInspector> weakSelf(this);
    // One helper binds both ends; the member pointer says which stored value to show. The block
    // reads that member at each fetch rather than a copy, so a refresh shows what the last
    // updateInspectedLinks() stored.
    const auto bindEnd = [weakSelf](Platform::TextField *field, const QString &multiple,
                                    const QString &none, QVariant VKTLinkRelationInspector::*end) {
        if (!field)
            return;
        VKTTextFieldBinding &binding = vkt_binding(field);
        binding.setMultipleValuesPlaceholder(multiple);
        binding.setNoSelectionPlaceholder(none);
        binding.setNotApplicablePlaceholder(none);
        binding.setFetchBlock([weakSelf, end] {
            return weakSelf ? linkEndText((*weakSelf).*end) : QVariant(QString());
        });
    };
    bindEnd(m_sourceLabel, tr("Multiple sources"), tr("No source"),
            &VKTLinkRelationInspector::m_inspectedSource);
    bindEnd(m_targetLabel, tr("Multiple targets"), tr("No target"),
            &VKTLinkRelationInspector::m_inspectedTarget);
    if (m_relationButton) {
        VKTPopUpButtonBinding &binding = vkt_binding(m_relationButton);
        binding.setMultipleValuesPlaceholder(tr("Multiple relations"));
        binding.setNoSelectionPlaceholder(tr("No relation"));
        binding.setNotApplicablePlaceholder(tr("No relation"));
        binding.setInsertNilPlaceholder(false);
        binding.setValuesBlock([weakSelf] {
            QVariantList values;
            // Outside a window, or without a context, there is no relations controller and the
            // list is empty. Otherwise the items keep the controller's order, sorted by name.
            if (weakSelf && weakSelf->m_relationsController) {
                for (Platform::ManagedObject *relation :
                     weakSelf->m_relationsController->fetchedObjects())
                    values.append(Platform::objectVariant(relation));
            }
            return values;
        });
        binding.setValueNameBlock([](const QVariant &value) {
            return titleForRelation(Platform::objectFromVariant(value));
        });
        binding.setFetchBlock(
            [weakSelf] { return weakSelf ? weakSelf->m_inspectedRelation : noSelection(); });
        // A pane that is gone counts as success; the binding gets false only when the action did
        // not complete.
        binding.setUpdateBlock([weakSelf](const QVariant &value, Platform::Error *error) {
            return !weakSelf || weakSelf->chooseRelation(value, error);
        });
    }
}

void VKTLinkRelationInspector::viewWillUnload()
{
    VKTInspector::viewWillUnload();
    // The widgets are held by QPointer, which turns null when a widget is destroyed, hence the
    // test before each binding is reached.
    if (m_sourceLabel)
        vkt_binding(m_sourceLabel).cancel();
    if (m_relationButton)
        vkt_binding(m_relationButton).cancel();
    if (m_targetLabel)
        vkt_binding(m_targetLabel).cancel();
}

void VKTLinkRelationInspector::viewDidInstall()
{
    VKTInspector::viewDidInstall();
    const std::shared_ptr<VKTProjectController> controller = projectController();
    const std::shared_ptr<VKTManagedObjectContext> context
        = controller ? controller->managedObjectContext() : nullptr;
    // The new controller below starts with an empty list, so the remembered type must start at 0
    // too. If 1 were kept from an earlier installation, links of type 1 could compare as unchanged
    // in updateRelations() and the pop-up would stay empty.
    m_currentRelationType = 0;
    QPointer<VKTLinkRelationInspector> weakSelf(this);
    WZObservations::addObservationWithObject(
        this, this, u"inspectedObjects"_s,
        Platform::KeyValueObservingOptions(WZKeyValueObservingOptionEqualCheck),
        [weakSelf](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            if (weakSelf)
                weakSelf->m_updateInvocation->schedule();
        },
        LinkRelationChangesContext);
    // Without a context (a project controller made for the interface alone) the pop-up lists
    // nothing and the pane follows only its objects.
    if (context) {
        // Converted to the base class before it becomes a void pointer, since that conversion
        // decides which address is compared with the notification's object. The block only
        // compares the pointer and never dereferences it.
        auto *mainContext = static_cast<Platform::ManagedObjectContext *>(context.get());
        // The false predicate matches no relation; updateRelations() puts the real one in once the
        // link type is known.
        m_relationsController = std::make_unique<VKTFetchedResultsController>(
            Platform::FetchRequest(VKTRelation::entityName(),
                                   Platform::Predicate::falsePredicate()),
            std::static_pointer_cast<Platform::ManagedObjectContext>(context));
        m_relationsController->setSortDescriptors(
            QList<Platform::SortDescriptor> { Platform::SortDescriptor(
                u"name"_s, true, Platform::SortDescriptor::Comparison::LocalizedStandard) });
        m_relationsController->setDelegate(this);
        WZObservations::addObservationWithCenter(
            this, &Platform::NotificationCenter::defaultCenter(),
            Platform::NSManagedObjectContextObjectsDidChangeNotification, nullptr,
            [weakSelf, sender = static_cast<const void *>(mainContext)](
                WZNotificationObservation &, const Platform::Notification &notification) {
                // The observation is registered without a sender, so this test picks out the
                // project's main context. Notifications that arrive on another thread are dropped,
                // as the pane belongs to the main thread.
                if (weakSelf && notification.object == sender && Platform::isMainThread())
                    weakSelf->m_updateInvocation->schedule();
            },
            LinkRelationChangesContext);
        Platform::Error error;
        // A failed fetch is only logged: the pane still installs and shows its links.
        if (!m_relationsController->performFetchWithError(&error))
            TAVREL_LOG(lcInspectorsUI, Warning).noquote()
                << u"Could not fetch relations: %1"_s.arg(error.debugDescription());
    }
    // Called directly, so the pane is filled at once and not only when the delayed call runs.
    updateView();
}

void VKTLinkRelationInspector::viewWillUninstall()
{
    VKTInspector::viewWillUninstall();
    // The observations go first and the cancel comes last, so that none of them can schedule a new
    // pass after the pending one was cancelled.
    WZObservations::removeAllObservationsForContext(this, LinkRelationChangesContext);
    if (m_relationsController)
        m_relationsController->setDelegate(nullptr);
    m_relationsController.reset();
    m_updateInvocation->cancel();
}

// Recomputes the four common values from scratch. Three links of one type and relation with
// sources S, S and T give that type, that relation and multiple values for the source.
void VKTLinkRelationInspector::updateInspectedLinks()
{
    QVariant type = noSelection();
    QVariant source = noSelection();
    QVariant relation = noSelection();
    QVariant target = noSelection();
    for (Platform::Object *object : liveInspectedObjects()) {
        auto *link = dynamic_cast<VKTLink *>(object);
        // Objects that are not links, and deleted links, take no part, so a deleted link cannot
        // turn a common value into multiple values.
        if (!link || link->isDeleted())
            continue;
        // Stored as a plain number, so that the fold compares it by value and toULongLong() can
        // read it back.
        foldLinkValue(type, QVariant::fromValue<qulonglong>(quint64(link->linkType())));
        foldLinkValue(source, Platform::objectVariant(link->sourceEntity()));
        foldLinkValue(relation, Platform::objectVariant(link->relationObject()));
        foldLinkValue(target, Platform::objectVariant(link->targetEntity()));
    }
    m_inspectedLinkType = type;
    m_inspectedSource = source;
    m_inspectedRelation = relation;
    m_inspectedTarget = target;
}

// Expects updateInspectedLinks() to have run, since it derives the relation type from the stored
// link type.
void VKTLinkRelationInspector::updateRelations()
{
    // 0 stands for no single link type: nothing selected, a mixed selection or no update yet. It
    // leads to the false predicate and an empty list, while a wanted type of 2 fetches the
    // relations whose relationType is 2.
    quint64 wanted = 0;
    if (m_inspectedLinkType.isValid() && !Platform::isBindingMarker(m_inspectedLinkType))
        wanted
            = quint64(VKTRelationTypeFromLinkType(VKTLinkType(m_inspectedLinkType.toULongLong())));
    if (m_relationsController && wanted != m_currentRelationType) {
        Platform::FetchRequest request = m_relationsController->fetchRequest();
        request.predicate = wanted == 0
            ? Platform::Predicate::falsePredicate()
            : Platform::Predicate::equal(u"relationType"_s,
                                         QVariant::fromValue<qulonglong>(wanted));
        m_relationsController->setFetchRequest(request);
        Platform::Error error;
        if (!m_relationsController->performFetchWithError(&error)) {
            TAVREL_LOG(lcInspectorsUI, Warning).noquote()
                << u"Could not fetch relations: %1"_s.arg(error.debugDescription());
        } else {
            // Recorded only after a successful fetch, so after a failure the type still differs
            // and the next pass tries again.
            m_currentRelationType = wanted;
            if (m_relationButton)
                vkt_binding(m_relationButton).refresh();
        }
    }
    // Done on each pass, also when nothing was fetched. Without a relations controller the current
    // type stays 0, so the button is disabled and flat and reads as a label.
    if (m_relationButton) {
        const bool editable = m_currentRelationType == 1 || m_currentRelationType == 2;
        m_relationButton->setEnabled(editable);
        m_relationButton->setFlat(!editable);
    }
}

void VKTLinkRelationInspector::updateView()
{
    // Returns before the updating flag is set, so the flag is not left on when there is no view.
    if (!isViewLoaded())
        return;
    setUpdatingView(true);
    updateInspectedLinks();
    updateRelations();
    if (auto *label = qobject_cast<QLabel *>(m_titleLabel.data())) {
        const QString title = titleForLinkType(m_inspectedLinkType);
        if (label->text() != title)
            label->setText(title);
    }
    if (m_sourceLabel)
        vkt_binding(m_sourceLabel).refresh();
    if (m_relationButton)
        vkt_binding(m_relationButton).refresh();
    if (m_targetLabel)
        vkt_binding(m_targetLabel).refresh();
    const double width = viewWidth();
    double y = layoutTitle(m_titleLabel, width);
    // Places a widget at the current y, leaving a right margin of 7, and returns its bottom edge;
    // y itself moves only when the caller assigns it. With width 260 the pop-up at x 24 is 260 -
    // 24 - 7 = 229 wide; placed at y 20 with height 18 it returns 38, and the gap of 8 puts the
    // next row at 46.
    const auto row = [&](QWidget *widget, double x, double height) {
        setFrameIfChanged(widget, Platform::Rect(x, y, width - x - 7, height));
        return y + height;
    };
    // A label that no longer exists counts as height 0, but the gap below it stays.
    const double sourceBottom
        = row(m_sourceLabel, 4, m_sourceLabel ? m_sourceLabel->sizeHint().height() : 0);
    y = sourceBottom + 8;
    y = row(m_relationButton, 24, 18) + 8;
    y = row(m_targetLabel, 4, m_targetLabel ? m_targetLabel->sizeHint().height() : 0) + 8;
    finishLayout(width, layoutSeparator(m_separator, y, width));
    setUpdatingView(false);
}

// The set of relations changed while the link type may be the same, so refreshing the pop-up is
// enough; the ends and the layout do not depend on it.
void VKTLinkRelationInspector::controllerDidChangeContent(VKTFetchedResultsController *)
{
    if (m_relationButton)
        vkt_binding(m_relationButton).refresh();
}

bool VKTLinkRelationInspector::chooseRelation(const QVariant &value, Platform::Error *error)
{
    auto *relation = Platform::objectCast<VKTRelation>(value);
    // A value that is not a relation, such as a marker, changes nothing and is reported as
    // success.
    if (!relation)
        return true;
    // The links are taken before the run: it turns the run loop.
    QList<VKTLink *> links;
    // Links are collected whatever relation they have now: if one has A and another B, choosing C
    // hands both to the same action.
    for (Platform::Object *object : liveInspectedObjects()) {
        if (auto *link = dynamic_cast<VKTLink *>(object))
            links.append(link);
    }
    VKTPerformOptions options;
    options.withProgressWindow = false;
    options.showHUD = false;
    // The failure goes back to the binding through the error argument below instead of being
    // presented by the action.
    options.presentError = false;
    options.sender = this;
    const VKTActionResultPtr result = VKTActions::performAction(
        this, std::make_shared<VKTChangeRelationAction>(links, relation), options);
    // A missing result counts as success; the error is copied only if the caller passed a place
    // for it.
    if (result && result->hasNotCompleted()) {
        if (error)
            *error = result->error();
        return false;
    }
    return true;
}
