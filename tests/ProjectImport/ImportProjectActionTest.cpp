#include "TestSupport/TavrelTest.h"
