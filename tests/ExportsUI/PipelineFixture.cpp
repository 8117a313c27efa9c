// The action suite's headless library and project fixture, built into this suite as well: the
// suites link no test code of one another.
#include "../ActionsUI/PipelineFixture.cpp"
