// HTML locations. The cases cover the split of the offset value into text offsets (zero or more)
// and the two element locations (-1, -2), because reading one as the other misplaces a quotation:
// the text form of each kind, the script array with its signed element location, the accessors'
// assertions for a location of the wrong kind and for an invalid negative value (which the make
// functions store unchanged), the none value and the boxed value.

#include "TestSupport/TavrelTest.h"

#include "Positions/VKTHTMLLocation.h"
#include "PositionsPrinters.h"

using namespace Qt::StringLiterals;

namespace {

// The text and the array are expected from the same location, so a case shows how both forms treat
// one stored offset value.
struct HTMLLocationStringCase
{
    const char *name;
    VKTHTMLLocation location;
    QString text;
    // Element ID first, then the offset value. The second entry is unsigned for a text offset and
    // signed for an element location, which keeps -1 and -2 negative for the script side.
    QVariantList array;
};

class HTMLLocationForms : public ::testing::TestWithParam<HTMLLocationStringCase>
{
};

TEST_P(HTMLLocationForms, StringAndArray)
{
    EXPECT_EQ(VKTStringFromHTMLLocation(GetParam().location), GetParam().text);
    EXPECT_EQ(VKTArrayFromHTMLLocation(GetParam().location), GetParam().array);
}

// Element ID 3000000000 is above 2147483647, the largest signed 32-bit number. Passed through a
// signed 32-bit integer it would turn into -1294967296, so both forms have to treat the ID as
// unsigned.
INSTANTIATE_TEST_SUITE_P(
    HTMLLocation, HTMLLocationForms,
    ::testing::Values(HTMLLocationStringCase { "Text",
                                               VKTHTMLLocationMakeWithTextOffset(7, 12),
                                               u"7 / 12"_s,
                                               { QVariant::fromValue(quint32(7)),
                                                 QVariant::fromValue(quint32(12)) } },
                      HTMLLocationStringCase {
                          "AtStart",
                          VKTHTMLLocationMakeWithElementLocation(7, VKTElementLocationAtStart),
                          u"7 / atStart"_s,
                          { QVariant::fromValue(quint32(7)), QVariant::fromValue(qint32(-1)) } },
                      HTMLLocationStringCase {
                          "AtEnd",
                          VKTHTMLLocationMakeWithElementLocation(7, VKTElementLocationAtEnd),
                          u"7 / atEnd"_s,
                          { QVariant::fromValue(quint32(7)), QVariant::fromValue(qint32(-2)) } },
                      HTMLLocationStringCase { "LargeElementID",
                                               VKTHTMLLocationMakeWithTextOffset(3000000000u, 0),
                                               u"3000000000 / 0"_s,
                                               { QVariant::fromValue(quint32(3000000000u)),
                                                 QVariant::fromValue(quint32(0)) } }),
    [](const auto &info) { return std::string(info.param.name); });

// Text offset 0 is the border case: the sign of the stored value decides the kind, and zero
// belongs to text. A test for greater than zero would turn the start of every text into an element
// location.
TEST(HTMLLocation, KindsAndAccessors)
{
    const VKTHTMLLocation text = VKTHTMLLocationMakeWithTextOffset(4, 0);
    EXPECT_TRUE(VKTHTMLLocationIsText(text));
    EXPECT_FALSE(VKTHTMLLocationIsElement(text));
    EXPECT_EQ(VKTHTMLLocationGetTextOffset(text), 0u);
    EXPECT_EQ(VKTHTMLLocationGetElementID(text), 4u);

    // The same element ID as above with -1 in place of 0 changes the kind, and start and end
    // exclude each other.
    const VKTHTMLLocation start
        = VKTHTMLLocationMakeWithElementLocation(4, VKTElementLocationAtStart);
    EXPECT_TRUE(VKTHTMLLocationIsElement(start));
    EXPECT_EQ(VKTHTMLLocationGetElementLocation(start), VKTElementLocationAtStart);
    EXPECT_TRUE(VKTHTMLLocationIsAtElementStart(start));
    EXPECT_FALSE(VKTHTMLLocationIsAtElementEnd(start));
    EXPECT_TRUE(VKTHTMLLocationIsAtElementEnd(
        VKTHTMLLocationMakeWithElementLocation(4, VKTElementLocationAtEnd)));
}

// The accessor call is wrapped in a function so that it runs inside the helper that picks up the
// assertion's reason, not while the case table is being built.
struct HTMLLocationAssertionCase
{
    const char *name;
    std::function<void()> read;
    QString reason;
};

class HTMLLocationAssertions : public ::testing::TestWithParam<HTMLLocationAssertionCase>
{
};

// The reason text is compared in full, so rewording an assertion in the accessors means changing
// the expected strings here too.
TEST_P(HTMLLocationAssertions, RefuseTheWrongKind)
{
    EXPECT_EQ(TavrelTest::reasonOf(GetParam().read), GetParam().reason);
}

// An invalid element location as a stored structure might carry it: the make functions keep it.
const VKTHTMLLocation htmlLocationTestInvalid
    = VKTHTMLLocationMakeWithElementLocation(4, VKTElementLocation(-5));
// Kept at namespace scope so that the lambdas in the case table can name it without capturing
// anything.
const VKTHTMLLocation htmlLocationTestAtEnd
    = VKTHTMLLocationMakeWithElementLocation(4, VKTElementLocationAtEnd);

// Asking whether a text location is at the element start is an assertion failure and not a plain
// false. Callers have to establish the kind with VKTHTMLLocationIsElement before they ask about
// start or end.
INSTANTIATE_TEST_SUITE_P(
    HTMLLocation, HTMLLocationAssertions,
    ::testing::Values(
        HTMLLocationAssertionCase { "TextOffsetOfElement",
                                    [] { VKTHTMLLocationGetTextOffset(htmlLocationTestAtEnd); },
                                    u"VKTHTMLLocationIsText must return YES for location"_s },
        HTMLLocationAssertionCase {
            "ElementLocationOfText",
            [] { VKTHTMLLocationGetElementLocation(VKTHTMLLocationMakeWithTextOffset(4, 3)); },
            u"VKTHTMLLocationIsElement must return YES for location"_s },
        HTMLLocationAssertionCase {
            "AtStartOfText",
            [] { VKTHTMLLocationIsAtElementStart(VKTHTMLLocationMakeWithTextOffset(4, 3)); },
            u"VKTHTMLLocationIsElement must return YES for location"_s }),
    [](const auto &info) { return std::string(info.param.name); });

// The value -5 is negative, so it counts as an element location, and as it is not -1 it reads as
// the end. The field itself still holds -5; only the readers map it to -2.
TEST(HTMLLocation, InvalidElementLocationIsStoredAndStillDescribed)
{
    EXPECT_EQ(htmlLocationTestInvalid._offsetValue, -5);
    EXPECT_TRUE(VKTHTMLLocationIsElement(htmlLocationTestInvalid));
    // A description never fails, whatever the location holds.
    EXPECT_EQ(VKTStringFromHTMLLocation(htmlLocationTestInvalid), u"4 / atEnd"_s);
    // Stored positions are read, never refused: an invalid element location reads as the end.
    EXPECT_EQ(VKTHTMLLocationGetElementLocation(htmlLocationTestInvalid), VKTElementLocationAtEnd);
    EXPECT_TRUE(VKTHTMLLocationIsAtElementEnd(htmlLocationTestInvalid));
    EXPECT_FALSE(VKTHTMLLocationIsAtElementStart(htmlLocationTestInvalid));
    // The array carries the mapped -2, not the stored -5, so the raw value does not reach the
    // script side. Should the second entry be absent, value(1) gives an invalid variant that reads
    // as 0, and the check fails without an out-of-range access.
    EXPECT_EQ(VKTArrayFromHTMLLocation(htmlLocationTestInvalid).value(1).toLongLong(), -2);
}

// None has no marker of its own here: it is the same value as text offset 0 in element 0, so that
// position cannot be told apart from a missing one. Both parts must match, as offset 1 or the
// element start in element 0 is a real location. Encoded DOM locations differ, with none at -1 -1
// 0.
TEST(HTMLLocation, NoneIsElementZeroAtTextOffsetZero)
{
    EXPECT_TRUE(VKTHTMLLocationEqualsNone(VKTHTMLLocationMakeNone()));
    EXPECT_TRUE(VKTHTMLLocationEqualsNone(VKTHTMLLocationMakeWithTextOffset(0, 0)));
    EXPECT_FALSE(VKTHTMLLocationEqualsNone(VKTHTMLLocationMakeWithTextOffset(0, 1)));
    EXPECT_FALSE(VKTHTMLLocationEqualsNone(
        VKTHTMLLocationMakeWithElementLocation(0, VKTElementLocationAtStart)));
}

// Two boxes made separately from one location must compare equal, so equality goes by content and
// not by identity.
TEST(HTMLLocation, BoxesAndUnboxes)
{
    const VKTHTMLLocation location
        = VKTHTMLLocationMakeWithElementLocation(9, VKTElementLocationAtEnd);
    const QVariant boxed = VKTHTMLLocationBoxing::valueWithHTMLLocation(location);
    EXPECT_EQ(VKTHTMLLocationBoxing::HTMLLocationValue(boxed), location);
    EXPECT_EQ(boxed, VKTHTMLLocationBoxing::valueWithHTMLLocation(location));
    // A variant holding a plain integer is not a boxed location; unboxing it gives none instead of
    // taking 3 for an element ID or an offset.
    EXPECT_TRUE(VKTHTMLLocationEqualsNone(VKTHTMLLocationBoxing::HTMLLocationValue(QVariant(3))));
}

} // namespace
