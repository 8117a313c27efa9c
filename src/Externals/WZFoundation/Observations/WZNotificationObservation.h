#pragma once

#include "Externals/WZFoundation/Observations/WZCancellable.h"

#include "Platform/Foundation/NotificationCenter.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class WZDeallocObservation;

namespace Platform {
class Object;
}

/*!
    \brief Calls a block for each notification of one name, optionally from one sender.

    A null centre means the default centre. With a sender, the observation cancels itself (with a
    Warning line) when that sender is destroyed. Neither the centre nor the sender is owned.

    \note Delivery happens on the posting thread; the kit posts on the main thread.
*/
class WZNotificationObservation final
    : public WZCancellable,
      public std::enable_shared_from_this<WZNotificationObservation>
{
    struct PrivateTag
    {
    };

public:
    using Block = std::function<void(WZNotificationObservation &, const Platform::Notification &)>;

    // Hard parameter assertions on \a name and \a block (a name is required).
    [[nodiscard]] static std::shared_ptr<WZNotificationObservation>
    observationWithCenter(Platform::NotificationCenter *center, const QString &name,
                          Platform::Object *object, Block block);

    WZNotificationObservation(PrivateTag, Platform::NotificationCenter *center, const QString &name,
                              Platform::Object *object, Block block);
    ~WZNotificationObservation() override;

    void cancel() override;
    bool isCancelled() const override { return m_cancelled.load(); }

    Platform::NotificationCenter *center() const { return m_center; }
    QString name() const { return m_name; }
    Platform::Object *object() const { return m_object; }
    // "<WZNotificationObservation: 0x...>{name=..., object=...}".
    QString description() const;

private:
    void setUp();
    void observeNotification(const Platform::Notification &notification);

    Platform::NotificationCenter *m_center;
    QString m_name;
    Platform::Object *m_object;
    Block m_block;
    std::atomic<bool> m_cancelled { false };
    Platform::NotificationCenter::ObserverToken m_token = 0;
    std::shared_ptr<WZDeallocObservation> m_objectDeallocObservation;
};
