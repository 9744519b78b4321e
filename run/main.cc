#include "run/startup.h"

int main(int argc, char** argv) { return run_datvista(argc, argv); }
