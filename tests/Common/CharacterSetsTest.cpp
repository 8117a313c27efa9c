// The program's character sets and the localisation helpers. Membership cases sit where the
// sets differ from the platform's or from each other: the no-break spaces, tab and line
// separator, the ends of the control ranges, U+008D (a newline here though no platform set has
// it), and the attachment placeholder. The sizes pin the documented counts, so a member dropped
// or added shows at once.

#include "TestSupport/TavrelTest.h"

#include "Common/NSCharacterSet+VKTAdditions.h"
#include "Common/NSString+VKTLocalization.h"
#include "Platform/Foundation/Error.h"

using namespace VKTAdditions;
using namespace Qt::StringLiterals;
using Platform::CharacterSet;

namespace {

// One row of the membership table: a set, a code point, and whether the set must contain it.
struct MembershipCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits, as GoogleTest requires.
    const char *name;
    // The function that returns the set, not the set itself. The table can be built without
    // touching any set, and a set is fetched when its test runs.
    const CharacterSet &(*set)();
    char32_t codePoint;
    bool member;
};

// Needs no set-up of its own. It exists to carry the row that GetParam hands to the test body.
class Membership : public ::testing::TestWithParam<MembershipCase>
{
};

TEST_P(Membership, AsDocumented)
{
    // The first call goes through the function pointer to get the set. Comparing with the expected
    // flag lets one body cover both members and non-members.
    EXPECT_EQ(GetParam().set().contains(GetParam().codePoint), GetParam().member);
}

// Each row runs as a test of its own, so one failure does not hide the others. Many rows come in
// pairs on either side of a border: for the control set 0x001F is in and 0x0020 is out, then
// 0x009F is in and 0x00A0 is out. A new row should keep to that pattern, with the nearest code
// point that gives the opposite answer.
INSTANTIATE_TEST_SUITE_P(
    CharacterSets, Membership,
    ::testing::Values(
        MembershipCase { "WhitespaceHasNoBreakSpace", vkt_whitespaceCharacterSet, 0x00A0, true },
        MembershipCase { "BreakingLacksNoBreakSpace",
                         vkt_breakingWhitespaceAndNewlineExtendedCharacterSet, 0x00A0, false },
        MembershipCase { "BreakingLacksNarrowNoBreakSpace",
                         vkt_breakingWhitespaceAndNewlineExtendedCharacterSet, 0x202F, false },
        MembershipCase { "BreakingHasSpace", vkt_breakingWhitespaceAndNewlineExtendedCharacterSet,
                         0x0020, true },
        MembershipCase { "BreakingHasLineFeed",
                         vkt_breakingWhitespaceAndNewlineExtendedCharacterSet, 0x000A, true },
        MembershipCase { "ExtendedLacksTab", vkt_whitespaceAndNewlineExtendedCharacterSet, 0x0009,
                         false },
        MembershipCase { "ExtendedLacksSpace", vkt_whitespaceAndNewlineExtendedCharacterSet, 0x0020,
                         false },
        MembershipCase { "ExtendedHasLineSeparator", vkt_whitespaceAndNewlineExtendedCharacterSet,
                         0x2028, true },
        MembershipCase { "ControlLastC0", vkt_controlCharacterSet, 0x001F, true },
        MembershipCase { "ControlLastC1", vkt_controlCharacterSet, 0x009F, true },
        MembershipCase { "ControlNotNoBreakSpace", vkt_controlCharacterSet, 0x00A0, false },
        MembershipCase { "ControlNotSpace", vkt_controlCharacterSet, 0x0020, false },
        MembershipCase { "NewlineNextLine", vkt_newlineCharacterSet, 0x0085, true },
        MembershipCase { "Newline8D", vkt_newlineCharacterSet, 0x008D, true },
        MembershipCase { "NewlineCarriageReturn", vkt_newlineCharacterSet, 0x000D, true },
        MembershipCase { "NewlineNotSpace", vkt_newlineCharacterSet, 0x0020, false },
        MembershipCase { "InvisibleObjectReplacement", vkt_invisibleCharacterSet, 0xFFFC, true },
        MembershipCase { "InvisibleSoftHyphen", vkt_invisibleCharacterSet, 0x00AD, true },
        MembershipCase { "InvisibleNotZeroWidthJoiner", vkt_invisibleCharacterSet, 0x200D, false },
        MembershipCase { "BothHasTab", vkt_whitespaceAndNewlineCharacterSet, 0x0009, true },
        MembershipCase { "BothHas8D", vkt_whitespaceAndNewlineCharacterSet, 0x008D, true },
        MembershipCase { "MetricsHyphen", vkt_analyticsMetricsCharacterSet, u'-', true },
        MembershipCase { "MetricsNotSlash", vkt_analyticsMetricsCharacterSet, u'/', false },
        MembershipCase { "MetricsNotAccented", vkt_analyticsMetricsCharacterSet, 0x00E9, false },
        MembershipCase { "UUIDUpperHex", vkt_UUIDCharacterSet, u'F', true },
        MembershipCase { "UUIDNotG", vkt_UUIDCharacterSet, u'g', false }),
    [](const auto &info) { return std::string(info.param.name); });

// Works together with the membership table: a count alone would miss one member swapped for
// another, and the table alone would miss a change at a code point it does not list.
TEST(CharacterSets, DocumentedSizes)
{
    // Unicode has 65 control characters as well: 32 from 0x0000 to 0x001F and 33 from 0x007F to
    // 0x009F.
    EXPECT_EQ(vkt_controlCharacterSet().count(), 65);
    EXPECT_EQ(vkt_invisibleCharacterSet().count(), 13);
    EXPECT_EQ(vkt_whitespaceCharacterSet().count(), 18);
    EXPECT_EQ(vkt_newlineCharacterSet().count(), 8);
    // Equals 18 + 8, the two counts above. Adding a member to either of those sets will normally
    // mean changing this number too.
    EXPECT_EQ(vkt_whitespaceAndNewlineCharacterSet().count(), 26);
    EXPECT_EQ(vkt_analyticsMetricsCharacterSet().count(), 66);
    EXPECT_EQ(vkt_UUIDCharacterSet().count(), 23);
    // Compares addresses, not contents: repeated calls must return the same object instead of
    // building a new set each time.
    EXPECT_EQ(&vkt_controlCharacterSet(), &vkt_controlCharacterSet());
}

TEST(Localization, AppendsDescriptionAndCode)
{
    using namespace VKTLocalization;
    // With true the addition follows after a blank line, with false after a single space. The
    // negative code in the next check keeps its sign.
    EXPECT_EQ(vkt_stringByAppendingErrorCode(u"Import failed."_s, 5, true),
              u"Import failed.\n\nError code: 5"_s);
    EXPECT_EQ(vkt_stringByAppendingErrorCode(u"Failed."_s, -7, false), u"Failed. Error code: -7"_s);
    // A default-made error has no description to add, so the text comes back unchanged, without a
    // dangling blank line even though true asks for one.
    EXPECT_EQ(vkt_stringByAppendingLocalizedDescriptionForError(u"Import failed."_s,
                                                                Platform::Error(), true),
              u"Import failed."_s);
    // The domain and the code 3 must not show up in the text below; just the description is
    // appended.
    const Platform::Error error = Platform::Error::make(u"Test"_s, 3, u"The file is damaged."_s);
    EXPECT_EQ(vkt_stringByAppendingLocalizedDescriptionForError(u"Import failed."_s, error, false),
              u"Import failed. Error: The file is damaged."_s);
    // Pins the exact English wording, so a change to that text has to be made here as well.
    EXPECT_EQ(VKTLocalizationErrorImportFailedRecoverySuggestion(),
              u"Please contact support and supply the file you were trying to import."_s);
}

} // namespace
