#pragma once

#include "Externals/WZFoundation/Observations/WZCancellable.h"

#include <QString>
#include <QVariantMap>

#include <atomic>
#include <memory>

class WZDeallocObservation;

namespace Platform {
class Object;
}

// A key of the binding options read only by the kit: when it reads as true, cancelling the
// binding sets the bound property back to nil.
inline const QString WZNilOnCancelBindingOption = QStringLiteral("WZNilOnCancelBindingOption");

/*!
    \brief Binds a property of one object to a key path of another (Object::bind()) and unbinds
    on cancel.

    Neither object is owned; the binding cancels itself, with a Warning line, when either is
    destroyed. Main thread.
*/
class WZBindingObservation final : public WZCancellable,
                                   public std::enable_shared_from_this<WZBindingObservation>
{
    struct PrivateTag
    {
    };

public:
    // Hard parameter assertions on \a object, \a bindingName, \a targetObject and \a keyPath.
    [[nodiscard]] static std::shared_ptr<WZBindingObservation>
    bindingWithObject(Platform::Object *object, const QString &bindingName,
                      Platform::Object *targetObject, const QString &keyPath,
                      const QVariantMap &options = {});

    WZBindingObservation(PrivateTag, Platform::Object *object, const QString &bindingName,
                         Platform::Object *targetObject, const QString &keyPath,
                         const QVariantMap &options);
    ~WZBindingObservation() override;

    void cancel() override;
    bool isCancelled() const override { return m_cancelled.load(); }

    Platform::Object *object() const { return m_object; }
    QString bindingName() const { return m_bindingName; }
    Platform::Object *targetObject() const { return m_targetObject; }
    QString keyPath() const { return m_keyPath; }
    QVariantMap options() const { return m_options; }
    // "<WZBindingObservation: 0x...>{object=..., binding=... target=... keyPath=...}".
    QString description() const;

private:
    void setUp();

    Platform::Object *m_object;
    QString m_bindingName;
    Platform::Object *m_targetObject;
    QString m_keyPath;
    QVariantMap m_options;
    std::atomic<bool> m_cancelled { false };
    bool m_objectDestroyed = false;
    std::shared_ptr<WZDeallocObservation> m_objectDeallocObservation;
    std::shared_ptr<WZDeallocObservation> m_targetObjectDeallocObservation;
};
