#pragma once
// The host of the system the build is for, by its own type: for the tests and
// tools that hold a real one by value (the program itself only asks
// make_system_host for one).
#ifdef _WIN32
#include "platform/host/host_win32.h"
using system_host = win32_host;
#else
#include "platform/host/host_posix.h"
using system_host = posix_host;
#endif
