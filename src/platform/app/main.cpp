/*
 * Program entry point: passes the arguments to plat::app_main and returns its result as the exit
 * code.
 */
#include "platform/app/app.hpp"

int main(int argc, char** argv) { return plat::app_main(argc, argv); }
