// Where a job writes: "yuyin" + local date and time + ".mp3" in the program directory,
// with "(2)", "(3)", ... before ".mp3" when the name is already taken.
//
//   OutputFilePath("/opt/lirato", {2019, 9, 5, 14, 7, 9}, 1)
//     == "/opt/lirato/yuyin2019年9月5日14时7分9秒.mp3"   (UTF-8, as the file system takes it)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/date_time_text.h"

namespace lirato {

// The directory without its trailing separators; the root "/" gives "", so that
// "" + "/yuyin..." names a file in the root.
[[nodiscard]] std::string DirectoryWithoutTrailingSeparator(std::string_view directory);
// The folder of the running executable, without a trailing separator; "" for "/".
[[nodiscard]] std::string ProgramDirectory();

// programDirectory + "/yuyin" + DateTimeToText(when) + ".mp3"; attempt 2 and later put
// "(attempt)" before ".mp3". UTF-8 file-system path.
[[nodiscard]] std::string OutputFilePath(std::string_view programDirectory, const DateTime& when, int32_t attempt = 1);

struct ReservedFile {
  std::string path;  // created empty and closed; the job's to fill
  int error = 0;     // errno of the failure when path is empty
};
// Creates the first of OutputFilePath(..., 1), (..., 2), ... that does not exist yet,
// exclusively, so that no existing file is ever truncated. Gives up after maxAttempts.
[[nodiscard]] ReservedFile ReserveOutputFile(std::string_view programDirectory, const DateTime& when,
                                             int32_t maxAttempts = 9999);

}  // namespace lirato
