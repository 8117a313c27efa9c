#pragma once

#include "Platform/Foundation/Error.h"

#include <QString>

#include <memory>

/*!
    \brief The outcome of one action: one of five types and, for three of them, the error that
    explains it.

    Immutable once built and shared by reference between the thread that ran the action and the
    main thread (VKTActionResultPtr). Failure, Mixed and Cancelled require an error; building one
    without fails the hard precondition "Invalid parameter not satisfying: error". Success and
    Unchanged carry none. Any thread.
*/
class VKTActionResult
{
public:
    enum Type : qint8 {
        Failure = 0,
        Success = 1,
        Unchanged = 2,
        Mixed = 3,
        Cancelled = 4,
    };

    VKTActionResult(Type type, const Platform::Error &error = {});

    static std::shared_ptr<const VKTActionResult> failureWithError(const Platform::Error &error);
    static std::shared_ptr<const VKTActionResult> success();
    static std::shared_ptr<const VKTActionResult> unchanged();
    static std::shared_ptr<const VKTActionResult> mixedWithError(const Platform::Error &error);
    // Carries the platform's user-cancelled error (Cocoa error domain, code 3072).
    static std::shared_ptr<const VKTActionResult> cancelled();

    Type type() const { return m_type; }
    Platform::Error error() const { return m_error; }

    bool isFailure() const { return m_type == Failure; }
    bool isSuccess() const { return m_type == Success; }
    bool isUnchanged() const { return m_type == Unchanged; }
    bool isMixed() const { return m_type == Mixed; }
    bool isCancelled() const { return m_type == Cancelled; }
    // Success, Unchanged or Mixed.
    bool hasCompleted() const
    {
        return m_type == Success || m_type == Unchanged || m_type == Mixed;
    }
    bool hasNotCompleted() const { return !hasCompleted(); }
    // Success or Mixed.
    bool isValid() const { return m_type == Success || m_type == Mixed; }
    bool isValidOrUnchanged() const { return hasCompleted(); }

    // A new result from this one and \a other; neither changes. The type depends only on the pair
    // of types; in a combined error this result's error comes first.
    std::shared_ptr<const VKTActionResult>
    resultByCombiningWithResult(const VKTActionResult &other, bool allowsMixed = false) const;

    // "Failure{ <error> }", "Success", "Unchanged", "Mixed{ <error> }", "Cancelled".
    QString description() const;

private:
    Type m_type;
    Platform::Error m_error;
};

using VKTActionResultPtr = std::shared_ptr<const VKTActionResult>;
