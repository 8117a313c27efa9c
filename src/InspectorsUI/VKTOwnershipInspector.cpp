/*
 * Shows who created and changed something and when, as read-only text, in one pane for entities
 * and another for the link behind the selection. Both build their widgets in a registered static
 * function, bind the texts to key paths of the selection on load and stack the rows in
 * updateView(). The directed-link pane also watches its inspected objects while it is installed
 * and schedules a new layout when they change. That observation and the scheduled call have to be
 * ended when the view is uninstalled and when the pane is destroyed.
 */
#include "InspectorsUI/VKTOwnershipInspector.h"

#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "Externals/WZFoundation/Views/WZSeparator.h"
#include "Inspectors/Model/VKTInspectedObject.h"
#include "Platform/AppKit/View.h"
#include "Platform/Foundation/ObjectClass.h"

#include <QLabel>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace {

// Holds its own address, which makes it a key no other object shares. It marks the observations
// made on install so that they can be removed without touching others on the same pane.
const void *const InstallContext = &InstallContext;

// Looks like a label but lets the user select and copy the text. ClickFocus keeps it out of the
// Tab order.
QLineEdit *makeValueField(QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setReadOnly(true);
    field->setFrame(false);
    field->setFocusPolicy(Qt::ClickFocus);
    field->setAutoFillBackground(false);
    return field;
}

QLabel *makeRowLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Null-tolerant, so a destroyed field takes no height and the rows below move up.
double heightOf(const QWidget *widget)
{
    return widget ? widget->sizeHint().height() : 0;
}

} // namespace

// --- ownership ---------------------------------------------------------------------------------

const Platform::ObjectClass &VKTOwnershipInspector::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTOwnershipInspector>(u"VKTOwnershipInspector"_s).build();
    return info;
}

VKTOwnershipInspector::VKTOwnershipInspector(QObject *parent)
    : VKTLinkedEntityInspector(QString(), parent)
{
    setShowTitle(true);
    setShowSeparator(false);
    registerLayout(u"VKTOwnershipInspector"_s, &VKTOwnershipInspector::buildView);
}

VKTOwnershipInspector::~VKTOwnershipInspector() = default;

QString VKTOwnershipInspector::inspectorCategory() const
{
    return VKTInspectorCategoryOwnership;
}

QWidget *VKTOwnershipInspector::buildView(QObject *owner)
{
    // The cast is unchecked; the owner must be a VKTOwnershipInspector.
    auto *pane = static_cast<VKTOwnershipInspector *>(owner);
    Platform::View *view = makePaneView(pane);
    view->setFrame(Platform::Rect(0, 0, 260, 100));
    pane->m_titleLabel = makeTitleLabel(tr("Ownership"), view);
    pane->m_createdLabel = makeRowLabel(tr("Created:"), view);
    pane->m_createdTextField = makeValueField(view);
    pane->m_creatorTextField = makeValueField(view);
    pane->m_changedLabel = makeRowLabel(tr("Changed:"), view);
    pane->m_changedTextField = makeValueField(view);
    pane->m_changerTextField = makeValueField(view);
    pane->m_separator = new WZSeparator(view);
    return view;
}

void VKTOwnershipInspector::viewDidLoad()
{
    VKTLinkedEntityInspector::viewDidLoad();
    // Dates and names need different formatters: dateText for the dates, plainText for the users'
    // names, which are reached one step further through the user object.
    bindText(m_createdTextField, u"selection.creationDate"_s, &VKTInspector::dateText);
    bindText(m_creatorTextField, u"selection.creatingUser.name"_s, &VKTInspector::plainText);
    bindText(m_changedTextField, u"selection.modificationDate"_s, &VKTInspector::dateText);
    bindText(m_changerTextField, u"selection.modifyingUser.name"_s, &VKTInspector::plainText);
    updateView();
}

void VKTOwnershipInspector::viewWillUnload()
{
    // The texts are unbound first, while the base class still has its view in place.
    unbindTexts();
    VKTLinkedEntityInspector::viewWillUnload();
}

void VKTOwnershipInspector::updateView()
{
    if (!isViewLoaded())
        return;
    setUpdatingView(true);
    const double width = viewWidth();
    double y = layoutTitle(m_titleLabel, width);
    // Places one row and moves y below it. At a width of 260 the field runs from 80 to 253 and the
    // label from 4 to 76. The label gets the field's height, so its vertical centring lines up
    // with the text.
    const auto valueRow = [&](QWidget *field, QWidget *label, double gapAfter) {
        const double height = heightOf(field);
        setFrameIfChanged(field, Platform::Rect(80, y, width - 87, height));
        if (label)
            setFrameIfChanged(label, Platform::Rect(4, y, 72, height));
        y += height + gapAfter;
    };
    valueRow(m_createdTextField, m_createdLabel, 4);
    // A user's name has no label of its own; it sits under the date it belongs to, in the same
    // column.
    valueRow(m_creatorTextField, nullptr, 4);
    valueRow(m_changedTextField, m_changedLabel, 4);
    // The last row leaves 8 instead of 4, setting the separator apart from the text.
    valueRow(m_changerTextField, nullptr, 8);
    y = layoutSeparator(m_separator, y, width);
    finishLayout(width, y);
    setUpdatingView(false);
}

// --- directed-link owner -----------------------------------------------------------------------

const Platform::ObjectClass &VKTDirectedLinkOwnerInspector::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<VKTDirectedLinkOwnerInspector>(
                                 u"VKTDirectedLinkOwnerInspector"_s)
                                 .build();
    return info;
}

VKTDirectedLinkOwnerInspector::VKTDirectedLinkOwnerInspector(QObject *parent)
    : VKTInspector(QString(), parent)
{
    setShowTitle(true);
    setShowSeparator(false);
    registerLayout(u"VKTDirectedLinkOwnerInspector"_s, &VKTDirectedLinkOwnerInspector::buildView);
    // The block holds a weak pointer, so a call that comes after the pane is gone does nothing
    // instead of reaching a dead object.
    QPointer<VKTDirectedLinkOwnerInspector> weakSelf(this);
    m_updateViewInvocation = WZDelayedInvocation::delayedInvocationWithBlock(
        [weakSelf] {
            if (weakSelf)
                weakSelf->updateView();
        },
        u"VKTDirectedLinkOwnerInspector UVI"_s);
}

VKTDirectedLinkOwnerInspector::~VKTDirectedLinkOwnerInspector()
{
    // A pending call and the observation could otherwise outlive the pane, whose observation block
    // captures this directly.
    m_updateViewInvocation->cancel();
    WZObservations::removeAllObservationsForContext(this, InstallContext);
}

QString VKTDirectedLinkOwnerInspector::inspectorCategory() const
{
    return VKTInspectorCategoryDirectedLink;
}

QWidget *VKTDirectedLinkOwnerInspector::buildView(QObject *owner)
{
    auto *pane = static_cast<VKTDirectedLinkOwnerInspector *>(owner);
    Platform::View *view = makePaneView(pane);
    view->setFrame(Platform::Rect(0, 0, 260, 80));
    pane->m_titleLabel = makeTitleLabel(tr("Coded"), view);
    pane->m_createdTextField = makeValueField(view);
    pane->m_creatorTextField = makeValueField(view);
    pane->m_separator = new WZSeparator(view);
    return view;
}

void VKTDirectedLinkOwnerInspector::viewDidLoad()
{
    VKTInspector::viewDidLoad();
    // The paths go through "link", so date and user come from the link behind the selected object,
    // not from the object itself.
    bindText(m_createdTextField, u"selection.link.creationDate"_s, &VKTInspector::dateText);
    bindText(m_creatorTextField, u"selection.link.creatingUser.name"_s, &VKTInspector::plainText);
    updateView();
}

void VKTDirectedLinkOwnerInspector::viewDidInstall()
{
    VKTInspector::viewDidInstall();
    // Clearing first keeps a repeated install from adding a second observation and scheduling
    // twice per change.
    WZObservations::removeAllObservationsForContext(this, InstallContext);
    WZObservations::addObservationWithObject(
        this, this, u"inspectedObjects"_s, WZKeyValueObservingOptionEqualCheck,
        [this](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            // The layout is scheduled rather than run inside the change notification.
            m_updateViewInvocation->schedule();
        },
        InstallContext);
    // Nothing was observed while the view was uninstalled, so the layout is brought up to date
    // here.
    updateView();
}

void VKTDirectedLinkOwnerInspector::viewWillUninstall()
{
    // The observation goes before the cancel; in the reverse order, a change in between could
    // schedule a new call.
    WZObservations::removeAllObservationsForContext(this, InstallContext);
    m_updateViewInvocation->cancel();
    VKTInspector::viewWillUninstall();
}

void VKTDirectedLinkOwnerInspector::viewWillUnload()
{
    // A pending layout is dropped before the texts are unbound and the view goes away.
    m_updateViewInvocation->cancel();
    unbindTexts();
    VKTInspector::viewWillUnload();
}

void VKTDirectedLinkOwnerInspector::updateView()
{
    if (!isViewLoaded())
        return;
    // Counts the passes that really lay out; calls before loading return above and are not
    // included.
    ++m_updateViews;
    setUpdatingView(true);
    const double width = viewWidth();
    double y = layoutTitle(m_titleLabel, width);
    const double createdHeight = heightOf(m_createdTextField);
    // There are no labels here, so the fields start further left: at a width of 260 this one runs
    // from 18 to 191.
    setFrameIfChanged(m_createdTextField, Platform::Rect(18, y, width - 87, createdHeight));
    y += createdHeight + 4;
    const double creatorHeight = heightOf(m_creatorTextField);
    setFrameIfChanged(m_creatorTextField, Platform::Rect(18, y, width - 87, creatorHeight));
    y += creatorHeight + 4;
    y = layoutSeparator(m_separator, y, width);
    finishLayout(width, y);
    setUpdatingView(false);
}
