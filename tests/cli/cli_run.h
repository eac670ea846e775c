#pragma once

#include "cli/cli.h"

#include <sstream>
#include <string>
#include <vector>

namespace tessarine::test {

// What a run of tessarine-break said, and its exit status.
struct CliResult {
    int status;
    std::string out;
    std::string err;
};

// Runs tessarine-break in this process with these arguments, standard error no terminal.
inline CliResult runCliWith(std::vector<std::string> args)
{
    args.insert(args.begin(), "tessarine-break");
    std::ostringstream out, err;
    const int status = runCli(args, out, err, false);
    return {status, out.str(), err.str()};
}

} // namespace tessarine::test
