#pragma once

#include "InterfaceUI/VKTViewController.h"

#include <QList>
#include <QSet>

#include <memory>

class VKTAgreementSession;
class VKTTag;

namespace Platform {
class ManagedObject;
class Pasteboard;
} // namespace Platform

/*!
    \brief The base of every view controller of the agreement window: the window's session and
    the hooks a drop on the controller's view asks.

    The session belongs to the window; the controller holds it weakly (session() answers null
    once it has gone), so a view that outlives the session, as the window's children do when
    the window's members go first, neither reads nor unregisters from it.

    \note Main thread only.
*/
class VKTAgreementViewController : public VKTViewController
{
    Q_OBJECT

public:
    explicit VKTAgreementViewController(VKTAgreementSession *session, QObject *parent = nullptr);
    ~VKTAgreementViewController() override;

    VKTAgreementSession *session() const
    {
        return m_sessionLifetime.expired() ? nullptr : m_session;
    }

    // The entities a drag's \a pasteboard names that the controller takes: read as references
    // to objects of the session project's main context (another project's, malformed or deleted
    // references are left out), then chosen by validItemsForDropInItems(). Empty, with an Info
    // line, without a context.
    QList<Platform::ManagedObject *>
    validItemsForDropWithPasteboard(Platform::Pasteboard *pasteboard) const;
    // The copy operation (1) when there are valid items, which go to \a validItems, else none (0).
    quint64 dragOperationForPasteboard(Platform::Pasteboard *pasteboard,
                                       QList<Platform::ManagedObject *> *validItems) const;
    // What of \a entities (read from a drag) the controller takes: none in the base.
    virtual QList<Platform::ManagedObject *>
    validItemsForDropInItems(const QList<Platform::ManagedObject *> &entities) const;
    // Takes \a items (those validItemsForDropInItems() accepted); false in the base.
    virtual bool
    performDragOperationWithItemsForDrop(const QList<Platform::ManagedObject *> &items);

protected:
    // The entities among \a entities that are a T held by \a candidates (the users or codes the
    // session has not taken yet), each once, in their order.
    template<class T>
    static QList<T *> entitiesForDrop(const QList<Platform::ManagedObject *> &entities,
                                      const QSet<T *> &candidates);
    // The codes among \a entities that are in no semantic domain of the session, each once;
    // none without a session.
    QList<VKTTag *> remainingTagsForDrop(const QList<Platform::ManagedObject *> &entities) const;

private:
    VKTAgreementSession *m_session;
    std::weak_ptr<void> m_sessionLifetime;
};

template<class T>
QList<T *>
VKTAgreementViewController::entitiesForDrop(const QList<Platform::ManagedObject *> &entities,
                                            const QSet<T *> &candidates)
{
    QList<T *> found;
    QSet<T *> seen;
    for (Platform::ManagedObject *entity : entities) {
        auto *candidate = dynamic_cast<T *>(entity);
        if (candidate && candidates.contains(candidate) && !seen.contains(candidate)) {
            seen.insert(candidate);
            found.append(candidate);
        }
    }
    return found;
}
