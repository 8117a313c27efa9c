/*
 * Records one text edit as a kind with the natural ranges before and after it, and carries other
 * ranges across that edit. apply() itself settles non-empty ranges that lie wholly before or after
 * the edit and hands insertion points and overlapping ranges to specificApply(), which changes
 * nothing in the root class. The rules for insertion, deletion and replacement are separate
 * methods that the root class does not call itself. One table joins class names, kind numbers and
 * makers, and it serves the factory, the decoder and the registration alike.
 */
#include "Positions/VKTTextTransformation.h"

#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Positions/PositionsLogging.h"
#include "Positions/VKTCopyTextTransformation.h"
#include "Positions/VKTCutTextTransformation.h"
#include "Positions/VKTDeleteTextTransformation.h"
#include "Positions/VKTInsertTextTransformation.h"
#include "Positions/VKTPasteTextTransformation.h"
#include "Positions/VKTReplaceTextTransformation.h"

#include <mutex>

namespace {

// Written by encodeWithCoder() and read by decodeTextTransformation(); both must use the same
// names, or stored ranges are lost.
const QString textTransformTypeKey = QStringLiteral("TextTransformType");
const QString textTransformLocBeforeKey = QStringLiteral("TextTransformLocBefore");
const QString textTransformLenBeforeKey = QStringLiteral("TextTransformLenBefore");
const QString textTransformLocAfterKey = QStringLiteral("TextTransformLocAfter");
const QString textTransformLenAfterKey = QStringLiteral("TextTransformLenAfter");

const QString textTransformationClassName = QStringLiteral("VKTTextTransformation");

// The classes of the kinds, each with the kind it carries.
struct TextTransformationClass
{
    const char *name;
    qint64 kind;
    // A plain function pointer, so that the table can be constexpr and a row can still build its
    // own class.
    VKTTextTransformationPtr (*make)(qint64 type, VKTNaturalRange before, VKTNaturalRange after);
};

// The type is handed on instead of being derived from the class, so a decoded object is given the
// number that was stored.
template<typename Kind>
VKTTextTransformationPtr makeTextTransformation(qint64 type, VKTNaturalRange before,
                                                VKTNaturalRange after)
{
    return std::make_shared<Kind>(type, before, after);
}

// A new kind needs a row here: without one the factory makes a root-class object for it, and its
// class name is not registered for decoding.
constexpr TextTransformationClass textTransformationClasses[] = {
    { "VKTInsertTextTransformation", VKTTextTransformationTypeInsert,
      makeTextTransformation<VKTInsertTextTransformation> },
    { "VKTDeleteTextTransformation", VKTTextTransformationTypeDelete,
      makeTextTransformation<VKTDeleteTextTransformation> },
    { "VKTReplaceTextTransformation", VKTTextTransformationTypeReplace,
      makeTextTransformation<VKTReplaceTextTransformation> },
    { "VKTCutTextTransformation", VKTTextTransformationTypeCut,
      makeTextTransformation<VKTCutTextTransformation> },
    { "VKTCopyTextTransformation", VKTTextTransformationTypeCopy,
      makeTextTransformation<VKTCopyTextTransformation> },
    { "VKTPasteTextTransformation", VKTTextTransformationTypePaste,
      makeTextTransformation<VKTPasteTextTransformation> },
};

Platform::CodingPtr decodeTextTransformation(Platform::KeyedUnarchiver &coder,
                                             const QString &className)
{
    const qint64 type = coder.decodeInt64ForKey(textTransformTypeKey);
    // The casts undo those of the encoder, so positions of 2^63 or more survive being stored as
    // signed numbers.
    const VKTNaturalRange before
        = VKTNaturalRangeMake(quint64(coder.decodeInt64ForKey(textTransformLocBeforeKey)),
                              quint64(coder.decodeInt64ForKey(textTransformLenBeforeKey)));
    const VKTNaturalRange after
        = VKTNaturalRangeMake(quint64(coder.decodeInt64ForKey(textTransformLocAfterKey)),
                              quint64(coder.decodeInt64ForKey(textTransformLenAfterKey)));
    // The archived class name decides before the number does: an object stored as
    // VKTCutTextTransformation becomes that class whatever its type says. The number picks the
    // class only for the root name.
    for (const TextTransformationClass &kindClass : textTransformationClasses)
        if (className == QLatin1String(kindClass.name))
            return kindClass.make(type, before, after);
    // A root-class transformation carries no rules of its own; its kind number says which edit
    // it records.
    return VKTTextTransformation::transformationWithType(type, before, after);
}

} // namespace

QString NSStringFromVKTTextTransformationType(qint64 type)
{
    switch (type) {
    case VKTTextTransformationTypeUndefined:
        return QStringLiteral("Undefined");
    case VKTTextTransformationTypeInsert:
        return QStringLiteral("Insert");
    case VKTTextTransformationTypeDelete:
        return QStringLiteral("Delete");
    case VKTTextTransformationTypeReplace:
        return QStringLiteral("Replace");
    case VKTTextTransformationTypeCut:
        return QStringLiteral("Cut");
    case VKTTextTransformationTypeCopy:
        return QStringLiteral("Copy");
    case VKTTextTransformationTypePaste:
        return QStringLiteral("Paste");
    // A null string marks an unknown number, as distinct from the known kind "Undefined";
    // stringRepresentation() prints it as "(null)".
    default:
        return {};
    }
}

// Exists only to fail, since an edit needs its kind and both ranges; transformationWithType() is
// the way to make one.
VKTTextTransformation::VKTTextTransformation()
{
    const QString message = QStringLiteral("External clients are not allowed to call %1 directly!")
                                .arg(QString::fromUtf8(Q_FUNC_INFO));
    TAVREL_LOG(lcPositions, Info).noquote() << message;
    Platform::raiseInternalInconsistency(__FILE__, __LINE__, Q_FUNC_INFO, message);
}

VKTTextTransformation::VKTTextTransformation(qint64 type, VKTNaturalRange naturalRangeBefore,
                                             VKTNaturalRange naturalRangeAfter)
    : m_type(type)
    , m_naturalRangeBefore(naturalRangeBefore)
    , m_naturalRangeAfter(naturalRangeAfter)
{
    // Making any transformation registers all the classes. Code that decodes before one has been
    // made needs the registration to have run already.
    registerForKeyedArchiving();
}

VKTTextTransformation::~VKTTextTransformation() = default;

// Replacing 5 characters by 2 gives 2 - 5, which wraps to 2^64 - 3 and reads as -3 once signed.
qint64 VKTTextTransformation::delta() const
{
    // Taken modulo 2^64, so that lengths from stored data that no text has cannot overflow.
    return qint64(m_naturalRangeAfter.length - m_naturalRangeBefore.length);
}

bool VKTTextTransformation::completelyEnclosesInputRange(VKTNaturalRange range) const
{
    const VKTNaturalRange b = m_naturalRangeBefore;
    // A pure insertion has no old text and so encloses nothing.
    if (b.length == 0 || b.location > range.location)
        return false;
    // For an old range of location 2 and length 4, the range at 3 with length 3 is enclosed, as
    // both end at 6. An insertion point counts from 2 to 5; at 6 it already lies behind the old
    // text.
    if (range.length != 0)
        return VKTMaxNaturalRange(range) <= VKTMaxNaturalRange(b);
    return range.location < VKTMaxNaturalRange(b);
}

bool VKTTextTransformation::isCompletelyEnclosedByInputRange(VKTNaturalRange range) const
{
    const VKTNaturalRange b = m_naturalRangeBefore;
    // An empty old range also counts as enclosed, at either end of the input range too.
    return range.length != 0 && range.location <= b.location
        && VKTMaxNaturalRange(b) <= VKTMaxNaturalRange(range);
}

VKTNaturalRange VKTTextTransformation::apply(VKTNaturalRange range) const
{
    // A range that is not found has no position to move, and adding the change would turn the
    // marker into a number.
    if (range.location == quint64(Platform::NotFound))
        return range;
    // Insertion points skip the two tests below, because what happens to one that touches the edit
    // is up to the kind.
    if (range.length == 0)
        return specificApply(range);
    // A range that ends where the edit starts is left alone, so text inserted right behind it does
    // not extend it.
    if (VKTMaxNaturalRange(range) <= m_naturalRangeBefore.location)
        return range;
    // Replacing 2 characters at 5 by 6 moves a range from 7 to 11. A negative change works too,
    // because the unsigned sum wraps: 7 with -3 gives 4. A range that starts exactly at an
    // insertion is moved, not extended.
    if (VKTMaxNaturalRange(m_naturalRangeBefore) <= range.location)
        return VKTNaturalRangeMake(range.location + quint64(delta()), range.length);
    return specificApply(range);
}

VKTNaturalRange VKTTextTransformation::specificApply(VKTNaturalRange range) const
{
    return range;
}

VKTNaturalRange VKTTextTransformation::insertionApply(VKTNaturalRange range) const
{
    const quint64 at = m_naturalRangeBefore.location;
    const quint64 inserted = m_naturalRangeAfter.length;
    // Through apply(), a non-empty range gets here for a pure insertion only if the insertion lies
    // strictly inside, so it grows: 3 characters at 5 turn location 4, length 4 into length 7.
    if (range.length != 0)
        return VKTNaturalRangeMake(range.location, range.length + inserted);
    // An insertion point at the very place stays in front of the new text; with 3 characters
    // inserted at 5, 5 stays and 6 becomes 9.
    if (at >= range.location)
        return range;
    return VKTNaturalRangeMake(range.location + inserted, 0);
}

// The cases are tested in order, from full enclosure to partial overlap. Take a deletion of 3
// characters at 4: a range at 5 with length 1 vanishes, and one at 2 with length 8 shrinks to
// length 5.
VKTNaturalRange VKTTextTransformation::deletionApply(VKTNaturalRange range) const
{
    const VKTNaturalRange b = m_naturalRangeBefore;
    if (completelyEnclosesInputRange(range))
        return VKTNaturalRangeMakeNone();
    if (isCompletelyEnclosedByInputRange(range))
        return VKTNaturalRangeMake(range.location, range.length - b.length);
    // The front of the range is gone: with the same deletion, location 5 and length 6 become
    // location 4 and length 4, the part from 7 to 11.
    if (range.length != 0 && b.location < range.location)
        return VKTNaturalRangeMake(b.location, VKTMaxNaturalRange(range) - VKTMaxNaturalRange(b));
    // The tail is gone: location 2 and length 4 keep the 2 characters before the deletion.
    if (range.length != 0 && b.location < VKTMaxNaturalRange(range))
        return VKTNaturalRangeMake(range.location, b.location - range.location);
    // An insertion point at or behind the end of the deletion moves back, from 9 to 6 here; one
    // inside was answered by the first test.
    if (range.length == 0 && b.location < range.location && VKTMaxNaturalRange(b) <= range.location)
        return VKTNaturalRangeMake(range.location - b.length, 0);
    return range;
}

// Take 3 characters at 4 replaced by 5. Only a range with old text on both sides takes in the new
// text: location 2 and length 9 grow to length 11.
VKTNaturalRange VKTTextTransformation::replacementApply(VKTNaturalRange range) const
{
    const VKTNaturalRange b = m_naturalRangeBefore;
    const VKTNaturalRange a = m_naturalRangeAfter;
    if (completelyEnclosesInputRange(range))
        return VKTNaturalRangeMakeNone();
    if (isCompletelyEnclosedByInputRange(range)) {
        // A range that shares its start with the edit keeps only what follows the new text:
        // location 4 and length 8 become location 9 and length 5. A range equal to the old one
        // never gets here, since the first test gives it none.
        if (b.location == range.location)
            return VKTNaturalRangeMake(range.location + a.length, range.length - b.length);
        // A shared end keeps only what precedes: location 2 and length 5 become length 2.
        if (VKTMaxNaturalRange(b) == VKTMaxNaturalRange(range))
            return VKTNaturalRangeMake(range.location, range.length - b.length);
        return VKTNaturalRangeMake(range.location, range.length + quint64(delta()));
    }
    // The remainder starts behind the new text: location 5 and length 6 become location 9 and
    // length 4.
    if (range.length != 0 && b.location < range.location)
        return VKTNaturalRangeMake(VKTMaxNaturalRange(a),
                                   VKTMaxNaturalRange(range) - VKTMaxNaturalRange(b));
    if (range.length != 0 && b.location < VKTMaxNaturalRange(range))
        return VKTNaturalRangeMake(range.location, b.location - range.location);
    if (range.length == 0 && b.location < range.location && VKTMaxNaturalRange(b) <= range.location)
        return VKTNaturalRangeMake(range.location + quint64(delta()), 0);
    return range;
}

// The order of the list matters: the edit comes first, then an insertion of the given count where
// the edit began, a position counted in the text after the edit. An edit that removes nothing
// yields an empty list.
QList<VKTTextTransformationPtr>
VKTTextTransformation::undeletableTransformations(quint64 count) const
{
    if (m_naturalRangeBefore.length == 0)
        return {};
    return { copy(),
             std::make_shared<VKTInsertTextTransformation>(m_naturalRangeBefore.location, count) };
}

QString VKTTextTransformation::stringRepresentation() const
{
    QString name = NSStringFromVKTTextTransformationType(m_type);
    if (name.isNull())
        name = QStringLiteral("(null)");
    return QStringLiteral("%1 %2 --> %3")
        .arg(name, VKTStringFromNaturalRange(m_naturalRangeBefore),
             VKTStringFromNaturalRange(m_naturalRangeAfter));
}

QString VKTTextTransformation::description() const
{
    return QStringLiteral("<%1: 0x%2> %3")
        .arg(className(), QString::number(quintptr(this), 16), stringRepresentation());
}

QString VKTTextTransformation::className() const
{
    return textTransformationClassName;
}

VKTTextTransformationPtr VKTTextTransformation::copy() const
{
    return makeCopy();
}

// Gives a root-class object, whose specificApply() changes nothing, so a kind with rules of its
// own needs its own version.
VKTTextTransformationPtr VKTTextTransformation::makeCopy() const
{
    return std::make_shared<VKTTextTransformation>(m_type, m_naturalRangeBefore,
                                                   m_naturalRangeAfter);
}

VKTTextTransformationPtr
VKTTextTransformation::transformationWithType(qint64 type, VKTNaturalRange naturalRangeBefore,
                                              VKTNaturalRange naturalRangeAfter)
{
    for (const TextTransformationClass &kindClass : textTransformationClasses)
        if (kindClass.kind == type)
            return kindClass.make(type, naturalRangeBefore, naturalRangeAfter);
    // A number without a row, such as that of "Undefined", is kept in a root-class object instead
    // of being refused.
    return std::make_shared<VKTTextTransformation>(type, naturalRangeBefore, naturalRangeAfter);
}

void VKTTextTransformation::registerForKeyedArchiving()
{
    // The constructor calls this for each new object, possibly from several threads, so the
    // registration is held to one run.
    static std::once_flag once;
    std::call_once(once, [] {
        const auto registerName = [](const QString &className) {
            Platform::KeyedUnarchiver::registerClass(
                className, { textTransformationClassName, QStringLiteral("NSObject") },
                [className](Platform::KeyedUnarchiver &coder) {
                    // The name is captured by value because this decoder outlives the call that
                    // registers it, and it tells which class the archive named.
                    return decodeTextTransformation(coder, className);
                });
        };
        registerName(textTransformationClassName);
        for (const TextTransformationClass &kindClass : textTransformationClasses)
            registerName(QString::fromLatin1(kindClass.name));
    });
}

QString VKTTextTransformation::allowedClassName()
{
    return textTransformationClassName;
}

QString VKTTextTransformation::classNameForKeyedArchiver() const
{
    return className();
}

QStringList VKTTextTransformation::classHierarchyForKeyedArchiver() const
{
    // The root class would otherwise be listed twice, as itself and as its own parent.
    if (className() == textTransformationClassName)
        return { textTransformationClassName, QStringLiteral("NSObject") };
    return { className(), textTransformationClassName, QStringLiteral("NSObject") };
}

void VKTTextTransformation::encodeWithCoder(Platform::KeyedArchiver &coder) const
{
    coder.encodeInt64(m_type, textTransformTypeKey);
    coder.encodeInt64(qint64(m_naturalRangeBefore.location), textTransformLocBeforeKey);
    coder.encodeInt64(qint64(m_naturalRangeBefore.length), textTransformLenBeforeKey);
    coder.encodeInt64(qint64(m_naturalRangeAfter.location), textTransformLocAfterKey);
    coder.encodeInt64(qint64(m_naturalRangeAfter.length), textTransformLenAfterKey);
}
