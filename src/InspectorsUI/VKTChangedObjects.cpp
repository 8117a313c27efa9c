/*
 * Answers which objects a change notice names, sharing one scan among callers that ask about the
 * same notice. forNotification() compares the notice's user info with that of the kept answer and
 * runs the constructor when they differ. The constructor gathers the non-empty sets and looks for
 * a relation; the queries then work on these sets without touching the notice again. The kept
 * answer is one static for the whole process, cleared by a zero-delay timer.
 */
#include "InspectorsUI/VKTChangedObjects.h"

#include "ModelKit/Model/VKTRelation.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"

#include <QTimer>

#include <typeinfo>

namespace {

// The answer for the notice examined last, until the run loop's next turn lets it go.
std::shared_ptr<const VKTChangedObjects> &lastChangedObjects()
{
    static std::shared_ptr<const VKTChangedObjects> last;
    return last;
}

quint64 &scannedCount()
{
    static quint64 count = 0;
    return count;
}

} // namespace

VKTChangedObjects::VKTChangedObjects(const QVariantMap &userInfo)
    : m_userInfo(userInfo)
{
    for (const QString &key : { Platform::NSInsertedObjectsKey, Platform::NSUpdatedObjectsKey,
                                Platform::NSDeletedObjectsKey }) {
        const QVariant value = userInfo.value(key);
        // A context posts its objects as a set, taken as it is; another to-many value is read
        // into one.
        Platform::ObjectSet objects;
        // With an exact type match the set is copied out directly, which for a QSet shares its
        // data instead of copying the elements.
        if (value.metaType() == QMetaType::fromType<Platform::ObjectSet>()) {
            objects = value.value<Platform::ObjectSet>();
        } else {
            for (const QVariant &element : Platform::ToMany::elements(value)) {
                if (Platform::Object *object = Platform::objectFromVariant(element))
                    objects.insert(object);
            }
        }
        // Null has to go before the scan below, because typeid on a dereferenced null pointer
        // throws std::bad_typeid. It also keeps a set holding nothing but null from counting as a
        // change.
        objects.remove(nullptr);
        if (!objects.isEmpty())
            m_sets.append(objects);
    }
    // Thousands of objects of a few classes: each class is asked once.
    const std::type_info *lastType = nullptr;
    bool lastIsRelation = false;
    for (const Platform::ObjectSet &objects : std::as_const(m_sets)) {
        for (Platform::Object *object : objects) {
            const std::type_info *type = &typeid(*object);
            // Comparing addresses is enough: equal addresses mean the same type, and a second
            // type_info for one type costs just another cast. A run of 3000 objects of one class
            // takes one dynamic_cast.
            if (type != lastType) {
                lastType = type;
                lastIsRelation = dynamic_cast<VKTRelation *>(object) != nullptr;
            }
            if (lastIsRelation) {
                m_containsRelation = true;
                // Stopping early loses nothing for the queries, since m_sets was completed by the
                // first loop.
                return;
            }
        }
    }
}

std::shared_ptr<const VKTChangedObjects>
VKTChangedObjects::forNotification(const Platform::Notification &notification)
{
    std::shared_ptr<const VKTChangedObjects> &last = lastChangedObjects();
    // Tests for shared data, not equal content, so the check is cheap and a separately built map
    // with the same entries is scanned anew.
    if (last && last->m_userInfo.isSharedWith(notification.userInfo))
        return last;
    // Read before the answer is replaced: a kept answer means a timer is already pending. With two
    // notices in one turn, the first starts the timer, the second just replaces the answer, and
    // the single timer drops it. Callers still holding the shared pointer keep their answer.
    const bool releaseScheduled = last != nullptr;
    last = std::shared_ptr<const VKTChangedObjects>(new VKTChangedObjects(notification.userInfo));
    ++scannedCount();
    if (!releaseScheduled)
        QTimer::singleShot(0, [] { lastChangedObjects().reset(); });
    return last;
}

bool VKTChangedObjects::isEmpty() const
{
    return m_sets.isEmpty();
}

bool VKTChangedObjects::contains(const Platform::Object *object) const
{
    // The sets hold non-const pointers, so the key must be one too; the object is not modified.
    auto *key = const_cast<Platform::Object *>(object);
    for (const Platform::ObjectSet &objects : m_sets) {
        if (objects.contains(key))
            return true;
    }
    return false;
}

bool VKTChangedObjects::intersects(const QSet<const void *> &objects) const
{
    for (const void *object : objects) {
        // The void pointer must have been made from a Platform::Object pointer, as another base of
        // the same object can have a different address. Asking for 20 objects costs at most 60
        // lookups in the three possible sets.
        if (contains(static_cast<const Platform::Object *>(object)))
            return true;
    }
    return false;
}

quint64 VKTChangedObjects::scannedNotices()
{
    return scannedCount();
}
