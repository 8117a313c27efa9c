// Leaks the leak checker reports in every fuzzer but that are not the readers': fontconfig keeps
// the configuration it loads for the first font a widget asks for, unreachable, for the life of
// the process; libheif's AV1 decoding loses the 40 bytes of the data it hands dav1d when a stream
// yields no picture.

extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libdav1d.so\n";
}
