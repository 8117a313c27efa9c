#pragma once

#include <QString>

#include <chrono>
#include <functional>

namespace TavrelTest {

// Pumps the Qt event loop until \a condition holds or \a timeout passes. Returns the condition's
// last value. Tests never sleep: they wait for a state with this.
bool processEventsUntil(const std::function<bool()> &condition,
                        std::chrono::milliseconds timeout = std::chrono::seconds(5));

// The temporary folder that the suite's XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_CACHE_HOME point
// into; removed when the suite ends.
QString sandboxPath();

// Folder of the project's own test fixtures (tests/fixtures); tests never read outside the
// checkout.
QString fixturesPath();

// The reason of the internal inconsistency that \a f raises, or an empty text when it raises none.
QString reasonOf(const std::function<void()> &f);

// Prepares the process before any test runs: the isolated folders, QStandardPaths test mode and
// the "C" locale. Called by the suite's main.
void prepareEnvironment();

} // namespace TavrelTest
