// Tavrel: the program the user starts. It opens the main window, starts the UI engine
// with the application library from its data folder, and runs the event loop.

#include "host/program.h"

int main(int argc, char** argv)
{
    return tavrel::host::runProgram(argc, argv);
}
