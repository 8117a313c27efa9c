// The shared parts of the two analysis table windows.

#include "AnalysisTablesUI/VKTAnalysisTableWindowSupport_p.h"

#include "AnalysisTables/VKTAnalysisTableSupport.h"
#include "Areas/VKTArea.h"
#include "Areas/VKTSplitArea.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "Externals/WZFoundation/Views/WZValidatedButton.h"
#include "InterfaceUI/NSWindow+VKTAdditions.h"
#include "InterfaceUI/VKTWindowFrame.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/ViewController.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTPinnableWindow.h"
#include "Query/VKTComputationQueryOperation.h"
#include "Query/VKTEntityFilter.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace VKTAnalysisTableWindowSupport {

namespace {

// Provides the window side of the analysis tables: query terms for quotations, saving and
// restoring window state, splits and minimum sizes, the command bar and the options popover. The
// functions keep no window state of their own and work on what the caller passes in.
// windowStateData() writes the entries that restoreWindowFrame() and restorePinned() read, so
// their keys and value types must stay in step. showOptionsPopover() fills the caller's pointer
// and forgetClosedPopover() empties it, so that the next call builds a new popover.
constexpr double LargestMinimumSide = 16384;

// Turns an area's limit into a whole number a window accepts. 300.2 becomes 301, so the area never
// gets less than it asks for, and 50000 is cut to 16384. Zero, negative, infinite and NaN values
// give 0, which means no limit; they must be caught before the conversion to int, which is
// undefined for NaN and infinity.
int minimumSide(double value)
{
    if (!std::isfinite(value) || value <= 0)
        return 0;
    return int(std::ceil(std::min(value, LargestMinimumSide)));
}

const VKTResultType &quotationType()
{
    static const VKTResultType type = VKTResultTypeWithEntityType(VKTEntityTypeQuotation);
    return type;
}

// The quotations of \a entity or of its group's members through \a operation, whose operand
// yields \a itemType.
VKTEphemeralQueryTermPointer quotationsThrough(quint64 operation, VKTEntity *entity,
                                               VKTEntityType itemType)
{
    VKTEphemeralQueryTermPointer operand;
    // A tag T gives HasLinkToTag(Identity(T)). A group G of tags gives
    // HasLinkToTag(MemberOfGroup(Identity(G))), where the identity is typed by the group's item
    // type and the membership term yields single items again.
    if (auto *group = dynamic_cast<VKTEntityGroup *>(entity)) {
        operand
            = term(VKTComputationQueryOperationMemberOfGroup, VKTResultTypeWithEntityType(itemType),
                   { identity(group, VKTResultTypeWithItemEntityType(itemType)) });
    } else {
        operand = identity(entity, VKTResultTypeWithEntityType(itemType));
    }
    return term(operation, quotationType(), { operand });
}

} // namespace

// Replaces each "%@" by the next argument. With "%@ of %@" and only "3", the first pass adds "3",
// the second adds " of " and an empty string, giving "3 of ". Surplus arguments are ignored. The
// search runs over the format and never over the text built so far, so a "%@" inside an argument
// stays as it is.
QString formatted(const QString &format, const QStringList &arguments)
{
    QString text;
    qsizetype from = 0;
    qsizetype next = 0;
    for (qsizetype at = format.indexOf(u"%@"_s); at >= 0; at = format.indexOf(u"%@"_s, from)) {
        text += format.mid(from, at - from);
        text += arguments.value(next++);
        from = at + 2;
    }
    return text + format.mid(from);
}

VKTEphemeralQueryTermPointer term(quint64 operation, const VKTResultType &resultType,
                                  const VKTEphemeralQueryTerms &subTerms)
{
    VKTEphemeralQueryTermPointer made = VKTEphemeralQueryTerm::make();
    made->setOperation(operation);
    made->setResultType(resultType);
    made->setSubTerms(subTerms);
    return made;
}

// Makes a leaf of the query tree: it carries an entity where the terms from term() carry operands.
VKTEphemeralQueryTermPointer identity(VKTEntity *entity, const VKTResultType &resultType)
{
    VKTEphemeralQueryTermPointer made = VKTEphemeralQueryTerm::make();
    made->setOperation(VKTComputationQueryOperationIdentity);
    made->setResultType(resultType);
    made->setEntity(entity);
    return made;
}

// The union of no sets is the empty set. It is still typed as quotations, so it can stand wherever
// a quotation term is expected.
VKTEphemeralQueryTermPointer noQuotations()
{
    return term(VKTComputationQueryOperationSetUnion, quotationType(), {});
}

// The entity must be a tag or a group of tags. Its type is not checked; the term simply claims the
// tag type.
VKTEphemeralQueryTermPointer quotationsOfTagSide(VKTEntity *entity)
{
    return quotationsThrough(VKTComputationQueryOperationHasLinkToTag, entity, VKTEntityTypeTag);
}

VKTEphemeralQueryTermPointer quotationsOfDocumentSide(VKTEntity *entity)
{
    return quotationsThrough(VKTComputationQueryOperationMemberOfDocument, entity,
                             VKTEntityTypeDocument);
}

void observeObjectChanges(Platform::Object *owner, const VKTManagedObjectContext &context,
                          std::function<void(const QList<Platform::ManagedObject *> &)> changed,
                          const void *observationContext)
{
    // The cast to the base class matters: with several bases its address can differ from that of
    // the derived object, and the comparison below is between plain addresses.
    const void *sender = static_cast<const Platform::ManagedObjectContext *>(&context);
    WZObservations::addObservationWithCenter(
        owner, &Platform::NotificationCenter::defaultCenter(),
        Platform::NSManagedObjectContextObjectsDidChangeNotification, nullptr,
        [changed = std::move(changed), sender](WZNotificationObservation &,
                                               const Platform::Notification &note) {
            if (note.object == sender)
                changed(Platform::objectsInNotification(note, Platform::NSDeletedObjectsKey));
        },
        observationContext);
}

void restoreWindowFrame(Platform::Window *window, const QVariantMap &data)
{
    const QVariant frameValue = data.value(u"Frame"_s);
    const QRectF frame = VKTRectFromString(
        frameValue.typeId() == QMetaType::QString ? frameValue.toString() : QString());
    // An empty frame, such as the one windowStateData() starts from without a window, is refused
    // and the window stays where it is. A usable one goes through frameOnSomeScreen() first, since
    // the screens may have changed since it was saved.
    if (window && frame.width() > 0 && frame.height() > 0)
        window->setGeometry(VKTAdditions::frameOnSomeScreen(frame.toRect()));
}

QVariantMap windowStateData(Platform::Window *window, const std::optional<QVariantMap> &host)
{
    QVariantMap state;
    state.insert(u"Frame"_s, VKTStringFromRect(window ? QRectF(window->geometry()) : QRectF()));
    auto *pinnable = qobject_cast<VKTPinnableWindow *>(window);
    state.insert(u"Pinned"_s, pinnable && pinnable->isPinned());
    // Without a host the key is left out altogether, and restoring then leaves the areas alone.
    if (host)
        state.insert(u"AreaHost"_s, *host);
    return state;
}

void restorePinned(Platform::Window *window, const QVariantMap &data)
{
    if (auto *pinnable = qobject_cast<VKTPinnableWindow *>(window)) {
        const QVariant pinned = data.value(u"Pinned"_s);
        // Unlike a missing frame, a missing or non-boolean value has an effect: it unpins the
        // window.
        pinnable->setPinned(pinned.typeId() == QMetaType::Bool && pinned.toBool());
    }
}

void updateMinimumSize(Platform::Window *window, VKTArea *root)
{
    if (!window || !root)
        return;
    const QSizeF limit = root->minSize();
    window->setMinimumSize(QSize(minimumSide(limit.width()), minimumSide(limit.height())));
    // Only the side that is too short grows. A window of 640 by 300 with a minimum of 500 by 400
    // becomes 640 by 400, and one that is large enough is not resized.
    const QSize grown = window->size().expandedTo(window->minimumSize());
    if (grown != window->size())
        window->resize(grown);
}

QList<VKTConcreteEntityFilterPointer> concreteFilters(VKTProjectController *controller,
                                                      const QList<VKTEntityType> &types)
{
    QList<VKTConcreteEntityFilterPointer> filters;
    if (!controller)
        return filters;
    // The result is ordered by type first, then by the project's filter order. Types T1 and T2
    // with filters A and B give A for T1, B for T1, A for T2, B for T2, less those for which no
    // concrete filter exists. One global filter can therefore appear several times.
    for (const VKTEntityType type : types) {
        const VKTResultType resultType = VKTResultTypeWithEntityType(type);
        for (const VKTEntityFilterPointer &filter : controller->globalFilters()) {
            if (VKTConcreteEntityFilterPointer concrete
                = filter->concreteEntityFilterForResultType(resultType))
                filters.append(concrete);
        }
    }
    return filters;
}

void toggleInParentSplit(VKTArea *area, bool direction)
{
    auto *split = area ? qobject_cast<VKTSplitArea *>(area->parentArea()) : nullptr;
    if (!split)
        return;
    // Expanding takes the opposite direction of collapsing: with false, as toggleLeft() passes it,
    // the area collapses with false and comes back with true.
    if (split->isAreaCollapsed(area))
        split->uncollapseArea(area, !direction);
    else
        split->collapseArea(area, direction);
}

bool isExpandedInParentSplit(VKTArea *area)
{
    auto *split = area ? qobject_cast<VKTSplitArea *>(area->parentArea()) : nullptr;
    // An area outside a split cannot be collapsed, so it counts as expanded, and so does a null
    // area.
    return !split || !split->isAreaCollapsed(area);
}

CommandBar addCommandBar(QWidget *window, Platform::Responder *target, QObject *owner,
                         std::function<void(QObject *segment)> toggleAreas)
{
    CommandBar made;
    // The bar becomes the last row of the window's box layout, so whatever belongs above it has to
    // be added before this call.
    auto *layout = qobject_cast<QBoxLayout *>(window->layout());
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 4, 8, 6);
    const char *segmentTitles[] = { "Lists", "Quotations" };
    for (int segment = 0; segment < 2; ++segment) {
        auto *button = new QToolButton(window);
        button->setObjectName(segment == 0 ? u"ToggleLeftSegment"_s : u"ToggleBottomSegment"_s);
        button->setText(VKTAnalysisTableSupport::localized(segmentTitles[segment]));
        button->setCheckable(true);
        // Both segments start checked, as if both areas were expanded, until the controller's
        // updateButtons() sets them.
        button->setChecked(true);
        // toggleAreas() of the controller reads this number to choose the area, so 0 must stay the
        // lists and 1 the quotations.
        button->setProperty("segment", segment);
        // The connection ends with the owner, and each button holds its own copy of the callback.
        QObject::connect(button, &QToolButton::clicked, owner,
                         [toggleAreas, button] { toggleAreas(button); });
        bar->addWidget(button);
        made.segments[segment] = button;
    }
    bar->addStretch(1);
    // The buttons name their action as text and leave it to the target to carry it out. Capturing
    // by reference is fine because the lambda is used only within this function.
    const auto command = [&](const char *title, const QString &name, const QString &action) {
        auto *button = new WZValidatedButton(VKTAnalysisTableSupport::localized(title), window);
        button->setObjectName(name);
        button->setAction(action);
        button->setTarget(target);
        bar->addWidget(button);
        return button;
    };
    made.options = command("Options\u2026", u"EditOptionsButton"_s, u"editOptions:"_s);
    // This button is not returned to the caller and can be found only by its object name.
    command("Compact", u"CompactTableButton"_s, u"compactTable:"_s);
    made.exportTable
        = command("Export as Spreadsheet\u2026", u"ExportTableButton"_s, u"exportTable:"_s);
    if (layout)
        layout->addLayout(bar);
    return made;
}

void showOptionsPopover(QPointer<Platform::Popover> &popover, Platform::ViewController *pane,
                        const Platform::Size &size, Platform::PopoverDelegate *delegate,
                        QObject *sender, QWidget *fallback, QObject *owner)
{
    // While a popover exists it is reused, and the size, pane and delegate of later calls are
    // ignored.
    if (!popover) {
        popover = new Platform::Popover(owner);
        popover->setContentSize(size);
        popover->setContentViewController(pane);
        popover->setBehavior(Platform::PopoverBehavior::Transient);
        popover->setDelegate(delegate);
    }
    // A command may be sent by something that is not a widget; the popover is then attached to the
    // fallback, and without one it is not shown.
    auto *anchor = qobject_cast<QWidget *>(sender);
    if (!anchor)
        anchor = fallback;
    if (!anchor)
        return;
    popover->showRelativeToRect(Platform::Rect(0, 0, anchor->width(), anchor->height()), anchor,
                                Platform::RectEdge::MinY);
}

void forgetClosedPopover(QPointer<Platform::Popover> &popover, Platform::Popover &closed,
                         Platform::ViewController *pane)
{
    // The delegate may hear of other popovers closing too, and those must not clear this pointer.
    if (&closed != popover)
        return;
    popover->setDelegate(nullptr);
    // Deletion is deferred because the popover may still be in the middle of reporting its own
    // closing.
    popover->deleteLater();
    // Until the event loop deletes the popover, a QPointer would still point to it, and
    // showOptionsPopover() would reuse an object about to go. Hence it is cleared at once.
    popover = nullptr;
    // Taking the view out of the popover before the deferred deletion keeps it from being
    // destroyed with its parent, so the pane can be shown again. The test avoids loading a view
    // just to detach it.
    if (pane && pane->isViewLoaded())
        pane->view()->setParent(nullptr);
}

} // namespace VKTAnalysisTableWindowSupport
