#pragma once

// The whole run: leftover EMS released, banner, option, screen choice, output
// directory, the walk, the end; or the listing of --list, or --put. The exit
// status, which main returns.
int run_datvista(int argc, char** argv);
