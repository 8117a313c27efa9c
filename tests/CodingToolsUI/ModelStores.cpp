// The model suite's store fixture (a project store and its library store in the on-disk
// layout), built into this suite as well: the suites link no test code of one another.
#include "../ModelKit/ModelStores.cpp"
