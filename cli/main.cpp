/*
 * Passes the arguments, both streams and whether stderr is a terminal to runCli.
 */
#include "cli/cli.h"

#include <unistd.h>

#include <iostream>

int main(int argc, char** argv)
{
    return tessarine::runCli({argv, argv + argc}, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}
