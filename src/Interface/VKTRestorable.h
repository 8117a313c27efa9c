#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// Posted on the default notification centre, with the object as sender, by an adopter of
// VKTRestorable whose saved state changed; the library controller saves the window state later.
inline const QString VKTRestorableStateInvalidNotification
    = QStringLiteral("VKTRestorableStateInvalidNotification");

/*!
    \brief An object whose state is saved with the window state and restored from it.

    Implementers provide both members. The state is a property-list dictionary (strings,
    numbers, booleans, dates, data, arrays and dictionaries only). restoreStateWithData() must
    tolerate missing keys, values of the wrong kind and dictionaries written by an older layout:
    it applies what it recognises and ignores the rest.
*/
class VKTRestorable
{
public:
    virtual ~VKTRestorable() = default;

    // The current state, or none.
    virtual std::optional<QVariantMap> stateDataForRestoration() const = 0;
    virtual void restoreStateWithData(const QVariantMap &data) = 0;

    // Posts VKTRestorableStateInvalidNotification with \a sender as object.
    static void markRestorableStateInvalid(const void *sender);
};
