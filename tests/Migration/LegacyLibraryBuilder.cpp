// The builder of older data folders, built into this suite (the suites link no test code of one
// another).
#include "../TestSupport/LegacyLibraryBuilder.cpp"
