/*
 * Hands the process arguments to ZaxconMain and returns its exit status.
 */
#include "tools/zaxcon/zaxcon.h"

int main(int argc, char** argv) { return dorvane::zaxcon::ZaxconMain(argc, argv); }
