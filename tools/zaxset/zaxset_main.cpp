/*
 * Hands the arguments to ZaxsetMain and returns its exit status.
 */
#include "tools/zaxset/zaxset_command.h"

int main(int argc, char** argv) { return dorvane::ZaxsetMain(argc, argv); }
