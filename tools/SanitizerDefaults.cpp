// The host program links the shared library, whose own leak suppressions the
// sanitizer runtime cannot see: fontconfig keeps memory from loading its
// configuration (as cmake/lsan.supp says for scripts/test). The list of
// suppressions used is not printed, so that what the program writes on
// stderr is the same in every build.
#if defined(XF_SANITIZE)
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_options() {
    return "print_suppressions=0";
}
#endif
