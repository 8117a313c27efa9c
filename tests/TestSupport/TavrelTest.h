#pragma once

// The one header every test includes: GoogleTest and GoogleMock, readable printing of Qt values,
// and the bounded event-loop helpers.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TestSupport/InputState.h"
#include "TestSupport/QtPrinters.h"
#include "TestSupport/TestEnvironment.h"
