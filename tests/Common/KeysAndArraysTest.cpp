// Keys and numeric arrays. The weak key is tested across its object's death (hash kept, equal
// only to itself and its copies); the tuple key on swapped positions (same hash, not equal) and
// on empty positions. The numeric arrays on values that a conversion would change (2^53 + 1
// does not survive a trip through double), the archive round trip including count 0, and
// hostile archives: a size mismatch and a count whose product with 8 wraps around, which must
// fail the decoding rather than read past the data.

#include "TestSupport/TavrelTest.h"

#include "Common/NSArray+VKTAdditions.h"
#include "Common/NSArray+VKTWriting.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/VKTDoubleArray.h"
#include "Common/VKTNumDigits.h"
#include "Common/VKTTupleKey.h"
#include "Common/VKTUnsignedIntegerArray.h"
#include "Common/VKTWeakReferenceKey.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/PropertyList.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/ObjectValue.h"

#include <QSize>
#include <QTemporaryDir>

#include <limits>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Two keys made separately from one object are compared with a copy of the first, while the object
// lives and after it dies. Death must separate the two made separately but not the key and its
// copy.
TEST(WeakReferenceKey, KeepsHashAndEqualsOnlyItselfAfterDeath)
{
    auto object = std::make_unique<Platform::Object>();
    const VKTWeakReferenceKey key = VKTWeakReferenceKey::keyWithObject(object.get());
    const VKTWeakReferenceKey other(object.get());
    const VKTWeakReferenceKey copy = key;
    EXPECT_EQ(key, other);
    EXPECT_EQ(key.hash(), other.hash());
    // The entry goes in while the object is alive, so the removal by the copy further down
    // succeeds only if the dead key still has the hash it was filed under and still equals its
    // copy. Otherwise a dead entry could never be taken out of the table.
    QHash<VKTWeakReferenceKey, int> cache { { key, 1 } };
    // Saved before the object dies, to have a value to hold the later hash against.
    const std::size_t hash = key.hash();

    // This pointer is the sole owner, so the reset destroys the object here and the keys do not
    // keep it alive.
    object.reset();
    EXPECT_EQ(key.object(), nullptr);
    EXPECT_EQ(key.hash(), hash);
    // Both keys had the same object and both have now lost it. A comparison of the remaining null
    // pointers would call them equal, and with them any two dead keys.
    EXPECT_FALSE(key == other);
    EXPECT_TRUE(key == copy);
    EXPECT_TRUE(cache.remove(copy));
    EXPECT_EQ(key.description(), u"VKTWeakReferenceKey{object=(null)}"_s);
    // A key cannot start without an object, so a null object() later on means that the object has
    // died.
    EXPECT_THROW(VKTWeakReferenceKey(nullptr), Platform::InternalInconsistency);
}

TEST(TupleKey, PositionsMatter)
{
    const VKTTupleKey ab = VKTTupleKey::keyWithObject1(u"a"_s, u"b"_s);
    const VKTTupleKey ba = VKTTupleKey::keyWithObject1(u"b"_s, u"a"_s);
    // The equal hashes make this pair a real collision, so the inequality below and the set at the
    // end depend on operator== looking at each position.
    EXPECT_EQ(ab.hash(), ba.hash());
    EXPECT_FALSE(ab == ba);
    // An empty last position counts as no position: the pair (a, empty) equals the single key (a).
    // An empty first position does count, because it moves the value to the second place, as the
    // next check shows.
    EXPECT_EQ(VKTTupleKey::keyWithObject1(u"a"_s, QVariant()), VKTTupleKey::keyWithObject(u"a"_s));
    EXPECT_FALSE(VKTTupleKey(QVariant(), u"a"_s) == VKTTupleKey(u"a"_s));
    EXPECT_EQ(ab.description(), u"VKTTupleKey{object1=a, object2=b}"_s);
    // Empty positions print nothing, and a later position brings its own leading comma. With the
    // first two empty, the text therefore begins with the comma of object3.
    EXPECT_EQ(VKTTupleKey(QVariant(), QVariant(), 3).description(), u"VKTTupleKey{, object3=3}"_s);
    // At least one position must hold an object; a key made of nothing is refused at construction.
    EXPECT_THROW(VKTTupleKey { QVariant() }, Platform::InternalInconsistency);
    // Numbers compare by value across int and double. A QSet needs equal keys to hash alike, so a
    // change to this comparison has to be matched in hash().
    EXPECT_EQ(VKTTupleKey(1), VKTTupleKey(1.0));
    QSet<VKTTupleKey> keys { ab, ba, VKTTupleKey::keyWithObject1(u"a"_s, u"b"_s) };
    // The third key is built afresh from the values of ab and falls together with it, while ba
    // stays apart in spite of its equal hash.
    EXPECT_EQ(keys.size(), 2);
}

// Objects hash by identity: keys pairing one object with each of many others spread over the
// table instead of sharing one hash.
TEST(TupleKey, ObjectsHashByIdentity)
{
    Platform::Object first;
    // The vector has its full size from the start and never grows, so the objects stay at
    // distinct, stable addresses while their hashes are collected.
    std::vector<Platform::Object> others(100);
    QSet<std::size_t> hashes;
    for (Platform::Object &other : others)
        hashes.insert(VKTTupleKey::keyWithObject1(Platform::objectVariant(&first),
                                                  Platform::objectVariant(&other))
                          .hash());
    // The set holds hash values and not keys, so a single collision among the hundred pairs would
    // leave 99 and fail the test.
    EXPECT_EQ(hashes.size(), 100);
    EXPECT_EQ(VKTTupleKey(Platform::objectVariant(&first)),
              VKTTupleKey(Platform::objectVariant(&first)));
    EXPECT_FALSE(VKTTupleKey(Platform::objectVariant(&first))
                 == VKTTupleKey(Platform::objectVariant(&others[0])));
}

TEST(NumericArrays, ExchangeIsExact)
{
    VKTUnsignedIntegerArray integers(2);
    // This is 9007199254740993. A double has 53 bits of precision and would round it to
    // 9007199254740992, so an exchange that went through double would show up as a difference of
    // one.
    const quint64 big = (quint64(1) << 53) + 1;
    integers.setNumber(big, 0);
    integers.setNumber(5, 1);
    integers.exchangeNumberAtIndex(0, 1);
    EXPECT_EQ(integers.numberAtIndex(0), 5u);
    EXPECT_EQ(integers.numberAtIndex(1), big);
    // With two values the last index is 1. The first argument is valid here, so the exception
    // proves that the second one is checked too.
    EXPECT_THROW(integers.exchangeNumberAtIndex(0, 2), Platform::InternalInconsistency);

    VKTDoubleArray doubles(2);
    doubles.setNumber(0.5, 0);
    doubles.setNumber(-2.25, 1);
    // The indexes come in descending order here and in ascending order above; the exchange must
    // work either way.
    doubles.exchangeNumberAtIndex(1, 0);
    EXPECT_EQ(doubles.numberAtIndex(0), -2.25);
    EXPECT_EQ(doubles.numberAtIndex(1), 0.5);
    EXPECT_EQ(doubles.description(), u"(-2.250000, 0.500000)"_s);
}

TEST(NumericArrays, BoundsAndLimits)
{
    VKTUnsignedIntegerArray integers(3);
    EXPECT_EQ(integers.numberAtIndex(2), 0u);
    // The message is compared as well as the type, which EXPECT_THROW cannot do. FAIL() catches
    // the case where nothing is thrown, and also ends the test there.
    try {
        (void)integers.numberAtIndex(3);
        FAIL();
    } catch (const Platform::InternalInconsistency &e) {
        EXPECT_EQ(e.reason(),
                  u"Cannot get value at index 3 which is outside of number of values 3"_s);
    }
    try {
        // Index 1 equals the count and is the first one out of range. The setter has its own
        // wording, "set number", where the getter says "get value".
        VKTDoubleArray(1).setNumber(1.0, 1);
        FAIL();
    } catch (const Platform::InternalInconsistency &e) {
        EXPECT_EQ(e.reason(),
                  u"Cannot set number at index 1 which is outside of number of values 1"_s);
    }
    try {
        // The limit itself is already refused, so the largest permitted count lies below one
        // million. The archive cases further down rely on the same limit.
        VKTUnsignedIntegerArray tooMany(1'000'000);
        FAIL();
    } catch (const Platform::InternalInconsistency &e) {
        EXPECT_EQ(e.reason(), u"Count is ridiculously high: 1000000"_s);
    }
    EXPECT_EQ(VKTUnsignedIntegerArray(0).description(), u"()"_s);
}

TEST(NumericArrays, EnumerationStopsAndCopyIsIndependent)
{
    VKTUnsignedIntegerArray integers(5);
    QList<quint64> seen;
    // The stop flag is read after the block returns: the call for index 2 still records its index,
    // and 3 and 4 are not visited.
    integers.enumerateNumbersUsingBlock([&](quint64, quint64 index, bool *stop) {
        seen.append(index);
        *stop = index == 2;
    });
    EXPECT_EQ(seen, (QList<quint64> { 0, 1, 2 }));
    EXPECT_THROW(integers.enumerateNumbersUsingBlock({}), Platform::InternalInconsistency);

    integers.setNumber(7, 0);
    // The copy must own its storage. With shared storage the 9 written through the copy would
    // replace the 7 in the original.
    const std::shared_ptr<VKTUnsignedIntegerArray> copy = integers.copy();
    copy->setNumber(9, 0);
    EXPECT_EQ(integers.numberAtIndex(0), 7u);
    EXPECT_EQ(copy->numberAtIndex(0), 9u);
    EXPECT_EQ(integers.description(), u"(7, 0, 0, 0, 0)"_s);
}

// Archives the array, decodes it again and casts the result back to its class. The result is null
// if encoding fails, if decoding gives an invalid variant, or if the decoded object has another
// class, so callers assert on it before dereferencing. Registration comes first because the
// decoder has to know the class by the time it meets its name.
template<class Array>
std::shared_ptr<Array> roundTrip(const std::shared_ptr<Array> &array, Platform::Error *error)
{
    Array::registerClassForKeyedUnarchiver();
    const std::optional<QByteArray> data = VKTError::archivedDataWithRootObject(
        QVariant::fromValue(Platform::CodingPtr(array)), false, error);
    if (!data)
        return nullptr;
    const QVariant decoded = VKTError::unarchiveData(*data, false, {}, error);
    // An invalid variant yields an empty pointer here, and the cast passes that on as null, so a
    // failed decoding needs no branch of its own.
    return std::dynamic_pointer_cast<Array>(decoded.value<Platform::CodingPtr>());
}

TEST(NumericArrays, ArchiveRoundTrip)
{
    auto doubles = std::make_shared<VKTDoubleArray>(3);
    doubles->setNumber(1.5, 0);
    doubles->setNumber(-0.0, 2);
    // NaN differs from itself under the double comparison. The equality checks below can therefore
    // hold only if the arrays are compared in some other way, and an element by element == would
    // fail them.
    doubles->setNumber(std::numeric_limits<double>::quiet_NaN(), 1);
    Platform::Error error;
    const auto decoded = roundTrip(doubles, &error);
    ASSERT_TRUE(decoded) << qPrintable(error.debugDescription());
    EXPECT_EQ(*decoded, *doubles);
    EXPECT_EQ(*doubles->copy(), *doubles);
    decoded->setNumber(2.0, 1);
    // Changing one element while the count stays the same must break the equality, which shows
    // that the contents are compared too.
    EXPECT_FALSE(*decoded == *doubles);

    const auto empty = roundTrip(std::make_shared<VKTUnsignedIntegerArray>(0), &error);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->count(), 0u);
}

// An archive of class VKTUnsignedIntegerArray with the given count and values.
class HostileArray : public Platform::Coding
{
public:
    HostileArray(qint64 count, QByteArray values)
        : m_count(count)
        , m_values(std::move(values))
    { }
    // The archive carries the name of the real array class, so decoding goes to that class and not
    // to this one. This class needs only the encoding half.
    QString classNameForKeyedArchiver() const override { return u"VKTUnsignedIntegerArray"_s; }
    void encodeWithCoder(Platform::KeyedArchiver &coder) const override
    {
        // Count and data are written just as given, with no check that they agree. The keys must
        // stay those of the real array, or the cases could fail decoding for an unrelated reason
        // and still pass.
        coder.encodeInteger(m_count, u"Count"_s);
        coder.encodeBytes(m_values, u"Values"_s);
    }

private:
    qint64 m_count;
    QByteArray m_values;
};

// One archive whose two claims need not agree. They match when bytes equals eight times count,
// since a value takes eight bytes.
struct HostileCase
{
    const char *name;
    qint64 count;
    qsizetype bytes;
};

class HostileArchive : public ::testing::TestWithParam<HostileCase>
{
};

TEST_P(HostileArchive, FailsDecodingWithError140)
{
    VKTUnsignedIntegerArray::registerClassForKeyedUnarchiver();
    const auto hostile
        = std::make_shared<HostileArray>(GetParam().count, QByteArray(GetParam().bytes, '\1'));
    const std::optional<QByteArray> data = VKTError::archivedDataWithRootObject(
        QVariant::fromValue(Platform::CodingPtr(hostile)), false);
    // Writing the archive must succeed; the failure under test belongs to decoding alone.
    ASSERT_TRUE(data);
    Platform::Error error;
    EXPECT_FALSE(VKTError::unarchiveData(*data, false, {}, &error).isValid());
    EXPECT_EQ(error.domain(), u"VKTErrorDomain"_s);
    EXPECT_EQ(error.code(), 140);
}

// Three values need 24 bytes and one needs 8, so 16 bytes are too few for the first case and too
// many for the second. (2^61 + 1) * 8 is 2^64 + 8, which wraps to 8 and would match the eight
// bytes given, so the count has to be checked before it is multiplied. In the last case 1,000,000
// * 8 is 8,000,000, the size check is met, and the refusal must come from the count limit.
INSTANTIATE_TEST_SUITE_P(
    NumericArrays, HostileArchive,
    ::testing::Values(HostileCase { "ShortData", 3, 16 }, HostileCase { "LongData", 1, 16 },
                      // 2^61 * 8 wraps to 0 in 64 bits and would match empty data.
                      HostileCase { "ProductWrapsToZero", qint64(1) << 61, 0 },
                      HostileCase { "ProductWrapsToEight", (qint64(1) << 61) + 1, 8 },
                      HostileCase { "NegativeCount", -1, 0 },
                      // Data of the right size, but a count no array may have.
                      HostileCase { "CountAtTheLimit", 1'000'000, 8'000'000 }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(KeyedArchiveErrors, RefusedDataAndMissingRoot)
{
    Platform::Error error;
    EXPECT_FALSE(VKTError::unarchiveData("not an archive", false, {}, &error).isValid());
    EXPECT_EQ(error.code(), 140);
    // The exception raised during decoding is caught and handed on in the user info, so a caller
    // can still see its cause.
    EXPECT_FALSE(error.userInfoValue(VKTThrownExceptionErrorKey).isNull());

    // Secure decoding refuses a class outside the allowed set and the whitelist.
    VKTDoubleArray::registerClassForKeyedUnarchiver();
    // The same bytes are decoded twice below, once with an empty allowed set and once with the
    // class named in it, so the set alone decides the outcome.
    const auto data = VKTError::archivedDataWithRootObject(
        QVariant::fromValue(Platform::CodingPtr(std::make_shared<VKTDoubleArray>(1))), false);
    ASSERT_TRUE(data);
    Platform::Error secureError;
    EXPECT_FALSE(VKTError::unarchiveData(*data, true, {}, &secureError).isValid());
    EXPECT_EQ(secureError.code(), 140);
    EXPECT_TRUE(VKTError::unarchiveData(*data, true, { u"VKTDoubleArray"_s }).isValid());

    // A root under another key decodes to nil without an error.
    Platform::KeyedArchiver archiver;
    archiver.encodeObject(u"x"_s, u"other"_s);
    const QByteArray otherRoot = archiver.encodedData();
    Platform::Error noError;
    // An invalid result has two meanings: the decoding failed, or there was no root object. Only
    // the error tells them apart, so a caller must look at both.
    EXPECT_FALSE(VKTError::unarchiveData(otherRoot, false, {}, &noError).isValid());
    EXPECT_TRUE(noError.isNull());
}

// QSize is a valid variant without an archived form. Encoding failures carry 139 and the decoding
// failures above 140, so the code tells which direction went wrong.
TEST(KeyedArchiveErrors, UnencodableValueGives139)
{
    Platform::Error error;
    EXPECT_FALSE(
        VKTError::archivedDataWithRootObject(QVariant::fromValue(QSize(1, 2)), false, &error));
    EXPECT_EQ(error.domain(), u"VKTErrorDomain"_s);
    EXPECT_EQ(error.code(), 139);
}

TEST(NumDigits, CountsWithoutSign)
{
    // Zero has one digit, although a loop that divides until nothing is left would count none.
    EXPECT_EQ(vkt_numDigits(0), 1);
    EXPECT_EQ(vkt_numDigits(9), 1);
    EXPECT_EQ(vkt_numDigits(10), 2);
    EXPECT_EQ(vkt_numDigits(-10), 2);
    EXPECT_EQ(vkt_numDigits(-123), 3);
    // The smallest value has no positive counterpart in 64 bits, so negating it first would
    // overflow. Its 19 digits are counted without the sign.
    EXPECT_EQ(vkt_numDigits(std::numeric_limits<qint64>::min()), 19);
    EXPECT_EQ(vkt_numDigits(std::numeric_limits<qint64>::max()), 19);
}

TEST(ArrayAdditions, DeletingAddingRandom)
{
    using namespace VKTAdditions;
    const QStringList abc { u"a"_s, u"b"_s, u"a"_s };
    // Both occurrences of "a" go, not just the first. An absent object, in the next check, deletes
    // nothing.
    EXPECT_EQ(arrayByDeletingObject(abc, std::optional<QString>(u"a"_s)), QStringList { u"b"_s });
    EXPECT_EQ(arrayByDeletingObject(abc, std::optional<QString>()), abc);
    EXPECT_EQ(arrayByDeletingObjects(abc, QSet<QString>()), abc);
    EXPECT_EQ(arrayByDeletingObjects(abc, QSet<QString> { u"b"_s }),
              (QStringList { u"a"_s, u"a"_s }));
    EXPECT_EQ(arrayByRemovingObjectsFromArray(abc, QStringList { u"a"_s }), QStringList { u"b"_s });
    // The set has a single element because QSet promises no order; with more, the expected list
    // would not be fixed.
    EXPECT_EQ(arrayByAddingObjectsFromSet(QList<int> { 1 }, QSet<int> { 2 }),
              (QList<int> { 1, 2 }));

    EXPECT_EQ(VKTRandomObject::randomObject(QList<int>()), std::nullopt);
    EXPECT_EQ(VKTRandomObject::randomObject(QSet<int>()), std::nullopt);
    // One element makes the draw predictable. For the larger set below, only membership can be
    // checked.
    EXPECT_EQ(VKTRandomObject::randomObject(QList<int> { 4 }), std::optional<int>(4));
    const std::optional<int> pick = VKTRandomObject::randomObject(QSet<int> { 1, 2, 3 });
    ASSERT_TRUE(pick);
    EXPECT_TRUE(*pick >= 1 && *pick <= 3);
}

TEST(PointerArray, RemovesEveryOccurrence)
{
    using namespace VKTAdditions;
    Platform::Object a;
    Platform::Object b;
    QList<Platform::Object *> pointers { &a, &b, &a, nullptr };
    EXPECT_TRUE(vkt_containsPointer(pointers, &a));
    vkt_removePointer(pointers, &a);
    // The remaining pointers keep their order, and the null entry is kept as an element of its
    // own.
    EXPECT_EQ(pointers, (QList<Platform::Object *> { &b, nullptr }));
    EXPECT_FALSE(vkt_containsPointer(pointers, &a));
    EXPECT_EQ(vkt_objectArrayDescription(QList<Platform::Object *>()), u"[]"_s);
    // Only the end of the text is compared, which leaves the text of the first object open. A null
    // entry prints as (null).
    EXPECT_TRUE(vkt_objectArrayDescription(pointers).endsWith(u", (null)]"_s));
}

TEST(PropertyListWriting, WritesXMLAndReportsFailure)
{
    QTemporaryDir dir;
    const QUrl url = QUrl::fromLocalFile(dir.filePath(u"list.plist"_s));
    ASSERT_TRUE(VKTWriting::writeToURL(QVariantList { u"a"_s, 1 }, url, true));
    Platform::PropertyList::Format format;
    EXPECT_EQ(Platform::PropertyList::readFromFile(url.toLocalFile(), &format),
              QVariant(QVariantList { u"a"_s, 1 }));
    EXPECT_EQ(format, Platform::PropertyList::Format::XML);
    // The target exists by now, so this call also covers writing over an earlier file.
    ASSERT_TRUE(VKTWriting::writeToURL(QVariantMap { { u"k"_s, true } }, url, false));

    Platform::Error error;
    // The fresh temporary directory has no subdirectory "none", so the file cannot be created. The
    // last check fails for another reason: the path is good, but a QSize has no property list
    // form.
    EXPECT_FALSE(VKTWriting::writeToURL(QVariantMap { { u"k"_s, true } },
                                        QUrl::fromLocalFile(dir.filePath(u"none/x.plist"_s)), true,
                                        &error));
    EXPECT_FALSE(error.isNull());
    EXPECT_FALSE(
        VKTWriting::writeToURL(QVariantList { QVariant::fromValue(QSize()) }, url, true, &error));
}

} // namespace
