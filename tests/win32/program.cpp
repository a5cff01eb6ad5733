// The program, its main renamed so that a test's own main may run it.
#define main zunt_main
#include "../../src/zunt.cpp"
