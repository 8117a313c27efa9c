#pragma once

// Real pointer input for the tests that run under X (xvfb-run), driven by xdotool.

#include <gtest/gtest.h>

#include <QString>

#include <chrono>

namespace TavrelTest {

// Why pointer tests cannot run here (not under X, or no xdotool); empty when they can. \a test
// names the ctest entry that runs them under X.
QString xcbPointerUnavailableReason(const QString &test);

// Runs xdotool with \a steps (its arguments, separated by single spaces) and pumps events until
// it has ended: a drag runs its own loop inside the events pumped here.
::testing::AssertionResult runXdotool(const QString &steps,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(30));

} // namespace TavrelTest
