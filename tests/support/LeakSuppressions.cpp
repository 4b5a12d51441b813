// Read by LeakSanitizer when the tests run under AddressSanitizer. Pango matches
// fonts through fontconfig, on a thread of its own, and keeps what it finds in
// process-wide caches that are never freed: those allocations are not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
