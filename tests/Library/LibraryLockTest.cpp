// The library lock "Lock.plist": written for this installation, renewed keeping its creation
// date, refused (and left byte for byte) when it names another installation or cannot be read
// as this installation's — garbage, the wrong types, a file too large to be a lock — and the
// recovery options of both lock errors.

#include "LibraryControllerFixture.h"
#include "TestSupport/TavrelTest.h"

#include "Library/VKTProjectLibraryController.h"
#include "Platform/Archiving/PropertyList.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Error.h"
#include "Shell/VKTConstants.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QUuid>

#include <sys/stat.h>

using namespace LibraryTest;
using Platform::Error;
using Platform::PropertyList;

namespace {

// The lock stores the user's UUID in upper case without braces, whereas QUuid::toString() gives
// lower case. The checks compare text exactly, so both conversions are needed.
QString localUserID()
{
    return VKTConstants::localUserUUID().toString(QUuid::WithoutBraces).toUpper();
}

// Taken lies before Renewed, and both lie well before any run of the tests, so a date that lock()
// writes itself is later than either. The EXPECT_GT checks against Renewed rely on this. UTC keeps
// the comparisons independent of the machine's time zone.
const QDateTime Taken = QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
const QDateTime Renewed = QDateTime(QDate(2021, 6, 7), QTime(8, 9, 10), Qt::UTC);

QByteArray xml(const QVariant &value)
{
    return PropertyList::toData(value, PropertyList::Format::XML);
}

class LibraryLockTest : public ::testing::Test, public LibraryControllerFixture
{
};

TEST_F(LibraryLockTest, ANewLockNamesThisInstallation)
{
    // With a file already there, lock() would renew or refuse it, and the creation of a new lock
    // would go untested.
    ASSERT_FALSE(QFile::exists(lockPath()));
    Error error;
    ASSERT_TRUE(controller->lock(&error)) << error.debugDescription().toStdString();
    const QVariantMap lock = readLock();
    // QVariantMap::keys() returns the keys in ascending order, so the expected list has to be
    // alphabetical. Comparing the whole list also rejects any additional key.
    EXPECT_EQ(lock.keys(),
              (QStringList { QStringLiteral("Computer"), QStringLiteral("CreationDate"),
                             QStringLiteral("ModificationDate"), QStringLiteral("User"),
                             QStringLiteral("UserID") }));
    EXPECT_EQ(lock.value(QStringLiteral("UserID")).toString(), localUserID());
    // A first lock uses one moment for both dates. The key check above rules out that they are
    // equal merely because both are absent.
    EXPECT_EQ(lock.value(QStringLiteral("CreationDate")),
              lock.value(QStringLiteral("ModificationDate")));
    EXPECT_FALSE(lock.value(QStringLiteral("Computer")).toString().isEmpty());
    EXPECT_FALSE(lock.value(QStringLiteral("User")).toString().isEmpty());
    EXPECT_TRUE(QByteArray(readAll(lockPath())).startsWith("<?xml"));
}

struct OwnLockCase
{
    // Becomes the suffix of the generated test's name, so it has to be unique in its table and
    // made of characters GoogleTest accepts there.
    const char *name;
    // A function and not a finished map, because the table is built during static initialization,
    // before main(). The lambda puts off the call of localUserID() until the test body runs.
    std::function<QVariantMap()> lock;
    // True when the planted lock holds a usable CreationDate, which is then Taken. False when
    // lock() has to start a new one.
    bool keepsCreationDate;
};

class LibraryOwnLockTest : public LibraryLockTest, public ::testing::WithParamInterface<OwnLockCase>
{
};

TEST_P(LibraryOwnLockTest, RenewalKeepsTheCreationDate)
{
    // Planted before lock() is called, so that the call meets an existing lock of this
    // installation and has to renew it.
    writeAll(lockPath(), xml(GetParam().lock()));
    Error error;
    ASSERT_TRUE(controller->lock(&error)) << error.debugDescription().toStdString();
    const QVariantMap lock = readLock();
    const QDateTime modified = lock.value(QStringLiteral("ModificationDate")).toDateTime();
    EXPECT_GT(modified, Renewed);
    // For "Complete" the creation date stays at 2020-01-02 03:04:05 while the modification date
    // moves to the present. For "WithoutCreationDate" there is nothing to keep, so the creation
    // date has to equal the new modification date.
    EXPECT_EQ(lock.value(QStringLiteral("CreationDate")).toDateTime(),
              GetParam().keepsCreationDate ? Taken : modified);
    EXPECT_EQ(lock.value(QStringLiteral("UserID")).toString(), localUserID());
}

const OwnLockCase ownLockCases[] = {
    { "Complete",
      [] {
          return QVariantMap { { QStringLiteral("CreationDate"), Taken },
                               { QStringLiteral("ModificationDate"), Renewed },
                               { QStringLiteral("UserID"), localUserID() } };
      },
      true },
    { "LowerCaseUserID",
      [] {
          // Ownership does not depend on the case of the UUID. The renewal writes it back in upper
          // case, as the test compares the result with localUserID().
          return QVariantMap { { QStringLiteral("CreationDate"), Taken },
                               { QStringLiteral("UserID"), localUserID().toLower() } };
      },
      true },
    { "WithoutCreationDate",
      [] {
          return QVariantMap { { QStringLiteral("ModificationDate"), Renewed },
                               { QStringLiteral("UserID"), localUserID() } };
      },
      false },
    { "CreationDateOfTheWrongType",
      [] {
          // A string where a date belongs does not make the lock someone else's; it only costs the
          // creation date, which is then replaced as if it were absent.
          return QVariantMap { { QStringLiteral("CreationDate"), QStringLiteral("2020") },
                               { QStringLiteral("UserID"), localUserID() } };
      },
      false },
};

// The generator turns the case name into the last part of the test name, such as
// Cases/LibraryOwnLockTest.RenewalKeepsTheCreationDate/Complete, so a failure names its case
// instead of an index.
INSTANTIATE_TEST_SUITE_P(Cases, LibraryOwnLockTest, ::testing::ValuesIn(ownLockCases),
                         [](const ::testing::TestParamInfo<OwnLockCase> &info) {
                             return std::string(info.param.name);
                         });

struct OtherLockCase
{
    const char *name;
    // Raw bytes instead of a map, so that a case can also hold contents that are no property list.
    std::function<QByteArray()> bytes;
    // Compared as a prefix. "AnotherUUID" stops after "since " because a formatted date follows,
    // while cases without a usable date can spell out the full sentence with "Unknown".
    const char *usedBy; // the start of the recovery suggestion
};

class LibraryOtherLockTest : public LibraryLockTest,
                             public ::testing::WithParamInterface<OtherLockCase>
{
};

TEST_P(LibraryOtherLockTest, IsRefusedAndLeftAsItWas)
{
    // Built once and kept, since the last check compares the file with exactly these bytes.
    const QByteArray bytes = GetParam().bytes();
    writeAll(lockPath(), bytes);
    Error error;
    EXPECT_FALSE(controller->lock(&error));
    EXPECT_EQ(error.domain(), QStringLiteral("VKTErrorDomain"));
    EXPECT_EQ(error.code(), 137);
    // Finding another holder is not the failure of a lower operation, so there is no underlying
    // error, not even for garbage. An unwritable lock has the same code 137 but does carry one.
    EXPECT_TRUE(error.underlyingError().isNull());
    EXPECT_EQ(error.localizedDescription(),
              QStringLiteral("Library was modified by another user."));
    EXPECT_TRUE(
        error.localizedRecoverySuggestion().startsWith(QString::fromUtf8(GetParam().usedBy)))
        << error.localizedRecoverySuggestion().toStdString();
    // The order is part of the contract: attemptRecovery() takes the position in this list, so 0
    // is Quit, 1 is Continue and 2 is Try Again.
    EXPECT_EQ(error.localizedRecoveryOptions(),
              (QStringList { QStringLiteral("Quit"), QStringLiteral("Continue"),
                             QStringLiteral("Try Again") }));
    EXPECT_EQ(readAll(lockPath()), bytes) << "the other holder's file is untouched";
}

QVariantMap otherLock()
{
    return { { QStringLiteral("CreationDate"), Taken },
             { QStringLiteral("ModificationDate"), Renewed },
             { QStringLiteral("Computer"), QStringLiteral("Lab-PC") },
             { QStringLiteral("User"), QStringLiteral("Ada") },
             { QStringLiteral("UserID"), QStringLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0") } };
}

// insert() replaces an existing value, so the key "UserID" swaps the ID itself, while any other
// key adds to a lock that is validly our own. "TooLargeToBeALock" uses the latter: 70 * 1024 =
// 71680 characters of padding beside the right UserID, so only the size can be the reason for
// refusing it.
QVariantMap ownLockWith(const QString &key, const QVariant &value)
{
    QVariantMap lock { { QStringLiteral("UserID"), localUserID() } };
    lock.insert(key, value);
    return lock;
}

const OtherLockCase otherLockCases[] = {
    { "AnotherUUID", [] { return xml(otherLock()); },
      "The library is marked as used on Lab-PC by Ada since " },
    { "WithoutUserID",
      [] {
          // Computer and CreationDate stay. The message therefore still names Lab-PC, and the two
          // removed values it needs, User and ModificationDate, each turn into "Unknown".
          QVariantMap lock = otherLock();
          lock.remove(QStringLiteral("UserID"));
          lock.remove(QStringLiteral("User"));
          lock.remove(QStringLiteral("ModificationDate"));
          return xml(lock);
      },
      "The library is marked as used on Lab-PC by Unknown since Unknown." },
    { "UserIDNotAUUID",
      [] { return xml(ownLockWith(QStringLiteral("UserID"), QStringLiteral("me"))); },
      "The library is marked as used on Unknown by Unknown since Unknown." },
    { "UserIDInBraces",
      [] {
          // The same UUID in another spelling: braces are refused, although a change of case is
          // accepted for our own lock.
          return xml(ownLockWith(QStringLiteral("UserID"), QString(u'{' + localUserID() + u'}')));
      },
      "The library is marked as used on Unknown" },
    { "UserIDAsData",
      [] { return xml(ownLockWith(QStringLiteral("UserID"), localUserID().toLatin1())); },
      "The library is marked as used on Unknown" },
    { "NamesOfTheWrongType",
      [] {
          QVariantMap lock = otherLock();
          // Each value is judged by itself. The number and the string in place of a date become
          // "Unknown", while User is a proper string and is still shown as Ada.
          lock.insert(QStringLiteral("Computer"), 7);
          lock.insert(QStringLiteral("ModificationDate"), QStringLiteral("yesterday"));
          return xml(lock);
      },
      "The library is marked as used on Unknown by Ada since Unknown." },
    { "NotAPropertyList", [] { return QByteArray("Lock of someone else\n"); },
      "The library is marked as used on Unknown by Unknown since Unknown." },
    { "Empty", [] { return QByteArray(); }, "The library is marked as used on Unknown" },
    { "AnArray", [] { return xml(QVariantList { localUserID() }); },
      "The library is marked as used on Unknown" },
    { "TooLargeToBeALock",
      [] { return xml(ownLockWith(QStringLiteral("Padding"), QString(70 * 1024, u'x'))); },
      "The library is marked as used on Unknown" },
};

INSTANTIATE_TEST_SUITE_P(Cases, LibraryOtherLockTest, ::testing::ValuesIn(otherLockCases),
                         [](const ::testing::TestParamInfo<OtherLockCase> &info) {
                             return std::string(info.param.name);
                         });

// Things at the lock's place that are not a regular file: refused as another user's without
// blocking (a pipe would wait for a writer) and left in place.
struct SpecialLockCase
{
    const char *name;
    // Runs inside the test, when the lock path is known. An ASSERT that fails in it leaves only
    // the lambda, and the test body goes on.
    std::function<void(const QString &path)> make;
};

class LibrarySpecialLockTest : public LibraryLockTest,
                               public ::testing::WithParamInterface<SpecialLockCase>
{
};

TEST_P(LibrarySpecialLockTest, IsRefusedWithoutBlockingAndLeftInPlace)
{
    GetParam().make(lockPath());
    Error error;
    EXPECT_FALSE(controller->lock(&error));
    EXPECT_EQ(error.code(), 137);
    EXPECT_EQ(error.localizedDescription(),
              QStringLiteral("Library was modified by another user."));
    // QFile::exists() follows links and would report the dangling one as absent, so it could not
    // show that the link is still in place.
    EXPECT_TRUE(Platform::FileSystem::exists(lockPath()));
}

const SpecialLockCase specialLockCases[] = {
    { "Pipe", [](const QString &path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path), 0600), 0); } },
    { "Folder", [](const QString &path) { ASSERT_TRUE(QDir().mkpath(path)); } },
    { "DanglingLink",
      [](const QString &path) { ASSERT_TRUE(QFile::link(path + QStringLiteral(".gone"), path)); } },
};

INSTANTIATE_TEST_SUITE_P(Cases, LibrarySpecialLockTest, ::testing::ValuesIn(specialLockCases),
                         [](const ::testing::TestParamInfo<SpecialLockCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(LibraryLockTest, ContinueTakesTheLockOverWithANewCreationDate)
{
    startLibraryStore();
    writeAll(lockPath(), xml(otherLock()));
    Error error;
    ASSERT_FALSE(controller->lock(&error));
    ASSERT_TRUE(error.recoveryAttempter());
    // The result says whether the failed operation has succeeded by now. Trying again meets the
    // same foreign file, so it is false, and the lock still names Lab-PC.
    EXPECT_FALSE(error.recoveryAttempter()->attemptRecovery(error, 2)) << "Try Again: still held";
    EXPECT_EQ(readLock().value(QStringLiteral("Computer")).toString(), QStringLiteral("Lab-PC"));
    EXPECT_EQ(quits, 0);

    // Continue replaces the lock instead of renewing it: the creation date must be later than
    // Renewed, so the other holder's Taken is not carried over.
    EXPECT_TRUE(error.recoveryAttempter()->attemptRecovery(error, 1));
    const QVariantMap lock = readLock();
    EXPECT_EQ(lock.value(QStringLiteral("UserID")).toString(), localUserID());
    EXPECT_GT(lock.value(QStringLiteral("CreationDate")).toDateTime(), Renewed);
    // The options end at index 2, so 3 selects nothing and counts as not recovered.
    EXPECT_FALSE(error.recoveryAttempter()->attemptRecovery(error, 3));
}

TEST_F(LibraryLockTest, QuitEndsTheProcessAndLeavesTheLock)
{
    writeAll(lockPath(), xml(otherLock()));
    Error error;
    ASSERT_FALSE(controller->lock(&error));
    // The result is ignored, because the effect shows in the quits counter and in the lock, which
    // has to keep its holder.
    error.recoveryAttempter()->attemptRecovery(error, 0);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(readLock().value(QStringLiteral("User")).toString(), QStringLiteral("Ada"));
}

TEST_F(LibraryLockTest, AnUnwritableLockFails)
{
    placeApplicationFilesBelowAFile();
    Error error;
    EXPECT_FALSE(controller->lock(&error));
    // The same code as for a lock held by someone else. Only the texts and the underlying error
    // tell the two apart.
    EXPECT_EQ(error.code(), 137);
    EXPECT_EQ(error.localizedDescription(), QStringLiteral("Unable to write to library."));
    EXPECT_EQ(error.localizedRecoverySuggestion(),
              QStringLiteral(
                  "Tavrel is not able to write to library. Maybe the volume is write-protected"));
    EXPECT_FALSE(error.underlyingError().isNull()) << "the write error";
    EXPECT_EQ(error.localizedRecoveryOptions().size(), 3);
    // Continue: the plain removal finds nothing (logged) and the autosave fails again.
    EXPECT_FALSE(error.recoveryAttempter()->attemptRecovery(error, 1));
}

} // namespace
