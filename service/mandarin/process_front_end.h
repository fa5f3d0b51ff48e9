// The Mandarin front-end of this process, over the dictionary table that the build
// makes, mapped once on first use and kept for the life of the process.
//
//   std::string error;
//   const MandarinFrontEnd* frontEnd = ProcessFrontEnd(&error);
//   if (frontEnd == nullptr) fail(error);
#pragma once

#include <iosfwd>
#include <string>

#include "service/mandarin/mandarin_front_end.h"

namespace lirato::service::mandarin {

// The path of the dictionary table: the one installed beside the program when there is one,
// else the one the build made.
[[nodiscard]] std::string DictionaryPath();

// The process's front-end, or nullptr (and *error says why) when the dictionary cannot be
// loaded; a failed load is tried again on the next call. Not thread-safe on first use.
[[nodiscard]] const MandarinFrontEnd* ProcessFrontEnd(std::string* error);

// Reads lines from in until it ends and writes PinyinLine of each to out, one line for
// each (an empty line for a line with nothing to say). A CR before the line end is dropped.
void PrintPinyinLines(const MandarinFrontEnd& frontEnd, std::istream& in, std::ostream& out);

}  // namespace lirato::service::mandarin
