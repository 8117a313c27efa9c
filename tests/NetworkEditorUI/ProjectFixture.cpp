// The project controller suite's fixture: a library with one saved project of codes, opened
// headless.
#include "../ProjectController/ProjectControllerFixture.cpp"
