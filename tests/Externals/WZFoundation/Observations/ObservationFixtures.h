#pragma once

// A small observable subject and a manual-clock fixture shared by the observation tests.

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/Object.h"

#include <QString>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace TavrelTest {

// "value" holds any variant (nil included); "children" is an array of objects.
class Subject : public Platform::Object
{
    TAVREL_OBJECT(Subject, Platform::Object)
public:
    QVariant value() const { return m_value; }
    void setValue(const QVariant &value)
    {
        changeValueForKey(QStringLiteral("value"), [&] { m_value = value; });
    }
    Platform::ObjectList children() const { return m_children; }

private:
    QVariant m_value;
    Platform::ObjectList m_children;
};

// Installs a manual clock for each test and pumps the event loop after advancing it.
class ManualClockTest : public ::testing::Test
{
protected:
    void SetUp() override { Platform::Clock::setCurrent(clock); }
    void TearDown() override { Platform::Clock::setCurrent(nullptr); }

    // Lets the application's loop (the default mode) handle what is due.
    static void drain();
    void advance(double seconds);

    std::shared_ptr<Platform::ManualClock> clock = std::make_shared<Platform::ManualClock>();
};

// Counts the soft assertions and Warning lines of one test.
int countLines(const Platform::CapturingDiagnosticsSink &sink, Platform::LogLevel level,
               const QString &containing);

} // namespace TavrelTest
