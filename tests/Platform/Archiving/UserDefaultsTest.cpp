// User defaults: the typed getters' conversions and fallbacks for every stored kind (the table
// is the contract callers rely on when a preference file holds something unexpected), the
// layering of registered defaults under persistent values, and exact round trips through the
// settings file for the kinds QSettings alone would turn into strings (integers, booleans, data,
// nested collections, dates), including keys that QSettings would read as groups.

#include "TestSupport/TavrelTest.h"

#include "Platform/Archiving/UserDefaults.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <limits>

using namespace Platform;

namespace {

// Runs a preference store against an INI file in a temporary folder made anew for each fixture
// test. The getter test stores one value under one key and reads it back through each typed
// getter. The persistence tests fill one store, synchronize it, destroy it and open a second one
// on the same path, so the values they compare come from the file and not from memory. One test
// writes the file with QSettings directly, to give the store content of a foreign form. The last
// two tests use the process-wide instance instead, so what they set there outlives them unless it
// is removed.
class UserDefaultsFixture : public ::testing::Test
{
protected:
    QTemporaryDir m_folder;
    // The prefs subfolder does not exist when a test starts, so a store that synchronizes here
    // depends on its parent folder being created.
    QString path() const { return m_folder.filePath(QStringLiteral("prefs/Test.ini")); }
};

// --- getters -----------------------------------------------------------------------------------

struct GetterCase
{
    // Becomes the suffix of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest requires.
    const char *name;
    QVariant stored; // invalid: nothing stored
    bool asBool;
    qint64 asInteger;
    double asDouble;
    QString asString; // null QString: nil
};

class UserDefaultsGetters : public UserDefaultsFixture,
                            public ::testing::WithParamInterface<GetterCase>
{
};

TEST_P(UserDefaultsGetters, ConvertOrFallBack)
{
    const GetterCase &c = GetParam();
    UserDefaults defaults(path());
    // The Absent row must skip the call: setting an invalid variant means removal, which is a
    // different path from a key that was never set.
    if (c.stored.isValid()) {
        ASSERT_TRUE(defaults.setObject(c.stored, QStringLiteral("k")));
    }
    EXPECT_EQ(defaults.boolForKey(QStringLiteral("k")), c.asBool);
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("k")), c.asInteger);
    // Exact comparison holds for these rows: 2.75 and -0.5 have exact binary forms, and 1e300 is
    // the same literal on both sides.
    EXPECT_EQ(defaults.doubleForKey(QStringLiteral("k")), c.asDouble);
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("k")), c.asString);
    // QString treats null and empty as equal, so the comparison above cannot tell a missing string
    // from a stored empty one. This line separates the EmptyString row from Absent.
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("k")).isNull(), c.asString.isNull());
    // Text is not handed out as bytes: the string rows expect null data, just as the Data row
    // expects a null string.
    EXPECT_EQ(defaults.dataForKey(QStringLiteral("k")).isNull(),
              c.stored.typeId() != QMetaType::QByteArray);
    // Emptiness stands for "not an array", which works only while the Array row holds at least one
    // element; a row with an empty list would fail here. The same goes for the dictionary check
    // below.
    EXPECT_EQ(defaults.arrayForKey(QStringLiteral("k")).isEmpty(),
              c.stored.typeId() != QMetaType::QVariantList);
    EXPECT_EQ(defaults.dictionaryForKey(QStringLiteral("k")).isEmpty(),
              c.stored.typeId() != QMetaType::QVariantMap);
}

// Reals lose their fraction toward zero (2.75 gives 2) and clamp at the integer limit (1e300).
// Strings yield their leading number after blanks, so " 42abc" gives 42. A string's boolean does
// not follow from its integer: "YES" and "-0.5" are both true with integer 0. Data, dates and
// collections give zero, false and a null string, even for the byte "1".
INSTANTIATE_TEST_SUITE_P(
    Cases, UserDefaultsGetters,
    ::testing::Values(
        GetterCase { "Absent", QVariant(), false, 0, 0, QString() },
        GetterCase { "True", true, true, 1, 1, QStringLiteral("1") },
        GetterCase { "False", false, false, 0, 0, QStringLiteral("0") },
        GetterCase { "Integer", qint64(-12), true, -12, -12, QStringLiteral("-12") },
        GetterCase { "Zero", qint64(0), false, 0, 0, QStringLiteral("0") },
        GetterCase { "Real", 2.75, true, 2, 2.75, QStringLiteral("2.75") },
        GetterCase { "HugeReal", 1e300, true, std::numeric_limits<qint64>::max(), 1e300,
                     QStringLiteral("1e+300") },
        GetterCase { "StringYES", QStringLiteral("YES"), true, 0, 0, QStringLiteral("YES") },
        GetterCase { "StringTrue", QStringLiteral("true"), true, 0, 0, QStringLiteral("true") },
        GetterCase { "StringNumber", QStringLiteral(" 42abc"), true, 42, 42,
                     QStringLiteral(" 42abc") },
        GetterCase { "StringDecimal", QStringLiteral("-0.5"), true, 0, -0.5,
                     QStringLiteral("-0.5") },
        GetterCase { "StringWord", QStringLiteral("no"), false, 0, 0, QStringLiteral("no") },
        GetterCase { "EmptyString", QString(QLatin1StringView("")), false, 0, 0,
                     QString(QLatin1StringView("")) },
        GetterCase { "Data", QByteArray("1"), false, 0, 0, QString() },
        GetterCase { "Date", QDateTime::fromMSecsSinceEpoch(0, Qt::UTC), false, 0, 0, QString() },
        GetterCase { "Array", QVariantList { qint64(1) }, false, 0, 0, QString() },
        GetterCase { "Dictionary", QVariantMap { { QStringLiteral("a"), true } }, false, 0, 0,
                     QString() }),
    [](const auto &info) { return std::string(info.param.name); });

// --- domains -----------------------------------------------------------------------------------

TEST_F(UserDefaultsFixture, RegisteredDefaultsFillAbsentKeysAndAreNeverStored)
{
    {
        // The inner scope destroys this store before the second one opens the same file.
        UserDefaults defaults(path());
        defaults.registerDefaults({ { QStringLiteral("VKTShowDebugMenu"), true },
                                    { QStringLiteral("Count"), qint64(3) } });
        EXPECT_TRUE(defaults.boolForKey(QStringLiteral("VKTShowDebugMenu")));
        // A persistent value hides the registered 3 without replacing it, which the removal
        // further down relies on.
        defaults.setInteger(5, QStringLiteral("Count"));
        EXPECT_EQ(defaults.integerForKey(QStringLiteral("Count")), 5);
        // The representation merges both layers: the flag comes from the registered defaults, and
        // Count shows the persistent 5.
        EXPECT_EQ(defaults.dictionaryRepresentation(),
                  (QVariantMap { { QStringLiteral("VKTShowDebugMenu"), true },
                                 { QStringLiteral("Count"), qint64(5) } }));
        // Removal takes away only the persistent value, so the registered 3 shows through again.
        defaults.removeObjectForKey(QStringLiteral("Count"));
        EXPECT_EQ(defaults.integerForKey(QStringLiteral("Count")), 3);
        // 6 differs from both the registered 3 and the earlier 5, so reading it after reopening
        // proves that the last write reached the file.
        defaults.setInteger(6, QStringLiteral("Count"));
        ASSERT_TRUE(defaults.synchronize());
    }
    UserDefaults reopened(path());
    // Nothing is registered on this store, so a valid value here would mean the default had leaked
    // into the file or been shared between instances.
    EXPECT_FALSE(reopened.objectForKey(QStringLiteral("VKTShowDebugMenu")).isValid());
    EXPECT_EQ(reopened.integerForKey(QStringLiteral("Count")), 6);
}

TEST_F(UserDefaultsFixture, ValuesRoundTripExactlyThroughTheFile)
{
    // Each entry strains the file format in its own way. The byte string needs its explicit length
    // because it starts with a zero byte. "@" opens QSettings' own type markers, "/" separates its
    // groups, and the largest 64-bit numbers do not fit a double exactly. Single and EmptyList
    // check that short lists stay lists.
    const QVariantMap values {
        { QStringLiteral("VKTRecentProjects"),
          QVariantList {
              QByteArray("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F", 16),
              QByteArray(16, '\xFF') } },
        { QStringLiteral("VKTApplicationFilesPath"), QStringLiteral("/home/u/Tavrel Files") },
        { QStringLiteral("@atSign"), QStringLiteral("@ByteArray(not really)") },
        { QStringLiteral("a/b\\c%d"), true },
        { QStringLiteral("Nested"),
          QVariantMap {
              { QStringLiteral("list"), QVariantList { qint64(1), 2.5, QVariantList {} } },
              { QStringLiteral("empty"), QVariantMap {} } } },
        { QStringLiteral("When"), QDateTime::fromMSecsSinceEpoch(1700000000123LL, Qt::UTC) },
        { QStringLiteral("Big"), std::numeric_limits<qint64>::max() },
        { QStringLiteral("Unsigned"), std::numeric_limits<quint64>::max() },
        { QStringLiteral("Single"), QVariantList { QStringLiteral("one") } },
        { QStringLiteral("EmptyList"), QVariantList {} },
    };
    {
        UserDefaults defaults(path());
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            ASSERT_TRUE(defaults.setObject(*it, it.key())) << it.key().toStdString();
        ASSERT_TRUE(defaults.synchronize());
    }
    UserDefaults reopened(path());
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QVariant back = reopened.objectForKey(it.key());
        EXPECT_EQ(back, *it) << it.key().toStdString();
        // QVariant compares numbers across types, so true would equal an integer 1 read back from
        // the file; only the type check notices the difference.
        EXPECT_EQ(back.typeId(), it->typeId()) << it.key().toStdString();
    }
    // Comparing the whole map also rules out extra keys, such as pieces of "a/b\c%d" split into
    // groups.
    EXPECT_EQ(reopened.dictionaryRepresentation(), values);
}

TEST_F(UserDefaultsFixture, RefusedValuesChangeNothing)
{
    UserDefaults defaults(path());
    defaults.setObject(QStringLiteral("kept"), QStringLiteral("k"));
    EXPECT_FALSE(defaults.setObject(QVariant::fromValue(QList<int> { 1 }), QStringLiteral("k")));
    // The list itself is a storable kind but its element is an invalid date, so the check has to
    // look inside collections.
    EXPECT_FALSE(defaults.setObject(QVariantList { QDateTime() }, QStringLiteral("k")));
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("k")), QStringLiteral("kept"));
    // registerDefaults is not asked for a result here, so the refusal is observed by reading the
    // key.
    defaults.registerDefaults({ { QStringLiteral("bad"), QVariant::fromValue(QList<int> { 1 }) } });
    EXPECT_FALSE(defaults.objectForKey(QStringLiteral("bad")).isValid());
    // An invalid variant is not a refused value: it removes the key and counts as success.
    EXPECT_TRUE(defaults.setObject(QVariant(), QStringLiteral("k")));
    EXPECT_FALSE(defaults.objectForKey(QStringLiteral("k")).isValid());
}

TEST_F(UserDefaultsFixture, UnreadableStoredValueIsNil)
{
    {
        // The scope matters: QSettings writes its pending values when destroyed, before the store
        // opens the file.
        QSettings raw(path(), QSettings::IniFormat);
        // The bytes begin like a binary property list but have no valid body, so recognising the
        // header alone is not enough.
        raw.setValue(QStringLiteral("k"), QByteArray("bplist00garbage"));
        raw.setValue(QStringLiteral("text"), QStringLiteral("plain"));
    }
    UserDefaults defaults(path());
    defaults.registerDefaults({ { QStringLiteral("k"), qint64(9) } });
    // An unreadable value counts as absent, so the lookup goes on to the registered 9 and does not
    // stop at 0.
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("k")), 9);
    EXPECT_TRUE(defaults.stringForKey(QStringLiteral("text")).isNull());
}

TEST(UserDefaults, StandardInstanceLivesInTheConfigFolder)
{
    const QString expected = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + u'/' + QCoreApplication::applicationName() + u".ini";
    EXPECT_EQ(UserDefaults::standardFilePath(), expected);
    EXPECT_EQ(UserDefaults::standardUserDefaults().filePath(), expected);
    // Compares addresses: repeated calls must give one object, so that a value set through one
    // reference is seen through the other.
    EXPECT_EQ(&UserDefaults::standardUserDefaults(), &UserDefaults::standardUserDefaults());
}

// The test harness keeps every standard location inside its sandbox; the shared instance must
// therefore write there and never into the real user's configuration.
TEST(UserDefaults, StandardInstanceWritesInsideTheTestSandbox)
{
    const QString sandbox = TavrelTest::sandboxPath();
    // With an empty sandbox path the prefix tested below would be just "/", which any absolute
    // path matches.
    ASSERT_FALSE(sandbox.isEmpty());
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // The added slash keeps a sibling folder whose name merely begins like the sandbox's from
    // passing.
    EXPECT_TRUE(defaults.filePath().startsWith(sandbox + u'/'))
        << defaults.filePath().toStdString();

    const QString key = QStringLiteral("SandboxProbe");
    defaults.setInteger(1, key);
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_TRUE(QFileInfo::exists(defaults.filePath()));
    // The shared instance and its file outlast this test, so the probe key is removed from both.
    defaults.removeObjectForKey(key);
    EXPECT_TRUE(defaults.synchronize());
}

} // namespace
