/*
 * Hands the command line to DorvaneMain, whose result becomes the exit status.
 */
#include "startup/start_up.h"

int main(int argc, char** argv) { return dorvane::DorvaneMain(argc, argv); }
