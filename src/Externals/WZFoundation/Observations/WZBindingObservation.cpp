/*
 * Keeps one binding in force until it is cancelled. The factory checks the arguments, constructs
 * the object and calls setUp(), which binds and puts a destruction watch on both ends. A watch, an
 * explicit call and the destructor all lead to cancel(), where an atomic flag lets the teardown
 * run once. Afterwards the accessors return null or empty values.
 */
#include "Externals/WZFoundation/Observations/WZBindingObservation.h"

#include "Externals/WZFoundation/Observations/WZDeallocObservation.h"
#include "Externals/WZFoundation/Observations/WZObservationSupport_p.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Object.h"

std::shared_ptr<WZBindingObservation>
WZBindingObservation::bindingWithObject(Platform::Object *object, const QString &bindingName,
                                        Platform::Object *targetObject, const QString &keyPath,
                                        const QVariantMap &options)
{
    TAVREL_PARAMETER_ASSERT(object);
    WZObservationSupport::requireNonEmpty(bindingName, "bindingName", __FILE__, __LINE__,
                                          Q_FUNC_INFO);
    TAVREL_PARAMETER_ASSERT(targetObject);
    WZObservationSupport::requireNonEmpty(keyPath, "keyPath", __FILE__, __LINE__, Q_FUNC_INFO);
    auto binding = std::make_shared<WZBindingObservation>(PrivateTag(), object, bindingName,
                                                          targetObject, keyPath, options);
    // Separate from the constructor because setUp() needs weak_from_this(), which yields a usable
    // pointer only once make_shared has finished.
    binding->setUp();
    return binding;
}

// Public so that make_shared can call it; the private tag type leaves creation to the factory.
WZBindingObservation::WZBindingObservation(PrivateTag, Platform::Object *object,
                                           const QString &bindingName,
                                           Platform::Object *targetObject, const QString &keyPath,
                                           const QVariantMap &options)
    : m_object(object)
    , m_bindingName(bindingName)
    , m_targetObject(targetObject)
    , m_keyPath(keyPath)
    , m_options(options)
{ }

void WZBindingObservation::setUp()
{
    m_object->bind(m_bindingName, m_targetObject, m_keyPath, m_options);
    const std::weak_ptr<WZBindingObservation> weak = weak_from_this();
    // The watches get a weak pointer so they do not keep the binding alive. This one also sets
    // m_objectDestroyed, which makes cancel() skip unbind(); the target needs no such flag, since
    // cancel() never calls into it.
    m_objectDeallocObservation = WZObservationSupport::cancelWhenDestroyed<WZBindingObservation>(
        m_object, weak, [](WZBindingObservation &binding) { binding.m_objectDestroyed = true; });
    m_targetObjectDeallocObservation
        = WZObservationSupport::cancelWhenDestroyed(m_targetObject, weak);
}

WZBindingObservation::~WZBindingObservation()
{
    if (!m_cancelled.load()) {
        // Reported before cancel(), which clears the names used in the message.
        WZObservationSupport::reportNotCancelled(
            __FILE__, __LINE__,
            QStringLiteral("%1.%2 -> %3.%4")
                .arg(WZObservationSupport::classNameOrNil(m_object), m_bindingName,
                     WZObservationSupport::classNameOrNil(m_targetObject), m_keyPath));
        cancel();
    }
}

void WZBindingObservation::cancel()
{
    if (m_cancelled.exchange(true))
        return;
    // A bound object in its destruction has ended its bindings itself and is an identity only.
    if (m_object && !m_objectDestroyed) {
        m_object->unbind(m_bindingName);
        // If the option is absent, value() gives an invalid QVariant that reads as false, and the
        // property is not reset.
        if (m_options.value(WZNilOnCancelBindingOption).toBool())
            m_object->setValueForKey(m_bindingName, QVariant());
    }
    for (auto *watch : { &m_objectDeallocObservation, &m_targetObjectDeallocObservation }) {
        if (*watch) {
            (*watch)->cancel();
            watch->reset();
        }
    }
    // Cleared last, because the steps above still need the object, the binding name and the
    // options.
    m_object = nullptr;
    m_bindingName.clear();
    m_targetObject = nullptr;
    m_keyPath.clear();
    m_options.clear();
}

QString WZBindingObservation::description() const
{
    return WZObservationSupport::baseDescription("WZBindingObservation", this)
        + QStringLiteral("{object=%1, binding=%2 target=%3 keyPath=%4}")
              .arg(WZObservationSupport::describe(m_object), m_bindingName,
                   WZObservationSupport::describe(m_targetObject), m_keyPath);
}
