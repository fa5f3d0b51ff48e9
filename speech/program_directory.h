// The folder of the running program, where the window writes its files and where an
// installed copy finds the files installed relative to it.
//
//   ProgramDirectory() == "/usr/local/bin"   // for /usr/local/bin/lirato
#pragma once

#include <string>

namespace lirato {

// The folder of the running executable, without a trailing separator; "" for "/". When
// the executable cannot be named, the working folder.
[[nodiscard]] std::string ProgramDirectory();

}  // namespace lirato
