/*
 * Passes the command line to run_editor, whose result becomes the exit status.
 */
#include "startup/startup.h"

int main(int argc, char** argv) { return kolmo::run_editor(argc, argv); }
