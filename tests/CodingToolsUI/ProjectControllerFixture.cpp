// The project controller suite's library fixture, built into this suite as well: the suites link
// no test code of one another.
#include "../ProjectController/ProjectControllerFixture.cpp"
