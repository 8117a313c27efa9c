// Text transformations: one table carries ranges across every kind, with ranges before, at the
// start of, inside, across the edges of, at the end of and behind the edit, empty ranges at each
// of those places and the none location; cut, paste and the root class (as kinds read back from
// stored data) are in it beside the three edits of the text view. The other tests cover the
// fields and text forms, the forbidden plain constructor, the undeletable-character split, the
// keyed archive (each kind decodes as its class; missing keys read as 0) and copies.

#include "TestSupport/TavrelTest.h"

#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Positions/VKTCopyTextTransformation.h"
#include "Positions/VKTCutTextTransformation.h"
#include "Positions/VKTDeleteTextTransformation.h"
#include "Positions/VKTInsertTextTransformation.h"
#include "Positions/VKTPasteTextTransformation.h"
#include "Positions/VKTReplaceTextTransformation.h"
#include "PositionsPrinters.h"

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Ranges hold unsigned 64-bit locations, so the platform's not-found constant is cast once here
// and compared as a plain location from then on.
constexpr quint64 transformationNotFound = quint64(Platform::NotFound);
// The result expected when an edit swallows a range whole: the none location with length 0. A
// range that already had the none location on input is a different case and keeps its own length,
// so { none, 7 } comes back as { none, 7 } and not as this value.
constexpr VKTNaturalRange transformationNone = { transformationNotFound, 0 };

using TransformationMaker = std::function<VKTTextTransformationPtr()>;

// The makers return functions instead of objects, so a static table can hold them and a test
// builds its own transformation when it runs. This one stands for { 5, 0 } becoming { 5, 3 }, so
// text behind location 5 moves by 3.
TransformationMaker insertAt5Of3()
{
    return [] { return std::make_shared<VKTInsertTextTransformation>(5, 3); };
}
// Removes locations 5 and 6, so { 5, 2 } becomes { 5, 0 } and what starts at 7 or later moves back
// by 2.
TransformationMaker delete5_2()
{
    return [] { return std::make_shared<VKTDeleteTextTransformation>(VKTNaturalRange { 5, 2 }); };
}
// The replacement length is left open because 0 is a case of its own. With 3 the text grows by 1,
// and with 0 it shrinks by 2, exactly as in the deletion above.
TransformationMaker replace5_2By(quint64 length)
{
    // The length is captured by value: the function runs long after this call has returned, and a
    // reference to the parameter would dangle by then.
    return [length] {
        return std::make_shared<VKTReplaceTextTransformation>(VKTNaturalRange { 5, 2 }, length);
    };
}
TransformationMaker cut1_2()
{
    return [] { return std::make_shared<VKTCutTextTransformation>(VKTNaturalRange { 1, 2 }); };
}
// A copy changes no text, so its range before equals its range after and its delta is 0.
TransformationMaker copy1_2()
{
    return [] { return std::make_shared<VKTCopyTextTransformation>(VKTNaturalRange { 1, 2 }); };
}
// Uses the paste constructor that takes a location. The range before is then empty, { 5, 0 },
// which makes the paste carry ranges as the insertion of the same numbers does.
TransformationMaker pasteAt5Of3()
{
    return [] { return std::make_shared<VKTPasteTextTransformation>(5, 3); };
}
// Uses the paste constructor that takes a range: { 5, 2 } becomes { 5, 3 }, the same numbers as
// the replacement by 3, so both can be expected to give the same results.
TransformationMaker paste5_2By3()
{
    return [] { return std::make_shared<VKTPasteTextTransformation>(VKTNaturalRange { 5, 2 }, 3); };
}
// A kind number that no class carries, as stored data may hold: only ranges behind the edit move.
TransformationMaker unknownKind5_2By3()
{
    // The factory is needed here because it takes the kind as a plain number. For 65535 it yields
    // an object of the root class that keeps the number and both ranges.
    return [] { return VKTTextTransformation::transformationWithType(65535, { 5, 2 }, { 5, 3 }); };
}

// One row of the range table: the edit to build, a range in the text before the edit, and where
// that range must lie afterwards.
struct ApplyCase
{
    const char *name;
    TransformationMaker make;
    VKTNaturalRange range;
    VKTNaturalRange expected;
};

class TextTransformationApply : public ::testing::TestWithParam<ApplyCase>
{
};

TEST_P(TextTransformationApply, CarriesTheRange)
{
    EXPECT_EQ(GetParam().make()->apply(GetParam().range), GetParam().expected);
}

// Worked through for the replacement of { 5, 2 } by 3: { 5, 4 } covers 5 to 8, loses 5 and 6, and
// its remaining two characters start behind the new text at 8, giving { 8, 2 }. { 4, 4 } surrounds
// the edit and absorbs the delta of 1, giving { 4, 5 }. { 3, 4 } ends with the edit and keeps only
// 3 and 4, giving { 3, 2 }. New text thus joins a range only when the range reaches past the edit
// on both sides.
const ApplyCase textTransformationApplyCases[] = {
    { "Insert_AtStart", insertAt5Of3(), { 5, 4 }, { 8, 4 } },
    { "Insert_EndingAtIt", insertAt5Of3(), { 1, 4 }, { 1, 4 } },
    { "Insert_Inside", insertAt5Of3(), { 3, 4 }, { 3, 7 } },
    { "Insert_EmptyAtIt", insertAt5Of3(), { 5, 0 }, { 5, 0 } },
    { "Insert_EmptyBehind", insertAt5Of3(), { 6, 0 }, { 9, 0 } },
    { "Insert_EmptyBefore", insertAt5Of3(), { 4, 0 }, { 4, 0 } },
    { "Insert_None", insertAt5Of3(), { transformationNotFound, 7 }, { transformationNotFound, 7 } },

    { "Delete_StartingWithIt", delete5_2(), { 5, 4 }, { 5, 2 } },
    { "Delete_Same", delete5_2(), { 5, 2 }, transformationNone },
    { "Delete_Inside", delete5_2(), { 6, 1 }, transformationNone },
    { "Delete_OverItsStart", delete5_2(), { 4, 2 }, { 4, 1 } },
    { "Delete_OverItsEnd", delete5_2(), { 6, 4 }, { 5, 3 } },
    { "Delete_EndingInside", delete5_2(), { 3, 3 }, { 3, 2 } },
    { "Delete_Around", delete5_2(), { 2, 8 }, { 2, 6 } },
    { "Delete_EmptyAtStart", delete5_2(), { 5, 0 }, transformationNone },
    { "Delete_EmptyInside", delete5_2(), { 6, 0 }, transformationNone },
    { "Delete_EmptyAtEnd", delete5_2(), { 7, 0 }, { 5, 0 } },
    { "Delete_EmptyBefore", delete5_2(), { 4, 0 }, { 4, 0 } },
    { "Delete_Behind", delete5_2(), { 9, 3 }, { 7, 3 } },
    { "Delete_Before", delete5_2(), { 1, 4 }, { 1, 4 } },
    { "Delete_None", delete5_2(), { transformationNotFound, 7 }, { transformationNotFound, 7 } },

    { "Replace_StartingWithIt", replace5_2By(3), { 5, 4 }, { 8, 2 } },
    { "Replace_EndingWithIt", replace5_2By(3), { 3, 4 }, { 3, 2 } },
    { "Replace_Around", replace5_2By(3), { 4, 4 }, { 4, 5 } },
    { "Replace_OverItsEnd", replace5_2By(3), { 6, 3 }, { 8, 2 } },
    { "Replace_EndingInside", replace5_2By(3), { 3, 3 }, { 3, 2 } },
    { "Replace_Same", replace5_2By(3), { 5, 2 }, transformationNone },
    { "Replace_EmptyAtEnd", replace5_2By(3), { 7, 0 }, { 8, 0 } },
    { "Replace_EmptyInside", replace5_2By(3), { 6, 0 }, transformationNone },
    { "Replace_Behind", replace5_2By(3), { 9, 3 }, { 10, 3 } },
    { "Replace_Before", replace5_2By(3), { 1, 4 }, { 1, 4 } },
    { "Replace_None",
      replace5_2By(3),
      { transformationNotFound, 7 },
      { transformationNotFound, 7 } },
    // With nothing put in, a replacement carries ranges as a deletion does.
    { "ReplaceByNothing_OverItsEnd", replace5_2By(0), { 6, 4 }, { 5, 3 } },
    { "ReplaceByNothing_EmptyAtEnd", replace5_2By(0), { 7, 0 }, { 5, 0 } },
    { "ReplaceByNothing_Around", replace5_2By(0), { 2, 8 }, { 2, 6 } },

    // A cut removes its text: ranges follow it as they follow a deletion.
    { "Cut_Behind", cut1_2(), { 5, 4 }, { 3, 4 } },
    { "Cut_OverItsEnd", cut1_2(), { 2, 4 }, { 1, 3 } },
    { "Cut_Around", cut1_2(), { 0, 5 }, { 0, 3 } },
    { "Cut_Same", cut1_2(), { 1, 2 }, transformationNone },
    { "Cut_EmptyBehind", cut1_2(), { 9, 0 }, { 7, 0 } },
    { "Cut_EmptyInside", cut1_2(), { 2, 0 }, transformationNone },
    { "Cut_None", cut1_2(), { transformationNotFound, 7 }, { transformationNotFound, 7 } },

    { "Copy_Around", copy1_2(), { 0, 5 }, { 0, 5 } },
    { "Copy_Behind", copy1_2(), { 5, 4 }, { 5, 4 } },
    { "Copy_EmptyInside", copy1_2(), { 2, 0 }, { 2, 0 } },
    { "Copy_None", copy1_2(), { transformationNotFound, 7 }, { transformationNotFound, 7 } },

    // A paste at a location inserts; a paste over a stretch replaces it.
    { "PasteInsert_AtStart", pasteAt5Of3(), { 5, 4 }, { 8, 4 } },
    { "PasteInsert_Inside", pasteAt5Of3(), { 3, 4 }, { 3, 7 } },
    { "PasteInsert_EmptyAtIt", pasteAt5Of3(), { 5, 0 }, { 5, 0 } },
    { "PasteInsert_EmptyBehind", pasteAt5Of3(), { 6, 0 }, { 9, 0 } },
    { "PasteReplace_StartingWithIt", paste5_2By3(), { 5, 4 }, { 8, 2 } },
    { "PasteReplace_Around", paste5_2By3(), { 4, 4 }, { 4, 5 } },
    { "PasteReplace_OverItsEnd", paste5_2By3(), { 6, 3 }, { 8, 2 } },
    { "PasteReplace_Same", paste5_2By3(), { 5, 2 }, transformationNone },
    { "PasteReplace_EmptyAtEnd", paste5_2By3(), { 7, 0 }, { 8, 0 } },
    { "PasteReplace_None",
      paste5_2By3(),
      { transformationNotFound, 7 },
      { transformationNotFound, 7 } },

    { "UnknownKind_Behind", unknownKind5_2By3(), { 9, 3 }, { 10, 3 } },
    { "UnknownKind_Around", unknownKind5_2By3(), { 4, 4 }, { 4, 4 } },
    { "UnknownKind_EmptyBehind", unknownKind5_2By3(), { 9, 0 }, { 9, 0 } },
};

// The row name becomes part of the test name. GoogleTest accepts only letters, digits and
// underscores there and wants the names in a suite to be unique, so a new row needs a fresh name
// of that form.
INSTANTIATE_TEST_SUITE_P(Cases, TextTransformationApply,
                         ::testing::ValuesIn(textTransformationApplyCases),
                         [](const auto &info) { return std::string(info.param.name); });

// One row describes everything a freshly built transformation reports about itself. The same rows
// also drive the copy and archive tests, so a kind added to the table is checked in all three.
struct KindCase
{
    const char *name;
    TransformationMaker make;
    // Signed, because the undefined kind is -1.
    qint64 type;
    const char *className;
    VKTNaturalRange before;
    VKTNaturalRange after;
    // Length after minus length before, hence signed: the deletion of { 5, 2 } gives 0 - 2 = -2,
    // the replacement by 3 gives 3 - 2 = 1.
    qint64 delta;
    const char *text;
};

class TextTransformationKinds : public ::testing::TestWithParam<KindCase>
{
};

TEST_P(TextTransformationKinds, ConstructorsSetTheFields)
{
    const VKTTextTransformationPtr t = GetParam().make();
    EXPECT_EQ(t->type(), GetParam().type);
    EXPECT_EQ(t->className(), QString::fromLatin1(GetParam().className));
    EXPECT_EQ(t->naturalRangeBefore(), GetParam().before);
    EXPECT_EQ(t->naturalRangeAfter(), GetParam().after);
    EXPECT_EQ(t->delta(), GetParam().delta);
    EXPECT_EQ(t->stringRepresentation(), QString::fromLatin1(GetParam().text));
    // The description holds an address that differs from run to run, so only the part up to "0x"
    // and the text behind the closing bracket can be compared.
    const QString prefix = u"<%1: 0x"_s.arg(t->className());
    EXPECT_TRUE(t->description().startsWith(prefix)) << t->description().toStdString();
    EXPECT_TRUE(t->description().endsWith(u"> "_s + t->stringRepresentation()))
        << t->description().toStdString();
}

TEST_P(TextTransformationKinds, CopiesKeepClassAndFields)
{
    const VKTTextTransformationPtr t = GetParam().make();
    const VKTTextTransformationPtr copy = t->copy();
    // Stops the test on null: the lines below dereference the copy, and typeid on a dereferenced
    // null pointer would throw.
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy.get(), t.get());
    // Both pointers have the root type, but typeid of a dereferenced polymorphic object gives its
    // dynamic class. A copy cut down to the root class would keep number and ranges and be noticed
    // only here.
    EXPECT_EQ(typeid(*copy), typeid(*t));
    EXPECT_EQ(copy->type(), t->type());
    EXPECT_EQ(copy->naturalRangeBefore(), t->naturalRangeBefore());
    EXPECT_EQ(copy->naturalRangeAfter(), t->naturalRangeAfter());
}

TEST_P(TextTransformationKinds, KeyedArchiveDecodesTheSameClass)
{
    const VKTTextTransformationPtr t = GetParam().make();
    Platform::Error error;
    const QByteArray data = Platform::KeyedArchiver::archivedDataWithRootObject(
        QVariant::fromValue(Platform::CodingPtr(t)), true, &error);
    ASSERT_FALSE(data.isEmpty()) << error.debugDescription().toStdString();
    // The name of the root class is the only one allowed, yet rows of each subclass must decode,
    // so that single entry has to admit the whole family.
    const QVariant root = Platform::KeyedUnarchiver::unarchivedObject(
        data, true, { VKTTextTransformation::allowedClassName() }, &error);
    const auto decoded
        = std::dynamic_pointer_cast<VKTTextTransformation>(root.value<Platform::CodingPtr>());
    // The cast gives null both when nothing was decoded and when the decoded object is no
    // transformation, so this one check covers both and prints the error.
    ASSERT_NE(decoded, nullptr) << error.debugDescription().toStdString();
    // The number alone would not prove the class: a root-class object can hold the number of a
    // kind, too.
    EXPECT_EQ(typeid(*decoded), typeid(*t));
    EXPECT_EQ(decoded->type(), t->type());
    EXPECT_EQ(decoded->naturalRangeBefore(), t->naturalRangeBefore());
    EXPECT_EQ(decoded->naturalRangeAfter(), t->naturalRangeAfter());
}

// Paste has two rows, one for each constructor, with the same number 5 but different ranges
// before. Cut reports ranges shaped like those of a deletion and differs from it by number, class
// and name. The last row shows that a number without a name prints as "(null)" in the text form
// while the ranges still print normally.
const KindCase textTransformationKindCases[] = {
    { "Insert",
      insertAt5Of3(),
      0,
      "VKTInsertTextTransformation",
      { 5, 0 },
      { 5, 3 },
      3,
      "Insert {5, 0} --> {5, 3}" },
    { "Delete",
      delete5_2(),
      1,
      "VKTDeleteTextTransformation",
      { 5, 2 },
      { 5, 0 },
      -2,
      "Delete {5, 2} --> {5, 0}" },
    { "Replace",
      replace5_2By(3),
      2,
      "VKTReplaceTextTransformation",
      { 5, 2 },
      { 5, 3 },
      1,
      "Replace {5, 2} --> {5, 3}" },
    { "Cut",
      cut1_2(),
      3,
      "VKTCutTextTransformation",
      { 1, 2 },
      { 1, 0 },
      -2,
      "Cut {1, 2} --> {1, 0}" },
    { "Copy",
      copy1_2(),
      4,
      "VKTCopyTextTransformation",
      { 1, 2 },
      { 1, 2 },
      0,
      "Copy {1, 2} --> {1, 2}" },
    { "PasteAtLocation",
      pasteAt5Of3(),
      5,
      "VKTPasteTextTransformation",
      { 5, 0 },
      { 5, 3 },
      3,
      "Paste {5, 0} --> {5, 3}" },
    { "PasteOverRange",
      paste5_2By3(),
      5,
      "VKTPasteTextTransformation",
      { 5, 2 },
      { 5, 3 },
      1,
      "Paste {5, 2} --> {5, 3}" },
    { "Undefined",
      [] {
          // Built directly through the constructor that takes the number and both ranges, since no
          // subclass stands for -1.
          return std::make_shared<VKTTextTransformation>(-1, VKTNaturalRange { 0, 0 },
                                                         VKTNaturalRange { 0, 0 });
      },
      -1,
      "VKTTextTransformation",
      { 0, 0 },
      { 0, 0 },
      0,
      "Undefined {0, 0} --> {0, 0}" },
    { "UnknownKind",
      unknownKind5_2By3(),
      65535,
      "VKTTextTransformation",
      { 5, 2 },
      { 5, 3 },
      1,
      "(null) {5, 2} --> {5, 3}" },
};

INSTANTIATE_TEST_SUITE_P(Cases, TextTransformationKinds,
                         ::testing::ValuesIn(textTransformationKindCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The named numbers run from -1 to 5. Just outside either end the result must be a null string,
// not merely an empty one, which is why isNull is tested.
TEST(TextTransformation, KindNamesStopAtPaste)
{
    EXPECT_EQ(NSStringFromVKTTextTransformationType(-1), u"Undefined"_s);
    EXPECT_EQ(NSStringFromVKTTextTransformationType(5), u"Paste"_s);
    EXPECT_TRUE(NSStringFromVKTTextTransformationType(6).isNull());
    EXPECT_TRUE(NSStringFromVKTTextTransformationType(-2).isNull());
}

TEST(TextTransformation, PlainConstructorIsRefused)
{
    // The sink has to exist before the constructor runs, because the message is logged during the
    // refused call.
    Platform::CapturingDiagnosticsSink sink;
    EXPECT_THROW(VKTDeleteTextTransformation(), Platform::InternalInconsistency);
    // Matches the message by level, beginning and end and leaves the name of the called method
    // between them open. Each matching line adds 1, so a message logged twice would fail the test
    // as surely as a missing one.
    const auto infoLines = [&] {
        int found = 0;
        for (const auto &line : sink.lines())
            found += line.level == Platform::LogLevel::Info
                && line.message.startsWith(u"External clients are not allowed to call "_s)
                && line.message.endsWith(u" directly!"_s);
        return found;
    };
    EXPECT_EQ(infoLines(), 1);
}

// The edges explain the results for empty ranges in the table: { 5, 0 } counts as enclosed by the
// deletion of { 5, 2 } and vanishes, while { 7, 0 } does not and moves to 5. Enclosure alone does
// not settle an insertion, though: { 5, 2 } encloses the empty edit at 5, yet a range starting
// there is moved by it and not lengthened.
TEST(TextTransformation, EnclosureTestsAtTheEdges)
{
    const VKTDeleteTextTransformation deletion(VKTNaturalRange { 5, 2 });
    EXPECT_TRUE(deletion.completelyEnclosesInputRange({ 5, 0 }));
    EXPECT_FALSE(deletion.completelyEnclosesInputRange({ 7, 0 }));
    EXPECT_TRUE(deletion.completelyEnclosesInputRange({ 5, 2 }));
    EXPECT_FALSE(deletion.completelyEnclosesInputRange({ 4, 2 }));
    EXPECT_TRUE(deletion.isCompletelyEnclosedByInputRange({ 5, 2 }));
    EXPECT_FALSE(deletion.isCompletelyEnclosedByInputRange({ 5, 0 }));
    // An empty edit encloses nothing, and lies inside a range even at its edges.
    const VKTInsertTextTransformation insertion(5, 3);
    EXPECT_FALSE(insertion.completelyEnclosesInputRange({ 5, 0 }));
    EXPECT_TRUE(insertion.isCompletelyEnclosedByInputRange({ 5, 2 }));
    EXPECT_TRUE(insertion.isCompletelyEnclosedByInputRange({ 3, 2 }));
    EXPECT_FALSE(insertion.isCompletelyEnclosedByInputRange({ 6, 2 }));
}

// With one undeletable location, the replacement stays whole and comes first, followed by an
// insertion of length 1 at its start, 5. The order matters to a caller that applies the list in
// sequence. An edit whose range before is empty deletes nothing, so it yields an empty list even
// for a count of 3.
TEST(TextTransformation, UndeletableLocationsPutBackAtTheStart)
{
    const VKTReplaceTextTransformation replacement(VKTNaturalRange { 5, 2 }, 3);
    const QList<VKTTextTransformationPtr> split
        = replacement.transformationsWithUndeletableLocationCount(1);
    ASSERT_EQ(split.size(), 2);
    // The first entry must be a new object: the replacement lives on the stack, and a shared
    // pointer to it could not own it.
    EXPECT_NE(split[0].get(), &replacement);
    EXPECT_EQ(typeid(*split[0]), typeid(VKTReplaceTextTransformation));
    EXPECT_EQ(split[0]->stringRepresentation(), u"Replace {5, 2} --> {5, 3}"_s);
    EXPECT_EQ(typeid(*split[1]), typeid(VKTInsertTextTransformation));
    EXPECT_EQ(split[1]->stringRepresentation(), u"Insert {5, 0} --> {5, 1}"_s);

    const VKTDeleteTextTransformation empty(VKTNaturalRange { 4, 0 });
    EXPECT_TRUE(empty.transformationsWithUndeletableLocationCount(3).isEmpty());
}

// Writes the keys it is given under the name of a class of the transformations.
class TextTransformationTestArchive : public Platform::Coding
{
public:
    TextTransformationTestArchive(QString className, QList<std::pair<QString, qint64>> values)
        : m_className(std::move(className))
        , m_values(std::move(values))
    { }
    // Lets the archive carry the name of a real transformation class, so the unarchiver builds
    // that class from keys this object chose.
    QString classNameForKeyedArchiver() const override { return m_className; }
    void encodeWithCoder(Platform::KeyedArchiver &coder) const override
    {
        // A key left out of the list is simply absent from the archive, which is how the rows
        // below produce missing values.
        for (const auto &[key, value] : m_values)
            coder.encodeInt64(value, key);
    }

private:
    QString m_className;
    QList<std::pair<QString, qint64>> m_values;
};

// Builds an archive by hand and decodes it the way stored data is decoded. The classes are
// registered first, as no transformation is constructed on this path before decoding. A failure at
// any step shows up as a null result, which the caller has to check.
VKTTextTransformationPtr
decodeTextTransformationTestArchive(const QString &className,
                                    QList<std::pair<QString, qint64>> values)
{
    VKTTextTransformation::registerForKeyedArchiving();
    const auto archive
        = std::make_shared<TextTransformationTestArchive>(className, std::move(values));
    const QByteArray data = Platform::KeyedArchiver::archivedDataWithRootObject(
        QVariant::fromValue(Platform::CodingPtr(archive)), false);
    return std::dynamic_pointer_cast<VKTTextTransformation>(
        Platform::KeyedUnarchiver::unarchivedObject(data, true,
                                                    { VKTTextTransformation::allowedClassName() })
            .value<Platform::CodingPtr>());
}

// Archived and decoded class are separate columns because they may differ: an object stored under
// the root class can come back as the class of its kind.
struct DecodeCase
{
    const char *name;
    const char *archivedClass;
    QList<std::pair<QString, qint64>> values;
    const char *decodedClass;
    qint64 type;
    VKTNaturalRange before;
    VKTNaturalRange after;
};

class TextTransformationDecode : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(TextTransformationDecode, BuildsTheClassAndFields)
{
    const VKTTextTransformationPtr t = decodeTextTransformationTestArchive(
        QString::fromLatin1(GetParam().archivedClass), GetParam().values);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->className(), QString::fromLatin1(GetParam().decodedClass));
    EXPECT_EQ(t->type(), GetParam().type);
    EXPECT_EQ(t->naturalRangeBefore(), GetParam().before);
    EXPECT_EQ(t->naturalRangeAfter(), GetParam().after);
}

// Traced for the stored cut: number 3 selects the cut class, location 1 and length 2 give { 1, 2
// }, and the absent length after reads as 0, giving { 1, 0 }. Number 9 belongs to no kind, so the
// root class stays and keeps the 9. In the last row the deletion class stays although 5 is the
// number of a paste, and type() still reports the stored 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextTransformationDecode,
    ::testing::Values(
        DecodeCase { "MissingLengthAfterReadsAsZero",
                     "VKTDeleteTextTransformation",
                     { { u"TextTransformType"_s, 1 },
                       { u"TextTransformLocBefore"_s, 4 },
                       { u"TextTransformLenBefore"_s, 3 },
                       { u"TextTransformLocAfter"_s, 4 } },
                     "VKTDeleteTextTransformation",
                     1,
                     { 4, 3 },
                     { 4, 0 } },
        // A root-class transformation has no rules of its own: its kind number decides them.
        DecodeCase { "RootClassOfACut",
                     "VKTTextTransformation",
                     { { u"TextTransformType"_s, 3 },
                       { u"TextTransformLocBefore"_s, 1 },
                       { u"TextTransformLenBefore"_s, 2 },
                       { u"TextTransformLocAfter"_s, 1 } },
                     "VKTCutTextTransformation",
                     3,
                     { 1, 2 },
                     { 1, 0 } },
        DecodeCase { "RootClassOfNoKind",
                     "VKTTextTransformation",
                     { { u"TextTransformType"_s, 9 } },
                     "VKTTextTransformation",
                     9,
                     { 0, 0 },
                     { 0, 0 } },
        // The archived class of a kind decides the rules whatever number it holds.
        DecodeCase { "KindClassWithAnotherNumber",
                     "VKTDeleteTextTransformation",
                     { { u"TextTransformType"_s, 5 }, { u"TextTransformLenBefore"_s, 2 } },
                     "VKTDeleteTextTransformation",
                     5,
                     { 0, 2 },
                     { 0, 0 } }),
    [](const auto &info) { return std::string(info.param.name); });

// The archive itself is valid, and only the empty list of allowed classes makes decoding fail. The
// refusal must show in two ways: an invalid variant as the result and an error that is set.
TEST(TextTransformation, SecureDecodingRefusesOtherClasses)
{
    VKTTextTransformation::registerForKeyedArchiving();
    const auto t = std::make_shared<VKTInsertTextTransformation>(1, 1);
    const QByteArray data = Platform::KeyedArchiver::archivedDataWithRootObject(
        QVariant::fromValue(Platform::CodingPtr(t)), true);
    Platform::Error error;
    EXPECT_FALSE(Platform::KeyedUnarchiver::unarchivedObject(data, true, {}, &error).isValid());
    EXPECT_FALSE(error.isNull());
}

} // namespace
