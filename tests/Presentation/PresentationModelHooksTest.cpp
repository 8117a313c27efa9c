#include "Presentation/VKTPresentationModelHooks.h"

#include <gtest/gtest.h>
