// For sanitizer builds: SDL2 connects to D-Bus (screensaver, input methods),
// and libdbus keeps a buffer of its own until the process ends. Only that is
// let pass, and silently, so that standard error stays the program's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
