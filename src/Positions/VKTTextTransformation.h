#pragma once

#include "Platform/Archiving/Coding.h"
#include "Positions/VKTNaturalRange.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

// The kind of a text transformation, as stored in archives and in "TRAN" data.
enum VKTTextTransformationType : qint64 {
    VKTTextTransformationTypeUndefined = -1,
    VKTTextTransformationTypeInsert = 0,
    VKTTextTransformationTypeDelete = 1,
    VKTTextTransformationTypeReplace = 2,
    VKTTextTransformationTypeCut = 3,
    VKTTextTransformationTypeCopy = 4,
    VKTTextTransformationTypePaste = 5,
};

// "Undefined", "Insert", "Delete", "Replace", "Cut", "Copy" or "Paste"; a null string for any
// other number.
QString NSStringFromVKTTextTransformationType(qint64 type);

class VKTTextTransformation;
using VKTTextTransformationPtr = std::shared_ptr<VKTTextTransformation>;

/*!
    \brief One edit of a text: where it happened and how long the affected stretch was before
    and after it, in natural positions. Carries other natural ranges of the same text across the
    edit with apply().

    The root class of six kinds (insertion, deletion, replacement, cut, copy, paste); each kind's
    rules for ranges the edit touches are its specificApply(). Immutable once made, so it may be
    shared and read from any thread.

    Keyed archives carry the five integers "TextTransformType", "TextTransformLocBefore",
    "TextTransformLenBefore", "TextTransformLocAfter" and "TextTransformLenAfter"; a missing key
    reads as 0. Each kind is archived under its own class name, and decodes as that class. The
    classes register their decoders with registerForKeyedArchiving() (every constructor does it);
    a secure decoding admits every kind by the name "VKTTextTransformation".

    Cut and paste transformations are made by compacting logs and are read from stored data; they
    carry ranges by the rules of what they did to the text: a cut as a deletion, a paste as an
    insertion (empty before-range) or a replacement. A copy changes no text and moves no range.
*/
class VKTTextTransformation : public Platform::Coding
{
public:
    // Not for use: logs "External clients are not allowed to call %s directly!" at info level
    // and fails as a programming error (Platform::InternalInconsistency). A transformation is made
    // with the designated constructor or a kind's own.
    VKTTextTransformation();
    // The designated constructor: stores the three fields unchanged.
    VKTTextTransformation(qint64 type, VKTNaturalRange naturalRangeBefore,
                          VKTNaturalRange naturalRangeAfter);
    ~VKTTextTransformation() override;

    qint64 type() const { return m_type; }
    VKTNaturalRange naturalRangeBefore() const { return m_naturalRangeBefore; }
    VKTNaturalRange naturalRangeAfter() const { return m_naturalRangeAfter; }
    // The length after minus the length before (negative for deletions and cuts).
    qint64 delta() const;

    // The before-range is not empty and holds \a range: an empty \a range at its start is held,
    // one at its end is not.
    bool completelyEnclosesInputRange(VKTNaturalRange range) const;
    // \a range is not empty and holds the before-range (an empty before-range at either edge
    // counts).
    bool isCompletelyEnclosedByInputRange(VKTNaturalRange range) const;

    // \a range carried across this edit: unchanged when its location is none or it lies before
    // the edit, moved by delta() when it lies behind it, and otherwise by specificApply(). A range
    // the edit swallows answers the none range.
    VKTNaturalRange apply(VKTNaturalRange range) const;

    // "Insert {5, 0} --> {5, 3}": the kind's name, the before- and the after-range.
    QString stringRepresentation() const;
    // "<class: 0xaddress> " followed by stringRepresentation().
    QString description() const;

    // The name of the concrete class.
    virtual QString className() const;
    // A new transformation of the same class with the same fields.
    [[nodiscard]] VKTTextTransformationPtr copy() const;

    // A new transformation of the class that carries \a type (the root class for a number that
    // is no kind) with the given fields, as stored data is read back.
    [[nodiscard]] static VKTTextTransformationPtr
    transformationWithType(qint64 type, VKTNaturalRange naturalRangeBefore,
                           VKTNaturalRange naturalRangeAfter);

    // Registers the decoders of the root and of every kind (once; any thread).
    static void registerForKeyedArchiving();
    // The name under which secure decodings admit every kind.
    static QString allowedClassName();

    // Coding
    QString classNameForKeyedArchiver() const override;
    QStringList classHierarchyForKeyedArchiver() const override;
    void encodeWithCoder(Platform::KeyedArchiver &coder) const override;

protected:
    // The rule of the kind for ranges the edit touches; called only by apply(). The root's
    // answers \a range unchanged.
    virtual VKTNaturalRange specificApply(VKTNaturalRange range) const;
    virtual VKTTextTransformationPtr makeCopy() const;

    // The rules of the three edits of text, shared by the kinds that carry ranges alike.
    VKTNaturalRange insertionApply(VKTNaturalRange range) const;
    VKTNaturalRange deletionApply(VKTNaturalRange range) const;
    VKTNaturalRange replacementApply(VKTNaturalRange range) const;
    // A copy of this transformation followed by an insertion of \a count at the before-range's
    // location; nothing when the before-range is empty.
    QList<VKTTextTransformationPtr> undeletableTransformations(quint64 count) const;

private:
    qint64 m_type = VKTTextTransformationTypeUndefined;
    VKTNaturalRange m_naturalRangeBefore;
    VKTNaturalRange m_naturalRangeAfter;
};
