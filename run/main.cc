#include "run/startup.h"

int main(int argc, char** argv) { run_datvista(argc, argv); }
