#pragma once

#include <QList>
#include <QSet>
#include <QVariantMap>

#include <memory>

namespace Platform {
class Object;
struct Notification;
} // namespace Platform

/*!
    \brief The objects one change notice of a context names (inserted, updated and deleted), and
    whether a relation is among them.

    Every pane that examines the same notice shares one answer: forNotification() makes it on the
    first call for a notice and answers it to the later calls for the same notice, so that a
    notice of thousands of objects is scanned once, not once per pane. The notice's own sets of
    objects are looked up as they are (a context posts sets), so a pane's question costs the size
    of what the pane shows, not the size of the notice.

    A notice is known by its user info: the answer keeps a copy of it, so that its shared data can
    neither be freed nor taken by a later notice while the answer is kept, and the answer is a
    function of that data alone. A later notice, also one posted in the same turn of the run loop,
    carries user info of its own and is answered anew. The last answer is let go on the next turn
    of the run loop. Objects are compared by identity, never read.

    \note Main thread only.
*/
class VKTChangedObjects
{
public:
    // The changed objects of \a notification (a context's objects-did-change notice).
    [[nodiscard]] static std::shared_ptr<const VKTChangedObjects>
    forNotification(const Platform::Notification &notification);

    bool isEmpty() const;
    bool contains(const Platform::Object *object) const;
    // Whether any of \a objects changed (identities of Platform::Object pointers).
    bool intersects(const QSet<const void *> &objects) const;
    // Whether a relation is among the changed objects.
    bool containsRelation() const { return m_containsRelation; }

    // How many notices were scanned so far (for the tests of the sharing).
    static quint64 scannedNotices();

private:
    explicit VKTChangedObjects(const QVariantMap &userInfo);

    QVariantMap m_userInfo;
    QList<QSet<Platform::Object *>> m_sets;
    bool m_containsRelation = false;
};
