// Compiled into what uses the window host in the sanitizers' build only.
//
// For the sanitizers' leak check: the D-Bus library that SDL loads keeps some global memory until
// the process ends, whatever SDL_Quit does; that is the library's, not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
