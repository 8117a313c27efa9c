/*
 * Backs the shared observation fixtures: it publishes the subject's two keys, moves the manual
 * clock together with the event loop, and counts captured log lines.
 */
#include "ObservationFixtures.h"

#include "Platform/Foundation/ObjectClass.h"

#include <QCoreApplication>

#include <chrono>

namespace TavrelTest {

const Platform::ObjectClass &Subject::staticObjectClass()
{
    // The "children" key has no setter in the class, so tests change it by this registered name.
    static const auto info = Platform::ObjectClass::Builder<Subject>(QStringLiteral("Subject"))
                                 .property(QStringLiteral("value"), &Subject::m_value)
                                 .property(QStringLiteral("children"), &Subject::m_children)
                                 .build();
    return info;
}

void ManualClockTest::drain()
{
    // Work handled in one pass can post more, so a single pass might stop short.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

void ManualClockTest::advance(double seconds)
{
    clock->advance(std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(seconds)));
    drain();
}

int countLines(const Platform::CapturingDiagnosticsSink &sink, Platform::LogLevel level,
               const QString &containing)
{
    int count = 0;
    for (const auto &line : sink.lines())
        count += line.level == level && line.message.contains(containing);
    return count;
}

} // namespace TavrelTest
