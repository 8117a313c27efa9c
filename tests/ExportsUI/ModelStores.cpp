// The model suite's stores, shared with this suite.
#include "../ModelKit/ModelStores.cpp"
