// Leaks the leak checker reports in every fuzzer but that are not the readers': fontconfig keeps
// the configuration it loads for the first font a widget asks for, unreachable, for the life of
// the process.

extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
