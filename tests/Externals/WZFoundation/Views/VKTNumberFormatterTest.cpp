// The number formatter's typing rule as a table of partial strings: accepted separators and
// signs, decimal digits of another script and outside the basic plane, refused letters (with
// one beep each), the empty string, and the switch that allows everything.

#include "Externals/WZFoundation/Views/VKTNumberFormatter.h"
#include "Platform/AppKit/Application.h"
#include "TestSupport/TavrelTest.h"

using namespace Qt::StringLiterals;

namespace {

class CountingBeeps : public Platform::BeepSink
{
public:
    CountingBeeps() { Platform::Application::shared().setBeepSink(this); }
    ~CountingBeeps() override { Platform::Application::shared().setBeepSink(nullptr); }
    void beep() override { ++count; }
    int count = 0;
};

struct PartialCase
{
    const char *name;
    QString text;
    bool allowNonDecimal;
    bool accepted;
};

class NumberFormatterTest : public ::testing::TestWithParam<PartialCase>
{
};

TEST_P(NumberFormatterTest, RefusesStrayCharactersWithABeep)
{
    const PartialCase &c = GetParam();
    CountingBeeps beeps;
    VKTNumberFormatter formatter;
    formatter.setAllowNonDecimalCharacters(c.allowNonDecimal);
    EXPECT_EQ(formatter.isPartialStringValid(c.text), c.accepted);
    EXPECT_EQ(beeps.count, c.accepted ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NumberFormatterTest,
    ::testing::Values(PartialCase { "Comma", u"12,5"_s, false, true },
                      PartialCase { "ExponentLetter", u"-1.5e"_s, false, false },
                      PartialCase { "PlusMinus", u"+-.,"_s, false, true },
                      PartialCase { "Letter", u"12a"_s, false, false },
                      PartialCase { "LetterAllowed", u"12a"_s, true, true },
                      PartialCase { "Empty", QString(), false, true },
                      PartialCase { "ArabicIndicDigits", u"\u0661\u0662"_s, false, true },
                      PartialCase { "MathematicalDigitOutsideBmp", u"\U0001D7CE"_s, false, true },
                      PartialCase { "Space", u"1 2"_s, false, false }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
