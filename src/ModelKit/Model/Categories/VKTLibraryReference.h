#pragma once

#include "Platform/ObjectStore/ObjectID.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace Platform {
class ManagedObject;
class ManagedObjectContext;
} // namespace Platform

/*!
    \brief The resolved end of a reference from a project object into the library store.

    A project object never holds a relationship to a library object: it stores the 16 UUID bytes
    of the library object (a content handle's, the project record's) in an attribute of its own
    and resolves them through the library context attached to its context. This remembers what
    they were resolved to. The stored UUID data is the truth: the remembered object is trusted
    only while it still exists in its library context, is not deleted and carries the same UUID
    data. It is held by object ID, never as a pointer that could outlive its object, so an object
    deleted or dropped in the library is looked up afresh.

    Without an attached library context a reference that is not yet resolved answers null with a
    Warning line (it stays unresolved).

    \note Thread: the project object's context queue; the library context must be usable there.
*/
class VKTLibraryReferenceBase
{
protected:
    Platform::ManagedObject *resolve(const Platform::ManagedObject &owner,
                                     const QString &entityName, const QByteArray &uuidData);
    // The first object of \a entityName in \a library whose uuidData equals \a uuidData; null when
    // there is none. A null context fails the hard assertion "Invalid parameter not satisfying:
    // context".
    static Platform::ManagedObject *objectInLibraryContext(Platform::ManagedObjectContext *library,
                                                           const QString &entityName,
                                                           const QByteArray &uuidData);
    // Null forgets.
    void rememberObject(Platform::ManagedObject *object);
    static QByteArray uuidDataOf(const Platform::ManagedObject *object);

private:
    Platform::ObjectID m_objectID;
    std::weak_ptr<Platform::ManagedObjectContext> m_library;
};

// The reference to a library object of class \a Target (which names its entity).
template<class Target> class VKTLibraryReference : private VKTLibraryReferenceBase
{
public:
    // The object of \a uuidData for \a owner: the remembered one while it matches, else resolved
    // afresh (and remembered, also when there is none).
    Target *object(const Platform::ManagedObject &owner, const QByteArray &uuidData)
    {
        return dynamic_cast<Target *>(resolve(owner, Target::entityName(), uuidData));
    }
    // Remembers \a target, found by a caller that looked many up at once, as what \a uuidData
    // resolves to; nothing when it does not carry that UUID data.
    void remember(Target *target, const QByteArray &uuidData)
    {
        if (target && !uuidData.isEmpty() && uuidDataOf(target) == uuidData)
            rememberObject(target);
    }
    static Target *objectInLibraryContext(Platform::ManagedObjectContext *library,
                                          const QByteArray &uuidData)
    {
        return dynamic_cast<Target *>(VKTLibraryReferenceBase::objectInLibraryContext(
            library, Target::entityName(), uuidData));
    }
    // Refers \a owner to \a target: when it is not the current object, \a store receives its
    // uuidData (null for no object) and it is remembered; otherwise nothing happens.
    template<class Store>
    void set(const Platform::ManagedObject &owner, const QByteArray &uuidData, Target *target,
             Store store)
    {
        if (object(owner, uuidData) == target)
            return;
        store(uuidDataOf(target));
        rememberObject(target);
    }
};

/*!
    \brief The cross-store reference of a project object to its library content handle (comments,
    memos, media and their metadata), over the stored contentHandleUUIDData of \a Base.

    Observers of "contentHandle" are notified when "contentHandleUUIDData" changes. Repeated
    reads of an unchanged reference compare 16 bytes and fetch nothing.
*/
template<class Base, class Handle> class VKTContentHandleReferrer : public Base
{
public:
    using Base::Base;

    // The library handle whose uuidData equals contentHandleUUIDData; null when there is none,
    // when no UUID data is set, or (with a Warning line) when the context has no library context.
    Handle *contentHandle() { return m_contentHandle.object(*this, this->contentHandleUUIDData()); }
    // Refers to \a handle (null clears the reference); setting the current handle changes nothing.
    void setContentHandle(Handle *handle)
    {
        m_contentHandle.set(
            *this, this->contentHandleUUIDData(), handle,
            [this](const QByteArray &data) { this->setContentHandleUUIDData(data); });
    }
    // Takes \a handle, looked up by the caller, as the resolved handle when it carries the
    // stored contentHandleUUIDData (the next contentHandle() then fetches nothing).
    void rememberContentHandle(Handle *handle)
    {
        m_contentHandle.remember(handle, this->contentHandleUUIDData());
    }
    // The handle fetched afresh in \a library.
    Handle *contentHandleInLibraryContext(Platform::ManagedObjectContext *library) const
    {
        return VKTLibraryReference<Handle>::objectInLibraryContext(library,
                                                                   this->contentHandleUUIDData());
    }

    QStringList keyPathsForValuesAffectingValueForKey(const QString &key) const override
    {
        QStringList keys = Base::keyPathsForValuesAffectingValueForKey(key);
        if (key == QLatin1StringView("contentHandle"))
            keys.append(QStringLiteral("contentHandleUUIDData"));
        return keys;
    }

private:
    VKTLibraryReference<Handle> m_contentHandle;
};
