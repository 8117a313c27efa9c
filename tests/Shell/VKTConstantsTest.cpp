// The shared constants that carry rules: the file-type lists (order and the linked subset), the
// local user's identity (made once, kept, replaced when damaged), the text-editing argument, the
// entity number padding, and the no-updates marker's place.

#include "Shell/VKTConstants.h"

#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/UserDefaults.h"

#include "TestSupport/TavrelTest.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

TEST(VKTConstantsTest, FileTypesInOfferingOrder)
{
    const QStringList &all = VKTConstants::importableDocumentFiletypes();
    ASSERT_EQ(all.size(), 21);
    EXPECT_EQ(all.first(), u"public.jpeg"_s);
    EXPECT_EQ(all.at(13), u"wav"_s);
    EXPECT_EQ(all.last(), u"txt"_s);
    const QStringList &linked = VKTConstants::importableLinkedDocumentFiletypes();
    // The linked types are one unbroken run, indexes 7 to 13 of the full list, so "wav" at 13 is
    // the last of them. Inserting or moving a type before or inside that run breaks this.
    EXPECT_EQ(linked, all.mid(7, 7));
}

TEST(VKTConstantsTest, LocalUserIdentityIsMadeOnceAndKept)
{
    QTemporaryDir folder;
    Platform::UserDefaults defaults(folder.filePath(u"defaults.ini"_s));
    const QUuid first = VKTConstants::localUserUUIDInDefaults(defaults);
    EXPECT_FALSE(first.isNull());
    const QString stored = defaults.stringForKey(u"VKTLocalUserUUID"_s);
    // 32 hexadecimal digits and four hyphens make 36 characters, so the text is stored without
    // braces, and in upper case.
    EXPECT_EQ(stored.size(), 36);
    EXPECT_EQ(stored, stored.toUpper());
    EXPECT_EQ(VKTConstants::localUserUUIDInDefaults(defaults), first);
    // A value that does not parse is replaced and the new identity is stored, so later calls agree
    // on it.
    defaults.setObject(u"not a uuid"_s, u"VKTLocalUserUUID"_s);
    const QUuid replaced = VKTConstants::localUserUUIDInDefaults(defaults);
    EXPECT_NE(replaced, first);
    EXPECT_EQ(QUuid::fromString(defaults.stringForKey(u"VKTLocalUserUUID"_s)), replaced);
    EXPECT_EQ(VKTConstants::localUserUUID(), VKTConstants::localUserUUID());
}

TEST(VKTConstantsTest, TextEditingArgument)
{
    EXPECT_TRUE(VKTConstants::isTextEditingEnabledForArguments(
        { u"Tavrel"_s, u"-com.tavrel.TextEditingEnabled"_s }));
    // The argument must match as a whole: a longer one that merely begins with it does not switch
    // editing on.
    EXPECT_FALSE(VKTConstants::isTextEditingEnabledForArguments(
        { u"Tavrel"_s, u"-com.tavrel.TextEditingEnabled=NO"_s }));
}

TEST(VKTConstantsTest, EntityNumbersArePaddedWithFigureSpaces)
{
    const VKTEntityNumberFormatter &formatter = VKTConstants::entityNumberFormatter();
    // The width is four: 7 gets three figure spaces, which are as wide as a digit, and 12345 is
    // not cut. The escape takes exactly four hexadecimal digits, so the last 7 is the number
    // itself.
    EXPECT_EQ(formatter.stringFromNumber(7), u"\u2007\u2007\u20077"_s);
    EXPECT_EQ(formatter.stringFromNumber(1234), u"1234"_s);
    EXPECT_EQ(formatter.stringFromNumber(12345), u"12345"_s);
}

TEST(VKTConstantsTest, NoUpdatesMarkerIsAHiddenMachineWideFile)
{
    // The dot before the identifier is what hides the file.
    EXPECT_EQ(VKTConstants::URLForNoUpdates().toLocalFile(),
              u"/usr/local/share/."_s + VKTResourceManager::bundleInfo().identifier
                  + u".no-updates"_s);
    EXPECT_FALSE(VKTFeatureMarginIcons);
    EXPECT_FALSE(VKTFeatureDirectImport);
}

} // namespace
