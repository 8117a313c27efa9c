// The shared parts of the two analysis table windows.

#include "AnalysisTablesUI/VKTAnalysisTableWindowSupport_p.h"

#include "Areas/VKTArea.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "InterfaceUI/NSWindow+VKTAdditions.h"
#include "InterfaceUI/VKTWindowFrame.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "ProjectControllerUI/VKTPinnableWindow.h"
#include "Query/VKTComputationQueryOperation.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace VKTAnalysisTableWindowSupport {

namespace {

constexpr double LargestMinimumSide = 16384;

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

VKTEphemeralQueryTermPointer identity(VKTEntity *entity, const VKTResultType &resultType)
{
    VKTEphemeralQueryTermPointer made = VKTEphemeralQueryTerm::make();
    made->setOperation(VKTComputationQueryOperationIdentity);
    made->setResultType(resultType);
    made->setEntity(entity);
    return made;
}

VKTEphemeralQueryTermPointer noQuotations()
{
    return term(VKTComputationQueryOperationSetUnion, quotationType(), {});
}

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
    if (window && frame.width() > 0 && frame.height() > 0)
        window->setGeometry(VKTAdditions::frameOnSomeScreen(frame.toRect()));
}

QVariantMap windowStateData(Platform::Window *window, const std::optional<QVariantMap> &host)
{
    QVariantMap state;
    state.insert(u"Frame"_s, VKTStringFromRect(window ? QRectF(window->geometry()) : QRectF()));
    auto *pinnable = qobject_cast<VKTPinnableWindow *>(window);
    state.insert(u"Pinned"_s, pinnable && pinnable->isPinned());
    if (host)
        state.insert(u"AreaHost"_s, *host);
    return state;
}

void restorePinned(Platform::Window *window, const QVariantMap &data)
{
    if (auto *pinnable = qobject_cast<VKTPinnableWindow *>(window)) {
        const QVariant pinned = data.value(u"Pinned"_s);
        pinnable->setPinned(pinned.typeId() == QMetaType::Bool && pinned.toBool());
    }
}

void updateMinimumSize(Platform::Window *window, VKTArea *root)
{
    if (!window || !root)
        return;
    const QSizeF limit = root->minSize();
    window->setMinimumSize(QSize(minimumSide(limit.width()), minimumSide(limit.height())));
    const QSize grown = window->size().expandedTo(window->minimumSize());
    if (grown != window->size())
        window->resize(grown);
}

} // namespace VKTAnalysisTableWindowSupport
