#pragma once

#include <memory>

namespace Platform {

struct DestructionEntry;

/*!
    \brief Detaches one Object::onDestruction() callback.

    cancel() is idempotent and final; after it returns the callback will not start (one already
    running on another thread finishes). Cancelling after the object is gone, also from inside
    the callback itself, is safe: the connection never touches the object. Copies share the
    connection. Destroying a connection does not cancel it.
*/
class DestructionConnection
{
public:
    DestructionConnection() = default;

    void cancel();
    bool isCancelled() const;
    // True once the callback has been started.
    bool hasFired() const;

private:
    friend class Object;
    explicit DestructionConnection(std::shared_ptr<DestructionEntry> entry)
        : m_entry(std::move(entry))
    { }

    std::shared_ptr<DestructionEntry> m_entry;
};

} // namespace Platform
