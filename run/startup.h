#pragma once

// The whole run: leftover EMS released, banner, option, screen choice, output
// directory, the walk, the end; or the listing of --list. Never returns.
[[noreturn]] void run_datvista(int argc, char** argv);
