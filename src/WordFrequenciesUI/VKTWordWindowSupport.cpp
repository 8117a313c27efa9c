// The shared parts of the two word windows.

#include "WordFrequenciesUI/VKTWordWindowSupport_p.h"

#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "InterfaceUI/NSWindow+VKTAdditions.h"
#include "InterfaceUI/VKTWindowFrame.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"

using namespace Qt::StringLiterals;

namespace VKTWordWindowSupport {

void observeObjectChanges(Platform::Object *owner, const VKTManagedObjectContext &context,
                          std::function<void()> changed, const void *observationContext)
{
    const void *sender = static_cast<const Platform::ManagedObjectContext *>(&context);
    WZObservations::addObservationWithCenter(
        owner, &Platform::NotificationCenter::defaultCenter(),
        Platform::NSManagedObjectContextObjectsDidChangeNotification, nullptr,
        [changed = std::move(changed), sender](WZNotificationObservation &,
                                               const Platform::Notification &note) {
            if (note.object == sender)
                changed();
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

} // namespace VKTWordWindowSupport
