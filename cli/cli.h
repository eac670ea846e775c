#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tessarine {

// tessarine-break: `args` holds the program name and its arguments. Returns
// the exit status: 0 when every frame was written, 1 when the run was refused
// or failed, 2 for bad usage. The progress bar is drawn on `err` only when
// `errIsTerminal`.
int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool errIsTerminal);

} // namespace tessarine
