#pragma once

#include "Platform/Foundation/Range.h"
#include "Platform/Foundation/Rect.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace Platform {

class KeyedArchiver;
class KeyedUnarchiver;

/*!
    \brief An object that keyed archives can carry: it writes its state as keyed values and is
    rebuilt from them by the decoder registered for its class name.

    Implementers provide classNameForKeyedArchiver() and encodeWithCoder(); the decoding side is a
    factory registered with KeyedUnarchiver::registerClass() under the same name. Archives hold
    Coding objects as QVariant values of CodingPtr.

    \note Encoding and decoding run on the caller's thread; an object is encoded once per archive
    however often it is referenced, and cycles between objects are archived as references.
*/
class Coding
{
public:
    virtual ~Coding();

    // The name written as the object's "$classname" and used to find its decoder. Required.
    virtual QString classNameForKeyedArchiver() const = 0;
    // The names written as "$classes": the class first, then its bases. The default is the class
    // followed by "NSObject".
    virtual QStringList classHierarchyForKeyedArchiver() const;
    // Writes the object's state into \a coder. Required. A failure is reported with
    // KeyedArchiver::failWithError(); the archive then fails as a whole.
    virtual void encodeWithCoder(KeyedArchiver &coder) const = 0;
    // Called by the unarchiver right after the object was decoded, while \a coder still reads the
    // object's own keys. A non-null result takes the object's place in the decoded graph; the
    // default returns null: the object stays.
    virtual std::shared_ptr<Coding> awakeAfterUsingCoder(KeyedUnarchiver &coder);
    // Whether the class may be written by an archiver that requires secure coding. Default: true.
    virtual bool supportsSecureCoding() const;
};

using CodingPtr = std::shared_ptr<Coding>;

// A range boxed in a platform value object ("NS.special" 4): location and length in the units of
// whoever boxed it. Both are non-negative; an archive whose range does not fit is refused.
struct BoxedRange
{
    Range range;
    friend bool operator==(const BoxedRange &, const BoxedRange &) = default;
};

// A rectangle boxed in a platform value object ("NS.special" 3), archived with its origin and
// size exactly as given (not standardized).
struct BoxedRect
{
    Rect rect;
    friend bool operator==(const BoxedRect &, const BoxedRect &) = default;
};

// An unordered collection (the platform's set): archived as "NSSet". Order is not kept.
struct ArchivedSet
{
    QVariantList objects;
    friend bool operator==(const ArchivedSet &, const ArchivedSet &) = default;
};

// The null marker (the platform's singleton null object) is a QVariant of std::nullptr_t:
// QVariant::fromValue(nullptr). An invalid QVariant is nil (no object).
QVariant nullMarker();
bool isNullMarker(const QVariant &value);

} // namespace Platform

Q_DECLARE_METATYPE(Platform::CodingPtr)
Q_DECLARE_METATYPE(Platform::BoxedRange)
Q_DECLARE_METATYPE(Platform::BoxedRect)
Q_DECLARE_METATYPE(Platform::ArchivedSet)
