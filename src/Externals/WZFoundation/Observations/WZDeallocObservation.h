#pragma once

#include "Externals/WZFoundation/Observations/WZCancellable.h"

#include "Platform/Foundation/DestructionConnection.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace Platform {
class Object;
}

/*!
    \brief Calls a block once when a watched object is destroyed.

    The block runs during the object's destruction, after its subclass destructors (the object's
    own teardown); it may use the object only as an identity. Several watches may watch one
    object; each fires. A watch cancelled before the object dies never calls its block. After the
    block has run the watch forgets the object, so a later cancel() never touches it.

    \note Main thread, like the objects watched. cancel() is safe from inside the block.
*/
class WZDeallocObservation final : public WZCancellable,
                                   public std::enable_shared_from_this<WZDeallocObservation>
{
    struct PrivateTag
    {
    };

public:
    using Block = std::function<void(WZDeallocObservation &)>;

    // Hard parameter assertions on \a object and \a block.
    [[nodiscard]] static std::shared_ptr<WZDeallocObservation>
    observationWithObject(Platform::Object *object, Block block);

    WZDeallocObservation(PrivateTag, Platform::Object *object, Block block);
    // A live watch reports "Observation is not cancelled: <class>" (soft assertion) and only
    // detaches itself from the object.
    ~WZDeallocObservation() override;

    void cancel() override;
    bool isCancelled() const override { return m_cancelled.load(); }

    // The watched object (not owned); null after cancel() or once the block has run.
    Platform::Object *object() const { return m_object; }
    // "<WZDeallocObservation: 0x...>{object=...}".
    QString description() const;

private:
    void objectDestroyed();

    Platform::Object *m_object;
    Block m_block;
    std::atomic<bool> m_cancelled { false };
    Platform::DestructionConnection m_connection;
};
