/*
 * Hands the process arguments to ZaxinfoMain and returns its exit status.
 */
#include "tools/zaxinfo/zaxinfo_command.h"

int main(int argc, char** argv) { return dorvane::ZaxinfoMain(argc, argv); }
