// The model suite's store fixture, built into this suite as well: the suites link no test code
// of one another.
#include "../ModelKit/ModelStores.cpp"
