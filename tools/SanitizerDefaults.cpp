// The host program links the shared library, whose own leak suppressions the
// sanitizer runtime cannot see: fontconfig keeps memory from loading its
// configuration (as cmake/lsan.supp says for scripts/test).
#if defined(XF_SANITIZE)
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif
