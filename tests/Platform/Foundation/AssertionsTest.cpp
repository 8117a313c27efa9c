// Hard assertions throw with the documented message even in release builds; soft assertions log
// the documented line, post the "DebugAssert" event and run their recovery.

#include "TestSupport/TavrelTest.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/DiagnosticsSink.h"

using namespace Platform;

namespace {

// Two small helpers each wrap one assertion macro, and the tests call them with passing and
// failing arguments. Hard failures are examined through the thrown exception, soft ones through
// the return value and a capturing sink. A sink receives diagnostics only while it is in scope, so
// it is created before the assertion under test.
int checkedHalf(const int *value)
{
    TAVREL_PARAMETER_ASSERT(value != nullptr);
    return *value / 2;
}

bool softChecked(int index, int count)
{
    // The second argument runs in this function, so a failure leaves it with false: (3, 2) never
    // reaches the last line.
    TAVREL_SOFT_ASSERT(index < count, return false);
    return true;
}

TEST(Assertions, ParameterAssertionThrowsWithConditionText)
{
    int four = 4;
    EXPECT_EQ(checkedHalf(&four), 2);
    try {
        checkedHalf(nullptr);
        FAIL() << "no exception";
    } catch (const InternalInconsistency &e) {
        // The text is the condition as written in checkedHalf, so renaming its parameter changes
        // this message.
        EXPECT_EQ(e.reason(), u"Invalid parameter not satisfying: value != nullptr");
        EXPECT_TRUE(e.file().endsWith(u"AssertionsTest.cpp"));
        EXPECT_GT(e.line(), 0);
        EXPECT_STREQ(e.what(), "Invalid parameter not satisfying: value != nullptr");
    }
    EXPECT_EQ(InternalInconsistency::name(), u"NSInternalInconsistencyException");
}

TEST(Assertions, HardAssertionCarriesItsMessage)
{
    CapturingDiagnosticsSink sink;
    EXPECT_THROW(TAVREL_ASSERT(1 + 1 == 3, QStringLiteral("arithmetic broke")),
                 InternalInconsistency);
    // Stops the test before last() is called on an empty list.
    ASSERT_FALSE(sink.lines().isEmpty());
    EXPECT_TRUE(sink.lines().last().message.contains(u"arithmetic broke"));
}

TEST(Assertions, SoftAssertionLogsPostsAndRecovers)
{
    CapturingDiagnosticsSink sink;
    EXPECT_TRUE(softChecked(1, 2));
    EXPECT_TRUE(sink.lines().isEmpty());

    EXPECT_FALSE(softChecked(3, 2));
    ASSERT_EQ(sink.lines().size(), 1);
    const QString line = sink.lines().first().message;
    // Start and end are compared separately, which leaves the line number open to edits higher up.
    EXPECT_TRUE(line.startsWith(u"<AssertionsTest.cpp:"));
    EXPECT_TRUE(line.endsWith(u"> FAILED ASSERTION: index < count"));
    EXPECT_EQ(sink.lines().first().level, LogLevel::Info);
    ASSERT_EQ(sink.events().size(), 1);
    EXPECT_EQ(sink.events().first().name, u"DebugAssert");
    // The event carries the complete logged line, prefix included.
    EXPECT_EQ(sink.events().first().properties,
              (QVariantMap { { QStringLiteral("AssertMessage"), line } }));
}

TEST(Assertions, SoftAssertionHonoursLogLevel)
{
    // The threshold drops the Info line only; the event is still posted and the recovery still
    // runs.
    CapturingDiagnosticsSink sink(LogLevel::Warning);
    EXPECT_FALSE(softChecked(3, 2));
    EXPECT_TRUE(sink.lines().isEmpty());
    EXPECT_EQ(sink.events().size(), 1);
}

TEST(Assertions, SoftAssertionLineUsesLastPathComponent)
{
    EXPECT_EQ(softAssertionLine("/a/b/File.cpp", 12, QStringLiteral("m")),
              u"<File.cpp:12> FAILED ASSERTION: m");
    EXPECT_EQ(softAssertionLine("File.cpp", 1, QStringLiteral("m")),
              u"<File.cpp:1> FAILED ASSERTION: m");
}

TEST(Assertions, CapturingSinksNestAndRestore)
{
    EXPECT_TRUE(isDefaultDiagnosticsSink());
    {
        CapturingDiagnosticsSink outer;
        {
            CapturingDiagnosticsSink inner;
            EXPECT_EQ(&diagnostics(), &inner);
        }
        // Destroying the inner sink brings back the one it replaced, not the default.
        EXPECT_EQ(&diagnostics(), &outer);
    }
    EXPECT_TRUE(isDefaultDiagnosticsSink());
}

} // namespace
