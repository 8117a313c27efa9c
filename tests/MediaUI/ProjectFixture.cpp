// The project controller suite's fixture: a library with one saved project, opened as the
// application opens it.
#include "../ProjectController/ProjectControllerFixture.cpp"
