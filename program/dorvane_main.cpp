/*
 * Passes the arguments to DorvaneMain, whose result becomes the exit status.
 */
#include "program/program_entry.h"

int main(int argc, char** argv) { return dorvane::DorvaneMain(argc, argv); }
