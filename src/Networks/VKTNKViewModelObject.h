#pragma once

#include "Platform/Archiving/Coding.h"
#include "Platform/Foundation/WeakRef.h"

#include <QUuid>

#include <memory>

namespace Platform {
class Object;
}

/*!
    \brief The identity of a network view model and the stored object it shows (a stored
    network node, a link, or none for an edge that shows a membership). The represented object is
    held weakly: the store owns it, and a view model outliving it reads none.

    View models are made with std::make_shared: the network hands out weak references to itself.
    Archived under "UUID".

    \note Thread: main.
*/
class VKTNKViewModelObject : public Platform::Coding,
                             public std::enable_shared_from_this<VKTNKViewModelObject>
{
public:
    // A new UUID, unique among the view models of every process (see nextUUID()).
    VKTNKViewModelObject();
    ~VKTNKViewModelObject() override;

    const QUuid &UUID() const { return m_UUID; }

    Platform::Object *representedObject() const { return m_representedObject.get(); }
    void setRepresentedObject(Platform::Object *object);

    virtual QString description() const;

    QStringList classHierarchyForKeyedArchiver() const override;
    void encodeWithCoder(Platform::KeyedArchiver &coder) const override;

protected:
    struct FromArchive
    {
    };
    // Runs no initialiser: the UUID comes from the archive (decodeBase).
    explicit VKTNKViewModelObject(FromArchive) { }
    static bool decodeBase(VKTNKViewModelObject &object, Platform::KeyedUnarchiver &coder);
    QString baseDescription(const char *className) const;

private:
    QUuid m_UUID;
    Platform::WeakRef<Platform::Object> m_representedObject;
};
