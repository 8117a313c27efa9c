// Keyed archives: every value class the platform's archiver writes survives a round trip, the
// written property list has the standard shape (checked by walking it by hand, the way a reader
// of stored lookup tables does), custom objects go through their coding interface with identity,
// substitution and secure-coding allow-lists, and hostile archives (structure missing or of the
// wrong type, references out of range, reference cycles, nesting deeper than the limit, value
// classes missing their contents, scalars of the wrong kind) end in coder errors, never a crash.

#include "TestSupport/TavrelTest.h"

#include "ArchiveShapes.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/Archiving/PropertyList.h"

#include <QDateTime>
#include <QUrl>
#include <QUuid>

#include <limits>

using namespace Platform;

namespace {

// Wraps an object index as a reference. A plain integer would be stored as a number, which the
// unarchiver refuses where it expects a reference (see "ElementNotAReference").
QVariant uid(quint64 value)
{
    return QVariant::fromValue(PropertyListUID { value });
}

// --- test classes ------------------------------------------------------------------------------

// A small record with one value of every scalar kind and a nested object.
class Sample : public Coding
{
public:
    // The zero defaults differ from what sample() fills in, so a field that is not decoded shows
    // up in the round-trip test.
    qint32 count = 0;
    qint64 big = 0;
    bool flag = false;
    float ratio = 0;
    double weight = 0;
    QString name;
    QVariant child; // any archivable value, or a CodingPtr

    QString classNameForKeyedArchiver() const override { return QStringLiteral("TKSample"); }
    // Each key and its scalar width must agree with decode() below. An invalid child is written as
    // nil, which is allowed for a keyed entry although a collection refuses it.
    void encodeWithCoder(KeyedArchiver &coder) const override
    {
        coder.encodeInt32(count, QStringLiteral("count"));
        coder.encodeInt64(big, QStringLiteral("big"));
        coder.encodeBool(flag, QStringLiteral("flag"));
        coder.encodeFloat(ratio, QStringLiteral("ratio"));
        coder.encodeDouble(weight, QStringLiteral("weight"));
        coder.encodeObject(name, QStringLiteral("name"));
        coder.encodeObject(child, QStringLiteral("child"));
    }
    // Serves both as the registered factory for "TKSample" and as the replacement step of
    // OldSample. Keys that are absent give zero, false or an invalid variant, so it can read an
    // entry that holds just some of them.
    static CodingPtr decode(KeyedUnarchiver &coder)
    {
        auto sample = std::make_shared<Sample>();
        sample->count = coder.decodeInt32ForKey(QStringLiteral("count"));
        sample->big = coder.decodeInt64ForKey(QStringLiteral("big"));
        sample->flag = coder.decodeBoolForKey(QStringLiteral("flag"));
        sample->ratio = coder.decodeFloatForKey(QStringLiteral("ratio"));
        sample->weight = coder.decodeDoubleForKey(QStringLiteral("weight"));
        sample->name = coder.decodeObjectForKey(QStringLiteral("name")).toString();
        sample->child = coder.decodeObjectForKey(QStringLiteral("child"));
        return sample;
    }
};

// An old class that always turns into a Sample read from the same keys.
class OldSample : public Coding
{
public:
    QString classNameForKeyedArchiver() const override { return QStringLiteral("TKOldSample"); }
    void encodeWithCoder(KeyedArchiver &coder) const override
    {
        coder.encodeObject(QStringLiteral("legacy"), QStringLiteral("name"));
    }
    // Runs with the coder still positioned on this object's entry, so Sample::decode() finds the
    // "name" written above. The other keys are absent there, and the Sample keeps zeros for them.
    CodingPtr awakeAfterUsingCoder(KeyedUnarchiver &coder) override
    {
        return Sample::decode(coder);
    }
};

// Writes its text the way stored lookup tables do: as mutable data under a fixed key.
class TextHolder : public Coding
{
public:
    QString text;
    QString classNameForKeyedArchiver() const override { return QStringLiteral("TKTextHolder"); }
    // Names written into the archive's "$classes", nearest class first. Decoding does not rely on
    // them for admission: the base that secure coding accepts is the one given to registerClass()
    // in the environment below.
    QStringList classHierarchyForKeyedArchiver() const override
    {
        return { QStringLiteral("TKTextHolder"), QStringLiteral("TKHolderBase"),
                 QStringLiteral("NSObject") };
    }
    void encodeWithCoder(KeyedArchiver &coder) const override
    {
        // The version is a scalar and lies directly in the object's entry, while the data below
        // becomes an object of its own that the entry refers to.
        coder.encodeInteger(3, QStringLiteral("Version"));
        coder.encodeMutableData(text.toUtf8(),
                                QStringLiteral("F337FE59-C919-40D5-AAA7-A8FBB5AE6188"));
    }
};

// Fails in two different ways. A secure archiver rejects it because it does not support secure
// coding; an archiver without that demand calls encodeWithCoder(), and the error raised there
// becomes the archive's error.
class Refuser : public Coding
{
public:
    QString classNameForKeyedArchiver() const override { return QStringLiteral("TKRefuser"); }
    bool supportsSecureCoding() const override { return false; }
    void encodeWithCoder(KeyedArchiver &coder) const override
    {
        coder.failWithError(
            Error::make(QStringLiteral("TestDomain"), 9, QStringLiteral("refused")));
    }
};

// Fills the class registry before the first test runs. The registry is reached through static
// calls, so the tests of this program share these entries and a new test class needs its own
// registration here.
class KeyedArchiveEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        KeyedUnarchiver::registerClass(QStringLiteral("TKSample"), {}, &Sample::decode);
        KeyedUnarchiver::registerClass(QStringLiteral("TKOldSample"), {}, [](KeyedUnarchiver &) {
            return std::make_shared<OldSample>();
        });
        // The second argument lists the base classes. "TKHolderBase" has no factory of its own;
        // naming it here lets an allow-list that holds just the base admit a TextHolder.
        KeyedUnarchiver::registerClass(
            QStringLiteral("TKTextHolder"), { QStringLiteral("TKHolderBase") },
            [](KeyedUnarchiver &coder) {
                auto holder = std::make_shared<TextHolder>();
                holder->text = QString::fromUtf8(
                    coder.decodeObjectForKey(QStringLiteral("F337FE59-C919-40D5-AAA7-A8FBB5AE6188"))
                        .toByteArray());
                return holder;
            });
        // Reports its own error and returns a null object, so that a test can tell a factory's
        // failure from the errors the unarchiver raises itself.
        KeyedUnarchiver::registerClass(QStringLiteral("TKFailing"), {}, [](KeyedUnarchiver &coder) {
            coder.failWithError(
                Error::make(QStringLiteral("TestDomain"), 5, QStringLiteral("bad")));
            return CodingPtr();
        });
    }
};
// The variable exists for its initialiser, which registers the environment before main() starts
// the tests. googletest takes ownership and deletes the object, so nothing here may delete it.
const auto *const environment = ::testing::AddGlobalTestEnvironment(new KeyedArchiveEnvironment);

// The values sit where a narrower type would spoil them: the smallest 64-bit integer does not fit
// 32 bits, and 1e-300 would become 0 as a float. 0.25 is exact in binary, so it can be compared
// with ==.
std::shared_ptr<Sample> sample(const QString &name, const QVariant &child = {})
{
    auto s = std::make_shared<Sample>();
    s->count = -7;
    s->big = std::numeric_limits<qint64>::min();
    s->flag = true;
    s->ratio = 0.25f;
    s->weight = 1e-300;
    s->name = name;
    s->child = child;
    return s;
}

// Archives and reads back with the same secure setting and reports either step's failure through
// error. The allow-list matters to the reading step alone.
QVariant archiveRoundTrip(const QVariant &root, Error *error = nullptr,
                          const QStringList &allowed = {}, bool secure = false)
{
    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(root, secure, error);
    // Failed encoding gives a marker string and not an invalid variant, because an invalid variant
    // is the correct result for an archived nil.
    if (data.isEmpty())
        return QVariant(QStringLiteral("<encoding failed>"));
    return KeyedUnarchiver::unarchivedObject(data, secure, allowed, error);
}

// --- value round trips -------------------------------------------------------------------------

struct ValueCase
{
    const char *name;
    QVariant value;
};

class KeyedArchiveValues : public ::testing::TestWithParam<ValueCase>
{
};

// The type is compared as well as the value, since QVariant treats numbers of different types as
// equal: an integer 1 that came back as the real 1.0 would pass the first comparison.
TEST_P(KeyedArchiveValues, RoundTripUnderSecureCoding)
{
    Error error;
    const QVariant back = archiveRoundTrip(GetParam().value, &error, {}, true);
    EXPECT_TRUE(error.isNull()) << error.debugDescription().toStdString();
    EXPECT_EQ(back, GetParam().value);
    EXPECT_EQ(back.typeId(), GetParam().value.typeId());
}

// Cases chosen for their edges: a string "$null" must not be taken for the nil object in slot 0,
// the integer needs more than 32 bits, and the data begins with a zero byte, which is why its
// length is given. The nested case uses "k" as a dictionary key and twice as a list element. The
// allow-list is empty, so every class here has to be admitted by the unarchiver on its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyedArchiveValues,
    ::testing::Values(
        ValueCase { "Nil", QVariant() },
        ValueCase { "String", QStringLiteral("Straße \U0001F600") },
        ValueCase { "StringNamedLikeTheNullMarker", QStringLiteral("$null") },
        ValueCase { "Integer", qint64(-123456789012LL) }, ValueCase { "Real", 2.5 },
        ValueCase { "Bool", true }, ValueCase { "Data", QByteArray("\x00\xFF", 2) },
        ValueCase { "Date", QDateTime::fromMSecsSinceEpoch(1234567890123LL, Qt::UTC) },
        ValueCase { "NullMarker", nullMarker() },
        ValueCase { "UUID", QUuid(QStringLiteral("{F337FE59-C919-40D5-AAA7-A8FBB5AE6188}")) },
        ValueCase { "URL", QUrl(QStringLiteral("file:///tmp/a%20b.pdf")) },
        ValueCase {
            "Range",
            QVariant::fromValue(BoxedRange { Range(3, std::numeric_limits<qint64>::max() / 2) }) },
        ValueCase { "Rect", QVariant::fromValue(BoxedRect { Rect(-1.5, 2, 100, 0.125) }) },
        ValueCase { "Set",
                    QVariant::fromValue(ArchivedSet {
                        { QStringLiteral("a.png"), QStringLiteral("b.png") } }) },
        ValueCase { "EmptyArray", QVariantList {} },
        ValueCase { "NestedCollections",
                    QVariantList { QVariantMap { { QStringLiteral("k"),
                                                   QVariantList { qint64(1), nullMarker() } },
                                                 { QStringLiteral("e"), QVariantMap {} } },
                                   QStringLiteral("k"), QStringLiteral("k") } }),
    [](const auto &info) { return std::string(info.param.name); });

// --- the written form --------------------------------------------------------------------------

TEST(KeyedArchiver, WritesTheStandardForm)
{
    const QByteArray data
        = KeyedArchiver::archivedDataWithRootObject(QVariantList { QStringLiteral("x") }, true);
    // Starts as XML so that the check for Binary below proves the reader set it.
    PropertyList::Format format = PropertyList::Format::XML;
    const QVariantMap archive = PropertyList::fromData(data, &format).toMap();
    EXPECT_EQ(format, PropertyList::Format::Binary);
    EXPECT_EQ(archive.value(QStringLiteral("$archiver")),
              QVariant(QStringLiteral("NSKeyedArchiver")));
    EXPECT_EQ(archive.value(QStringLiteral("$version")), QVariant(qint64(100000)));
    const QVariantList objects = archive.value(QStringLiteral("$objects")).toList();
    // The least this archive can hold is the "$null" entry, the array, its element and the array's
    // class entry.
    ASSERT_GE(objects.size(), 4);
    EXPECT_EQ(objects[0], QVariant(QStringLiteral("$null")));
    const QVariant root
        = archive.value(QStringLiteral("$top")).toMap().value(QStringLiteral("root"));
    // The type is checked before the index is taken, because a variant of another type would give
    // a default reference and lead to an unrelated object.
    ASSERT_EQ(root.typeId(), qMetaTypeId<PropertyListUID>());
    // value() gives an invalid variant for an index beyond the list, so a bad reference ends in a
    // failed expectation and not in a read out of bounds. The lookups below rely on this too.
    const QVariantMap array = objects.value(qsizetype(root.value<PropertyListUID>().value)).toMap();
    const QVariantList elements = array.value(QStringLiteral("NS.objects")).toList();
    ASSERT_EQ(elements.size(), 1);
    // A string is stored as a bare property-list string in the object table, without a dictionary
    // or a class entry around it.
    EXPECT_EQ(objects.value(qsizetype(elements[0].value<PropertyListUID>().value)),
              QVariant(QStringLiteral("x")));
    const QVariantMap classEntry
        = objects
              .value(
                  qsizetype(array.value(QStringLiteral("$class")).value<PropertyListUID>().value))
              .toMap();
    EXPECT_EQ(classEntry.value(QStringLiteral("$classname")), QVariant(QStringLiteral("NSArray")));
    EXPECT_EQ(classEntry.value(QStringLiteral("$classes")),
              QVariant(QVariantList { QStringLiteral("NSArray"), QStringLiteral("NSObject") }));
}

// A reader that never decodes the object finds the text by walking the archive:
// $top.root -> $objects[uid] -> key -> uid -> "NS.data".
TEST(KeyedArchiver, MutableDataIsADictionaryWithNSData)
{
    auto holder = std::make_shared<TextHolder>();
    holder->text = QStringLiteral("Grüße");
    const QByteArray data
        = KeyedArchiver::archivedDataWithRootObject(QVariant::fromValue(CodingPtr(holder)), true);
    const QVariantMap archive = PropertyList::fromData(data).toMap();
    const QVariantList objects = archive.value(QStringLiteral("$objects")).toList();
    // Follows one reference to its entry in the object table. An index out of range, or an entry
    // that is no dictionary, gives an empty map, so the comparisons below fail without a crash.
    const auto at = [&](const QVariant &reference) {
        return objects.value(qsizetype(reference.value<PropertyListUID>().value)).toMap();
    };
    const QVariantMap root
        = at(archive.value(QStringLiteral("$top")).toMap().value(QStringLiteral("root")));
    EXPECT_EQ(root.value(QStringLiteral("Version")), QVariant(qint64(3)));
    const QVariantMap text = at(root.value(QStringLiteral("F337FE59-C919-40D5-AAA7-A8FBB5AE6188")));
    // The text's UTF-8 bytes lie two references away from "$top": one leads to the holder, the
    // next to the data object.
    EXPECT_EQ(text.value(QStringLiteral("NS.data")), QVariant(QStringLiteral("Grüße").toUtf8()));
    EXPECT_EQ(at(text.value(QStringLiteral("$class"))).value(QStringLiteral("$classname")),
              QVariant(QStringLiteral("NSMutableData")));

    // ... and the unarchiver reads the same text back.
    const QVariant back
        = KeyedUnarchiver::unarchivedObject(data, true, { QStringLiteral("TKTextHolder") });
    // The cast gives null when the decoded object has another class, and the assertion stops the
    // test before it is used.
    const auto decoded = std::dynamic_pointer_cast<TextHolder>(back.value<CodingPtr>());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->text, QStringLiteral("Grüße"));
}

TEST(KeyedArchiver, XMLArchivesReadLikeBinaryOnes)
{
    // The object is encoded by hand because the one-call form used elsewhere offers no choice of
    // format. The key must be "root", the one unarchivedObject() looks up.
    KeyedArchiver archiver;
    archiver.encodeObject(QVariantMap { { QStringLiteral("a"), qint64(1) } },
                          QStringLiteral("root"));
    const QByteArray xml = archiver.encodedData(nullptr, PropertyList::Format::XML);
    ASSERT_TRUE(xml.startsWith("<?xml"));
    EXPECT_EQ(KeyedUnarchiver::unarchivedObject(xml, true),
              QVariant(QVariantMap { { QStringLiteral("a"), qint64(1) } }));
}

// Split items store unbounded lengths as a 32-bit infinity; both archive formats must keep it.
TEST(KeyedArchiver, TopLevelScalarsKeepFloatInfinity)
{
    // Encoding without a surrounding object puts the scalars straight into "$top", and a
    // KeyedUnarchiver reads them from there. Infinity has no finite decimal form, which makes the
    // XML format the harder of the two; -0.5 is exact in binary and checks that the sign stays.
    for (PropertyList::Format format :
         { PropertyList::Format::Binary, PropertyList::Format::XML }) {
        KeyedArchiver archiver;
        archiver.encodeFloat(std::numeric_limits<float>::infinity(), QStringLiteral("maxLength"));
        archiver.encodeFloat(-0.5f, QStringLiteral("minLength"));
        archiver.encodeInteger(2, QStringLiteral("priorityIndex"));
        archiver.encodeBool(true, QStringLiteral("collapsible"));
        KeyedUnarchiver unarchiver(archiver.encodedData(nullptr, format));
        EXPECT_EQ(unarchiver.decodeFloatForKey(QStringLiteral("maxLength")),
                  std::numeric_limits<float>::infinity());
        EXPECT_EQ(unarchiver.decodeFloatForKey(QStringLiteral("minLength")), -0.5f);
        EXPECT_EQ(unarchiver.decodeIntegerForKey(QStringLiteral("priorityIndex")), 2);
        EXPECT_TRUE(unarchiver.decodeBoolForKey(QStringLiteral("collapsible")));
        // One check at the end covers the four decodes above, as the error is kept by the
        // unarchiver.
        EXPECT_TRUE(unarchiver.error().isNull());
    }
}

// --- objects -----------------------------------------------------------------------------------

TEST(KeyedArchiver, ObjectsKeepScalarsAndNesting)
{
    // The inner object has no child of its own, so the test also covers a nil entry: it must come
    // back as an invalid variant, not as an empty object.
    const auto original = sample(QStringLiteral("outer"),
                                 QVariant::fromValue(CodingPtr(sample(QStringLiteral("inner")))));
    Error error;
    const QVariant back = archiveRoundTrip(QVariant::fromValue(CodingPtr(original)), &error);
    ASSERT_TRUE(error.isNull()) << error.debugDescription().toStdString();
    const auto outer = std::dynamic_pointer_cast<Sample>(back.value<CodingPtr>());
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->count, -7);
    EXPECT_EQ(outer->big, std::numeric_limits<qint64>::min());
    EXPECT_TRUE(outer->flag);
    EXPECT_EQ(outer->ratio, 0.25f);
    EXPECT_EQ(outer->weight, 1e-300);
    EXPECT_EQ(outer->name, QStringLiteral("outer"));
    const auto inner = std::dynamic_pointer_cast<Sample>(outer->child.value<CodingPtr>());
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->name, QStringLiteral("inner"));
    EXPECT_FALSE(inner->child.isValid());
}

TEST(KeyedArchiver, SharedObjectIsWrittenOnceAndDecodedOnce)
{
    // Both list elements point to the same object, so identity is at stake and not just equal
    // contents.
    const CodingPtr shared = sample(QStringLiteral("shared"));
    const QVariant list = QVariantList { QVariant::fromValue(shared), QVariant::fromValue(shared) };
    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(list, false);
    int samples = 0;
    for (const QVariant &entry :
         PropertyList::fromData(data).toMap().value(QStringLiteral("$objects")).toList())
        samples += entry.toMap().contains(QStringLiteral("count")) ? 1 : 0;
    EXPECT_EQ(samples, 1);
    const QVariantList back = KeyedUnarchiver::unarchivedObject(data, false).toList();
    ASSERT_EQ(back.size(), 2);
    // Compares pointers, so two equal but separate objects would fail. The next line rules out
    // that both are null, which would compare equal too.
    EXPECT_EQ(back[0].value<CodingPtr>(), back[1].value<CodingPtr>());
    EXPECT_TRUE(back[0].value<CodingPtr>());
}

// The result has the substitute's class: the outer cast would give null if the OldSample made by
// the factory had been returned.
TEST(KeyedArchiver, DecodedObjectMaySubstituteItself)
{
    const QVariant back
        = archiveRoundTrip(QVariant::fromValue(CodingPtr(std::make_shared<OldSample>())));
    const auto substitute = std::dynamic_pointer_cast<Sample>(back.value<CodingPtr>());
    ASSERT_TRUE(substitute);
    EXPECT_EQ(substitute->name, QStringLiteral("legacy"));
}

// A cycle is archived as references; decoding refuses it instead of recursing forever.
TEST(KeyedArchiver, CyclicGraphIsArchivedAndRefusedWhenDecoded)
{
    // a holds b and b holds a. The writer can close the loop with a reference to the entry it
    // already has for a; the reader would need a finished before it could finish b, and b before
    // a, so it reports a corrupt archive.
    auto a = sample(QStringLiteral("a"));
    auto b = sample(QStringLiteral("b"), QVariant::fromValue(CodingPtr(a)));
    a->child = QVariant::fromValue(CodingPtr(b));
    Error error;
    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(
        QVariant::fromValue(CodingPtr(a)), false, &error);
    // This comes before the assertion, which would leave the test at once and with the two objects
    // still holding each other.
    a->child = QVariant(); // break the cycle so that the test does not leak
    ASSERT_FALSE(data.isEmpty()) << error.debugDescription().toStdString();
    EXPECT_FALSE(KeyedUnarchiver::unarchivedObject(data, false, {}, &error).isValid());
    EXPECT_TRUE(error.hasDomainAndCode(CocoaErrorDomain, CoderReadCorruptError));
}

TEST(KeyedArchiver, EncodingFailuresFailTheArchive)
{
    Error error;
    // A QList<int> is no archivable type, although a QVariantList with the same number is. An
    // empty result is the sign of failure throughout, with the reason in error.
    EXPECT_TRUE(KeyedArchiver::archivedDataWithRootObject(QVariant::fromValue(QList<int> { 1 }),
                                                          false, &error)
                    .isEmpty());
    EXPECT_TRUE(error.hasDomainAndCode(CocoaErrorDomain, CoderInvalidValueError));

    // Collections cannot hold nil (the null marker stands in for it).
    EXPECT_TRUE(
        KeyedArchiver::archivedDataWithRootObject(QVariantList { QVariant() }, false, &error)
            .isEmpty());
    EXPECT_TRUE(error.hasDomainAndCode(CocoaErrorDomain, CoderInvalidValueError));
    EXPECT_TRUE(KeyedArchiver::archivedDataWithRootObject(
                    QVariantMap { { QStringLiteral("k"), QVariant() } }, false, &error)
                    .isEmpty());
    EXPECT_TRUE(error.hasDomainAndCode(CocoaErrorDomain, CoderInvalidValueError));

    // The same object fails twice for different reasons. With secure coding the archiver raises
    // its own error; without it, encodeWithCoder() runs and its error must arrive unchanged,
    // domain and code included.
    EXPECT_TRUE(KeyedArchiver::archivedDataWithRootObject(
                    QVariant::fromValue(CodingPtr(std::make_shared<Refuser>())), true, &error)
                    .isEmpty());
    EXPECT_TRUE(error.hasDomainAndCode(CocoaErrorDomain, CoderInvalidValueError));

    EXPECT_TRUE(KeyedArchiver::archivedDataWithRootObject(
                    QVariant::fromValue(CodingPtr(std::make_shared<Refuser>())), false, &error)
                    .isEmpty());
    EXPECT_TRUE(error.hasDomainAndCode(QStringLiteral("TestDomain"), 9));
}

// An invalid result alone does not mean failure: a missing "root" is read as nil. Callers that
// must tell the two apart have to look at the error as well.
TEST(KeyedUnarchiver, RootUnderAnotherKeyIsNilWithoutError)
{
    KeyedArchiver archiver;
    archiver.encodeObject(QStringLiteral("x"), QStringLiteral("object"));
    Error error;
    EXPECT_FALSE(
        KeyedUnarchiver::unarchivedObject(archiver.encodedData(), true, {}, &error).isValid());
    EXPECT_TRUE(error.isNull());
}

TEST(KeyedUnarchiver, FactoryFailureFailsTheDecoding)
{
    // Slot 0 is the nil object, slot 1 the instance and slot 2 its class entry, so "root" refers
    // to 1 and "$class" to 2. Secure coding is off, since it would refuse the class, with an empty
    // allow-list, before the factory could fail.
    const QVariantMap archive {
        { QStringLiteral("$archiver"), QStringLiteral("NSKeyedArchiver") },
        { QStringLiteral("$version"), qint64(100000) },
        { QStringLiteral("$top"), QVariantMap { { QStringLiteral("root"), uid(1) } } },
        { QStringLiteral("$objects"),
          QVariantList {
              QStringLiteral("$null"), QVariantMap { { QStringLiteral("$class"), uid(2) } },
              QVariantMap {
                  { QStringLiteral("$classname"), QStringLiteral("TKFailing") },
                  { QStringLiteral("$classes"), QVariantList { QStringLiteral("TKFailing") } } } } }
    };
    Error error;
    EXPECT_FALSE(KeyedUnarchiver::unarchivedObject(
                     PropertyList::toData(archive, PropertyList::Format::Binary), false, {}, &error)
                     .isValid());
    EXPECT_TRUE(error.hasDomainAndCode(QStringLiteral("TestDomain"), 5));
}

// --- secure coding -----------------------------------------------------------------------------

struct SecureCase
{
    // The allowed names are given to the unarchiver as they stand; decodes tells whether the
    // object must come through or end in a corrupt-archive error.
    const char *name;
    bool secure;
    QStringList allowed;
    bool decodes;
};

class KeyedUnarchiverSecureCoding : public ::testing::TestWithParam<SecureCase>
{
};

TEST_P(KeyedUnarchiverSecureCoding, AdmitsOnlyAllowedClasses)
{
    // The archive is written without secure coding in every case, so that the outcome depends on
    // the reading side alone.
    auto holder = std::make_shared<TextHolder>();
    holder->text = QStringLiteral("t");
    // The custom object sits inside a standard collection: the allow-list covers the graph.
    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(
        QVariantList { QVariant::fromValue(CodingPtr(holder)) }, false);
    Error error;
    const QVariant back
        = KeyedUnarchiver::unarchivedObject(data, GetParam().secure, GetParam().allowed, &error);
    // A refused object inside the list makes the whole result invalid. The list does not come back
    // with a gap in its place.
    EXPECT_EQ(back.isValid(), GetParam().decodes);
    if (!GetParam().decodes) {
        EXPECT_TRUE(error.hasDomainAndCode(CocoaErrorDomain, CoderReadCorruptError));
    } else {
        EXPECT_TRUE(error.isNull());
    }
}

// Standard collections need no entry in the allow-list: the surrounding array is never named in
// it, yet two secure cases decode. The last case has an empty list too and still succeeds, because
// the list has no effect when secure coding is off.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyedUnarchiverSecureCoding,
    ::testing::Values(
        SecureCase { "NotAllowed", true, {}, false },
        SecureCase { "OtherClassAllowed", true, { QStringLiteral("TKSample") }, false },
        SecureCase { "AllowedByName", true, { QStringLiteral("TKTextHolder") }, true },
        SecureCase { "AllowedByRegisteredBase", true, { QStringLiteral("TKHolderBase") }, true },
        SecureCase { "NotSecure", false, {}, true }),
    [](const auto &info) { return std::string(info.param.name); });

// The archive's own "$classes" list is not trusted to admit a class.
TEST(KeyedUnarchiver, ArchivedClassListDoesNotAdmitAClass)
{
    // The instance is a TKSample whose class list also claims NSArray, a class that secure coding
    // admits without being asked. If that claim counted, the object would pass the empty
    // allow-list; the class was registered with no bases, so it must be refused.
    const QVariantMap archive {
        { QStringLiteral("$archiver"), QStringLiteral("NSKeyedArchiver") },
        { QStringLiteral("$version"), qint64(100000) },
        { QStringLiteral("$top"), QVariantMap { { QStringLiteral("root"), uid(1) } } },
        { QStringLiteral("$objects"),
          QVariantList { QStringLiteral("$null"),
                         QVariantMap { { QStringLiteral("$class"), uid(2) } },
                         QVariantMap { { QStringLiteral("$classname"), QStringLiteral("TKSample") },
                                       { QStringLiteral("$classes"),
                                         QVariantList { QStringLiteral("TKSample"),
                                                        QStringLiteral("NSArray") } } } } }
    };
    Error error;
    EXPECT_FALSE(KeyedUnarchiver::unarchivedObject(
                     PropertyList::toData(archive, PropertyList::Format::Binary), true, {}, &error)
                     .isValid());
    EXPECT_TRUE(error.hasDomainAndCode(CocoaErrorDomain, CoderReadCorruptError));
}

// A string has no class entry in the archive, so the unarchiver must derive "NSString" from the
// stored value. That name passes, and "NSArray" is refused although both are standard classes: the
// list given to this call is checked against the object itself.
TEST(KeyedUnarchiver, DecodeOfClassesChecksTheObjectItself)
{
    KeyedArchiver archiver(true);
    archiver.encodeObject(QStringLiteral("text"), QStringLiteral("root"));
    const QByteArray data = archiver.encodedData();
    {
        KeyedUnarchiver unarchiver(data);
        unarchiver.setRequiresSecureCoding(true);
        EXPECT_EQ(unarchiver.decodeObjectOfClassesForKey({ QStringLiteral("NSString") },
                                                         QStringLiteral("root")),
                  QVariant(QStringLiteral("text")));
    }
    // A fresh unarchiver, so that the error checked below can come from this one decode alone.
    KeyedUnarchiver unarchiver(data);
    unarchiver.setRequiresSecureCoding(true);
    EXPECT_FALSE(
        unarchiver
            .decodeObjectOfClassesForKey({ QStringLiteral("NSArray") }, QStringLiteral("root"))
            .isValid());
    EXPECT_TRUE(unarchiver.error().hasDomainAndCode(CocoaErrorDomain, CoderReadCorruptError));
}

// --- scalars -----------------------------------------------------------------------------------

enum class ScalarKind { Bool, Int32, Int64, Double };

// One stored value, the method that reads it and the outcome. expected is a double for every kind;
// the integers used are small enough to be held exactly.
struct ScalarCase
{
    const char *name;
    QVariant stored; // invalid: the key is absent
    ScalarKind kind;
    double expected;
    bool fails;
};

class KeyedUnarchiverScalars : public ::testing::TestWithParam<ScalarCase>
{
};

// Builds the archive by hand, because the encoder would not write a mismatch such as text under a
// key that is then read as an integer. The scalar lies directly in "$top".
TEST_P(KeyedUnarchiverScalars, DecodeWithFallbacksAndTypeChecks)
{
    const ScalarCase &c = GetParam();
    QVariantMap top;
    // A property list cannot hold an invalid variant, so the absent value is tested by leaving out
    // the key.
    if (c.stored.isValid())
        top.insert(QStringLiteral("k"), c.stored);
    const QVariantMap archive { { QStringLiteral("$archiver"), QStringLiteral("NSKeyedArchiver") },
                                { QStringLiteral("$version"), qint64(100000) },
                                { QStringLiteral("$top"), top },
                                { QStringLiteral("$objects"),
                                  QVariantList { QStringLiteral("$null") } } };
    KeyedUnarchiver unarchiver(PropertyList::toData(archive, PropertyList::Format::Binary));
    // Makes sure that the frame of the archive is accepted, so that a later error can be put down
    // to the scalar.
    ASSERT_TRUE(unarchiver.error().isNull());
    double value = 0;
    // Each kind calls its own decode method, and the result is brought to double for one common
    // comparison. Bool becomes 1 or 0.
    switch (c.kind) {
    case ScalarKind::Bool:
        value = unarchiver.decodeBoolForKey(QStringLiteral("k")) ? 1 : 0;
        break;
    case ScalarKind::Int32:
        value = unarchiver.decodeInt32ForKey(QStringLiteral("k"));
        break;
    case ScalarKind::Int64:
        value = double(unarchiver.decodeInt64ForKey(QStringLiteral("k")));
        break;
    case ScalarKind::Double:
        value = unarchiver.decodeDoubleForKey(QStringLiteral("k"));
        break;
    }
    // Checked for failing cases as well: a refused scalar must be returned as 0, not as a
    // truncated or partly converted number.
    EXPECT_EQ(value, c.expected);
    EXPECT_EQ(!unarchiver.error().isNull(), c.fails);
    if (c.fails) {
        EXPECT_TRUE(unarchiver.error().hasDomainAndCode(CocoaErrorDomain, CoderReadCorruptError));
    }
}

// Absent keys give zero without an error. Numbers convert when they fit: the integer 2 is true,
// and -2.75 becomes -2, cut towards zero and not rounded to -3. 2^40 does not fit 32 bits and 1e30
// does not fit 64, so both fail. Text is not parsed, not even "12", and a reference is no scalar,
// even the one to the nil object.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyedUnarchiverScalars,
    ::testing::Values(ScalarCase { "AbsentBool", QVariant(), ScalarKind::Bool, 0, false },
                      ScalarCase { "AbsentInt32", QVariant(), ScalarKind::Int32, 0, false },
                      ScalarCase { "AbsentDouble", QVariant(), ScalarKind::Double, 0, false },
                      ScalarCase { "IntegerAsBool", qint64(2), ScalarKind::Bool, 1, false },
                      ScalarCase { "BoolAsInteger", true, ScalarKind::Int64, 1, false },
                      ScalarCase { "RealTruncatedToInteger", -2.75, ScalarKind::Int32, -2, false },
                      ScalarCase { "IntegerAsDouble", qint64(5), ScalarKind::Double, 5, false },
                      ScalarCase { "Int32Overflow", qint64(1) << 40, ScalarKind::Int32, 0, true },
                      ScalarCase { "RealTooLargeForInteger", 1e30, ScalarKind::Int64, 0, true },
                      ScalarCase { "StringAsInteger", QStringLiteral("12"), ScalarKind::Int64, 0,
                                   true },
                      ScalarCase { "ReferenceAsBool", uid(0), ScalarKind::Bool, 0, true },
                      ScalarCase { "DataAsDouble", QByteArray("x"), ScalarKind::Double, 0, true }),
    [](const auto &info) { return std::string(info.param.name); });

// --- hostile archives --------------------------------------------------------------------------

QVariantMap classEntry(const char *name)
{
    return { { QStringLiteral("$classname"), QString::fromLatin1(name) },
             { QStringLiteral("$classes"),
               QVariantList { QString::fromLatin1(name), QStringLiteral("NSObject") } } };
}

// Adds the class reference to a copy of the given entries. classIndex counts within the finished
// object table, where slot 0 is taken by "$null".
QVariantMap instance(quint64 classIndex, QVariantMap entries = {})
{
    entries.insert(QStringLiteral("$class"), uid(classIndex));
    return entries;
}

// Because "$null" is put in front, the first object passed has index 1, the second index 2 and so
// on. The default root is therefore the first object, and references inside the objects must be
// counted the same way.
QVariantMap archiveOf(const QVariantList &objects, const QVariant &root = uid(1))
{
    QVariantList all { QStringLiteral("$null") };
    all += objects;
    return { { QStringLiteral("$archiver"), QStringLiteral("NSKeyedArchiver") },
             { QStringLiteral("$version"), qint64(100000) },
             { QStringLiteral("$top"), QVariantMap { { QStringLiteral("root"), root } } },
             { QStringLiteral("$objects"), all } };
}

// This and with() take the map by value and return the changed copy, so the shared validArray
// keeps its contents from case to case.
QVariantMap without(QVariantMap map, const char *key)
{
    map.remove(QString::fromLatin1(key));
    return map;
}

QVariantMap with(QVariantMap map, const char *key, const QVariant &value)
{
    map.insert(QString::fromLatin1(key), value);
    return map;
}

// Arrays nested \a depth deep: object i holds object i + 1.
QVariantMap deepArchive(int depth)
{
    // The class entry takes slot 1, so array i lies in slot i + 2 and refers to slot i + 3. With
    // depth 2 the slots 2 and 3 hold references to 3 and 4, and slot 4 is the empty array: depth +
    // 1 arrays in all.
    QVariantList objects { classEntry("NSArray") };
    for (int i = 0; i < depth; ++i)
        objects.append(instance(
            1, { { QStringLiteral("NS.objects"), QVariantList { uid(quint64(i) + 3) } } }));
    // Closes the chain. Without it the last reference would point beyond the object table, and the
    // archive would be refused for that and not for its depth.
    objects.append(instance(1, { { QStringLiteral("NS.objects"), QVariantList {} } }));
    return archiveOf(objects, uid(2));
}

// Arrays that each hold the next one twice: few objects, 2^levels references when walked.
QVariantMap sharingArchive(int levels)
{
    // Same slots as in deepArchive(). With 2 levels the root refers to slot 3 twice and slot 3 to
    // slot 4 twice, so three arrays make four paths to the innermost one.
    QVariantList objects { classEntry("NSArray") };
    for (int i = 0; i < levels; ++i)
        objects.append(instance(1,
                                { { QStringLiteral("NS.objects"),
                                    QVariantList { uid(quint64(i) + 3), uid(quint64(i) + 3) } } }));
    objects.append(instance(1, { { QStringLiteral("NS.objects"), QVariantList {} } }));
    return archiveOf(objects, uid(2));
}

// An archive of arrays: arrays[i] lists the arrays that array i holds; the first is the root.
QVariantMap arraysArchive(const QList<QList<int>> &arrays)
{
    // Slot 1 is the class entry, so array number n lies in slot n + 2: a first array that lists 1
    // and 11 refers to slots 3 and 13. The numbers are not checked here; one without an array
    // becomes a reference out of range.
    QVariantList objects { classEntry("NSArray") };
    for (const QList<int> &held : arrays) {
        QVariantList references;
        for (int index : held)
            references.append(uid(quint64(index) + 2));
        objects.append(instance(1, { { QStringLiteral("NS.objects"), references } }));
    }
    return archiveOf(objects, uid(2));
}

// The root reaches its deepest array \a levels deep only through a shared one.
QVariantMap sharedReachedAtArchive(int levels)
{
    // The root takes 1 level, the second chain levels - 11 and the shared chain 10, which adds up
    // to levels. The shared chain is listed first in the root and so is also reachable at a
    // shallow depth; a limit checked just on that first visit would miss the deep one. levels must
    // be at least 12, or the root refers to an array that is not there.
    return arraysArchive(ArchiveShapes::sharedReachedAt(levels));
}

// The error code defaults to the corrupt-archive one; cases whose required entry is absent name
// the value-not-found code instead.
struct HostileArchiveCase
{
    const char *name;
    QVariant archive; // a property list, or QByteArray for raw bytes
    qint64 code = CoderReadCorruptError;
};

class KeyedUnarchiverHostile : public ::testing::TestWithParam<HostileArchiveCase>
{
};

// Secure coding is off, so that a refusal is due to the damage in the archive and not to the empty
// allow-list.
TEST_P(KeyedUnarchiverHostile, FailsWithCoderError)
{
    const HostileArchiveCase &c = GetParam();
    // Byte arrays go to the unarchiver as they are, which allows input that is no property list at
    // all; everything else is serialised first.
    const QByteArray data = c.archive.typeId() == QMetaType::QByteArray
        ? c.archive.toByteArray()
        : PropertyList::toData(c.archive, PropertyList::Format::Binary);
    // An empty result means that the case itself could not be written. Without this check the
    // unarchiver would refuse the empty data, and the test could pass without ever trying the
    // intended damage.
    ASSERT_TRUE(c.archive.typeId() == QMetaType::QByteArray || !data.isEmpty());
    Error error;
    const QVariant value = KeyedUnarchiver::unarchivedObject(data, false, {}, &error);
    EXPECT_FALSE(value.isValid()) << ::testing::PrintToString(value);
    EXPECT_TRUE(error.hasDomainAndCode(CocoaErrorDomain, c.code))
        << error.debugDescription().toStdString();
}

// A correct archive with an empty array in slot 1 and its class in slot 2. The cases that use it
// change one top-level entry each, so that entry is the one cause of the refusal.
const QVariantMap validArray = archiveOf(
    { instance(2, { { QStringLiteral("NS.objects"), QVariantList {} } }), classEntry("NSArray") });

// In these archives slot 1 is the first object listed. "ArrayContainsItself" thus has its element
// refer to 1, and "IndirectCycle" goes from 1 to 2 and back. "KeysAndValuesDiffer" has two keys
// for one value. "RectMalformed" lacks the height, and the UUID has 15 bytes where 16 are needed.
// An entry of the wrong type or range counts as corrupt; a required entry that is absent, as in
// the last four cases, gives the value-not-found code.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyedUnarchiverHostile,
    ::testing::Values(
        HostileArchiveCase { "NotAPropertyList", QByteArray("\x01\x02garbage") },
        HostileArchiveCase {
            "Truncated",
            KeyedArchiver::archivedDataWithRootObject(QVariantList { qint64(1) }, false)
                .chopped(5) },
        HostileArchiveCase { "NotADictionary", QVariantList {} },
        HostileArchiveCase { "MissingTop", without(validArray, "$top") },
        HostileArchiveCase { "TopNotADictionary",
                             with(validArray, "$top", QStringLiteral("root")) },
        HostileArchiveCase { "MissingObjects", without(validArray, "$objects") },
        HostileArchiveCase { "WrongArchiver",
                             with(validArray, "$archiver", QStringLiteral("NSArchiver")) },
        HostileArchiveCase { "VersionNotInteger",
                             with(validArray, "$version", QStringLiteral("100000")) },
        HostileArchiveCase { "ObjectsWithoutNullFirst",
                             with(validArray, "$objects", QVariantList { qint64(1) }) },
        HostileArchiveCase { "RootNotAReference", archiveOf({}, qint64(1)) },
        HostileArchiveCase { "RootOutOfRange", archiveOf({}, uid(99)) },
        HostileArchiveCase { "ClassOutOfRange", archiveOf({ instance(42) }) },
        HostileArchiveCase { "ClassIsNullObject", archiveOf({ instance(0) }) },
        HostileArchiveCase { "ClassNotADictionary",
                             archiveOf({ instance(2), QStringLiteral("NSArray") }) },
        HostileArchiveCase {
            "ClassWithoutName",
            archiveOf({ instance(2), without(classEntry("NSArray"), "$classname") }) },
        HostileArchiveCase {
            "ObjectWithoutClass",
            archiveOf({ QVariantMap { { QStringLiteral("NS.objects"), QVariantList {} } } }) },
        HostileArchiveCase { "ObjectIsAnArray", archiveOf({ QVariantList {} }) },
        HostileArchiveCase { "ObjectIsAReference", archiveOf({ uid(1) }) },
        HostileArchiveCase { "UnknownClass",
                             archiveOf({ instance(2), classEntry("TKNoSuchClass") }) },
        HostileArchiveCase {
            "ArrayContainsItself",
            archiveOf({ instance(2, { { QStringLiteral("NS.objects"), QVariantList { uid(1) } } }),
                        classEntry("NSArray") }) },
        HostileArchiveCase {
            "IndirectCycle",
            archiveOf({ instance(3, { { QStringLiteral("NS.objects"), QVariantList { uid(2) } } }),
                        instance(3, { { QStringLiteral("NS.objects"), QVariantList { uid(1) } } }),
                        classEntry("NSMutableArray") }) },
        HostileArchiveCase {
            "ElementOutOfRange",
            archiveOf(
                { instance(2, { { QStringLiteral("NS.objects"), QVariantList { uid(1000000) } } }),
                  classEntry("NSArray") }) },
        HostileArchiveCase {
            "ElementNotAReference",
            archiveOf({ instance(2,
                                 { { QStringLiteral("NS.objects"), QVariantList { qint64(3) } } }),
                        classEntry("NSArray") }) },
        HostileArchiveCase {
            "ElementIsNil",
            archiveOf({ instance(2, { { QStringLiteral("NS.objects"), QVariantList { uid(0) } } }),
                        classEntry("NSArray") }) },
        HostileArchiveCase {
            "ObjectsNotAnArray",
            archiveOf({ instance(2, { { QStringLiteral("NS.objects"), QStringLiteral("x") } }),
                        classEntry("NSArray") }) },
        HostileArchiveCase {
            "KeysAndValuesDiffer",
            archiveOf({ instance(2,
                                 { { QStringLiteral("NS.keys"), QVariantList { uid(3), uid(3) } },
                                   { QStringLiteral("NS.objects"), QVariantList { uid(3) } } }),
                        classEntry("NSDictionary"), QStringLiteral("k") }) },
        HostileArchiveCase {
            "KeyNotAString",
            archiveOf({ instance(2,
                                 { { QStringLiteral("NS.keys"), QVariantList { uid(3) } },
                                   { QStringLiteral("NS.objects"), QVariantList { uid(3) } } }),
                        classEntry("NSDictionary"), qint64(7) }) },
        HostileArchiveCase {
            "DateWithTextTime",
            archiveOf({ instance(2, { { QStringLiteral("NS.time"), QStringLiteral("now") } }),
                        classEntry("NSDate") }) },
        HostileArchiveCase { "DateOutOfRange",
                             archiveOf({ instance(2, { { QStringLiteral("NS.time"), 1e300 } }),
                                         classEntry("NSDate") }) },
        HostileArchiveCase {
            "UUIDOfWrongSize",
            archiveOf({ instance(2, { { QStringLiteral("NS.uuidbytes"), QByteArray(15, 'x') } }),
                        classEntry("NSUUID") }) },
        HostileArchiveCase { "MutableDataWithoutData",
                             archiveOf({ instance(2, { { QStringLiteral("NS.data"), qint64(1) } }),
                                         classEntry("NSMutableData") }) },
        HostileArchiveCase { "RectMalformed",
                             archiveOf({ instance(2,
                                                  { { QStringLiteral("NS.special"), qint64(3) },
                                                    { QStringLiteral("NS.rectval"),
                                                      QStringLiteral("{{1, 2}, {3}}") } }),
                                         classEntry("NSValue") }) },
        HostileArchiveCase {
            "RangeWithNegativeLocation",
            archiveOf({ instance(2,
                                 { { QStringLiteral("NS.special"), qint64(4) },
                                   { QStringLiteral("NS.rangeval.location"), qint64(-1) } }),
                        classEntry("NSValue") }) },
        HostileArchiveCase { "RangeLengthAboveSignedRange",
                             archiveOf({ instance(2,
                                                  { { QStringLiteral("NS.special"), qint64(4) },
                                                    { QStringLiteral("NS.rangeval.length"),
                                                      std::numeric_limits<quint64>::max() } }),
                                         classEntry("NSValue") }) },
        HostileArchiveCase {
            "UnsupportedValueKind",
            archiveOf({ instance(2, { { QStringLiteral("NS.special"), qint64(12) } }),
                        classEntry("NSValue") }) },
        HostileArchiveCase { "NestedTooDeeply", deepArchive(KeyedUnarchiver::maximumDepth + 5) },
        HostileArchiveCase { "NestedOneLevelTooDeeply",
                             deepArchive(KeyedUnarchiver::maximumDepth) },
        HostileArchiveCase { "SharedObjectReachedTooDeep",
                             sharedReachedAtArchive(KeyedUnarchiver::maximumDepth + 1) },
        HostileArchiveCase { "ExponentialSharing", sharingArchive(40) },
        HostileArchiveCase { "DateWithoutTime", archiveOf({ instance(2), classEntry("NSDate") }),
                             CoderValueNotFoundError },
        HostileArchiveCase { "ArrayWithoutObjects",
                             archiveOf({ instance(2), classEntry("NSArray") }),
                             CoderValueNotFoundError },
        HostileArchiveCase {
            "DictionaryWithoutKeys",
            archiveOf({ instance(2, { { QStringLiteral("NS.objects"), QVariantList {} } }),
                        classEntry("NSDictionary") }),
            CoderValueNotFoundError },
        HostileArchiveCase { "ValueWithoutKind", archiveOf({ instance(2), classEntry("NSValue") }),
                             CoderValueNotFoundError }),
    [](const auto &info) { return std::string(info.param.name); });

// deepArchive() makes one array more than its argument, so maximumDepth - 1 gives exactly
// maximumDepth nested arrays. "NestedOneLevelTooDeeply" is the same archive with one more, and
// together they pin the limit.
TEST(KeyedUnarchiver, DeepestAllowedNestingDecodes)
{
    Error error;
    const QByteArray data = PropertyList::toData(deepArchive(KeyedUnarchiver::maximumDepth - 1),
                                                 PropertyList::Format::Binary);
    EXPECT_TRUE(KeyedUnarchiver::unarchivedObject(data, true, {}, &error).isValid())
        << error.debugDescription().toStdString();
}

// Whatever decodes archives again and decodes to the same graph, and whatever the archiver
// writes decodes: both hold the unarchiver's depth limit, a shared object counted at every place
// it is reached from.
TEST(KeyedArchiver, DepthLimitIsTheUnarchiversOne)
{
    const int limit = KeyedUnarchiver::maximumDepth;
    // Both archives reach exactly the limit, the first as a single chain, the second just along
    // the path through its shared arrays. The writer must accept what the reader did, in both
    // shapes.
    for (const QVariantMap &archive : { deepArchive(limit - 1), sharedReachedAtArchive(limit) }) {
        Error error;
        const QVariant root = KeyedUnarchiver::unarchivedObject(
            PropertyList::toData(archive, PropertyList::Format::Binary), false, {}, &error);
        ASSERT_TRUE(root.isValid()) << error.debugDescription().toStdString();
        const QByteArray again = KeyedArchiver::archivedDataWithRootObject(root, false, &error);
        ASSERT_FALSE(again.isEmpty()) << error.debugDescription().toStdString();
        // Comparing with the first decoded value shows that the second archive kept the graph, not
        // merely that it could be read.
        EXPECT_TRUE(KeyedUnarchiver::unarchivedObject(again, false) == root);
    }

    QVariant nestedLists = QVariantList {};
    // The innermost list counts as the first level, so limit - 1 wrappings give exactly limit
    // levels. The list is built directly and not decoded, which tests the writer's own count.
    for (int i = 1; i < limit; ++i)
        nestedLists = QVariantList { nestedLists };
    Error error;
    const QByteArray atLimit
        = KeyedArchiver::archivedDataWithRootObject(nestedLists, false, &error);
    ASSERT_FALSE(atLimit.isEmpty()) << error.debugDescription().toStdString();
    EXPECT_TRUE(KeyedUnarchiver::unarchivedObject(atLimit, false) == nestedLists);
    // One more wrapping exceeds the limit. The writer must fail here with its invalid-value error,
    // since it would otherwise produce an archive that the reader refuses.
    EXPECT_TRUE(
        KeyedArchiver::archivedDataWithRootObject(QVariantList { nestedLists }, false, &error)
            .isEmpty());
    EXPECT_TRUE(error.hasDomainAndCode(CocoaErrorDomain, CoderInvalidValueError));
}

// A graph decoded with shared parts is archived with them shared, not once per reference.
TEST(KeyedArchiver, SharedValuesAreArchivedOnce)
{
    // The archive holds 17 arrays. Written once per reference they would become 1 + 2 + 4 and so
    // on up to 65536, or 131071 arrays in all, which could not fit the 2000 bytes allowed below.
    Error error;
    const QVariant root = KeyedUnarchiver::unarchivedObject(
        PropertyList::toData(sharingArchive(16), PropertyList::Format::Binary), false, {}, &error);
    ASSERT_TRUE(root.isValid()) << error.debugDescription().toStdString();
    const QByteArray again = KeyedArchiver::archivedDataWithRootObject(root, false, &error);
    ASSERT_FALSE(again.isEmpty()) << error.debugDescription().toStdString();
    EXPECT_LT(again.size(), 2000);
    EXPECT_TRUE(KeyedUnarchiver::unarchivedObject(again, false) == root);

    // The blob is used four times: twice in the list, once in the set and once in the dictionary.
    // Four copies would need 16384 bytes; the bound of 8192 leaves room for one copy and the
    // structure around it, but not for two.
    const QByteArray blob(4096, 'x');
    const QVariantList values { blob, blob, QVariant::fromValue(ArchivedSet { { blob } }),
                                QVariantMap { { QStringLiteral("k"), blob } } };
    const QByteArray archived = KeyedArchiver::archivedDataWithRootObject(values, false, &error);
    EXPECT_LT(archived.size(), 2 * 4096);
    EXPECT_TRUE(KeyedUnarchiver::unarchivedObject(archived, false) == QVariant(values));
}

TEST(KeyedUnarchiver, ModestSharingDecodesAndStaysShared)
{
    Error error;
    // Twelve levels give 4096 paths to the innermost array, still within what the unarchiver
    // accepts, while the 40 levels of "ExponentialSharing" must be refused. A limit on total work
    // has to leave room for sharing of this size.
    const QVariant root = KeyedUnarchiver::unarchivedObject(
        PropertyList::toData(sharingArchive(12), PropertyList::Format::Binary), true, {}, &error);
    ASSERT_TRUE(root.isValid()) << error.debugDescription().toStdString();
    EXPECT_EQ(root.toList().size(), 2);
}

// Every truncation and single-byte corruption of a real archive is handled without a crash.
TEST(KeyedUnarchiver, DamagedArchivesNeverCrash)
{
    // The object has scalars, text and a nested list, so the damage below reaches several kinds of
    // entry as well as the table structure around them.
    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(
        QVariant::fromValue(CodingPtr(
            sample(QStringLiteral("x"), QVariantList { qint64(1), QStringLiteral("y") }))),
        false);
    // Every proper prefix must fail, from the empty one up to the archive short of its last byte.
    // A binary property list keeps its trailer at the end, so no shortened copy is complete.
    for (qsizetype length = 0; length < data.size(); ++length) {
        Error error;
        EXPECT_FALSE(
            KeyedUnarchiver::unarchivedObject(data.left(length), false, {}, &error).isValid());
        EXPECT_FALSE(error.isNull());
    }
    for (qsizetype at = 0; at < data.size(); ++at) {
        // Each round starts from a fresh copy, so exactly one bit differs from the real archive:
        // the lowest one of the byte at this position.
        QByteArray damaged = data;
        damaged[at] = char(damaged[at] ^ 0x01);
        Error error;
        // Some flips just alter a number or a letter and leave a readable archive, so success is
        // allowed here, unlike for the shortened copies. What must not happen is a valid value
        // together with an error.
        const QVariant value = KeyedUnarchiver::unarchivedObject(damaged, false, {}, &error);
        // A flip in the key "root" legitimately yields nil without an error.
        EXPECT_FALSE(value.isValid() && !error.isNull()) << "byte " << at;
    }
}

} // namespace
