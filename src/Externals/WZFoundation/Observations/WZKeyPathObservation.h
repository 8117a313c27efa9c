#pragma once

#include "Externals/WZFoundation/Observations/WZCancellable.h"

#include "Platform/Foundation/KeyValueChange.h"
#include "Platform/Foundation/KeyValueObserver.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

/*!
    \brief Follows a multi-step key path across intermediate objects and to-many values.

    The first key is observed with the Prior option, so each change of it is heard twice (before
    and after, without old or new values). Through an object the rest of the path is followed by
    one inner observation; through a to-many value by one per element; the inner observations are
    rebuilt after every change of the first key. Inner observations call the same block with
    themselves as first argument. There is no deallocation watch: cancel before the observed
    object goes. Main thread.
*/
class WZKeyPathObservation final : public WZCancellable,
                                   public Platform::KeyValueObserver,
                                   public std::enable_shared_from_this<WZKeyPathObservation>
{
    struct PrivateTag
    {
    };

public:
    using Block
        = std::function<void(WZKeyPathObservation &, const Platform::KeyValueChangeRecord &)>;

    // Hard parameter assertions on \a object, \a keyPath and \a block.
    [[nodiscard]] static std::shared_ptr<WZKeyPathObservation>
    observationWithObject(Platform::Object *object, const QString &keyPath,
                          Platform::KeyValueObservingOptions options, Block block);

    WZKeyPathObservation(PrivateTag, Platform::Object *object, const QString &keyPath,
                         Platform::KeyValueObservingOptions options, Block block);
    ~WZKeyPathObservation() override;

    void cancel() override;
    bool isCancelled() const override { return m_cancelled.load(); }

    void observeValueForKeyPath(const QString &keyPath, Platform::Object *object,
                                const Platform::KeyValueChangeRecord &change,
                                void *context) override;

    QString key() const { return m_key; }
    QString restOfKeyPath() const { return m_restOfKeyPath; }
    QList<std::shared_ptr<WZKeyPathObservation>> observations() const { return m_observations; }
    // "<WZKeyPathObservation: 0x...>{object=..., keyPath=...}".
    QString description() const;

private:
    void cancelObservations();
    void updateObservers();

    Platform::Object *m_object;
    QString m_keyPath;
    const Platform::KeyValueObservingOptions m_options;
    Block m_block;
    std::atomic<bool> m_cancelled { false };
    QString m_key;
    QString m_restOfKeyPath;
    QList<std::shared_ptr<WZKeyPathObservation>> m_observations;
};
