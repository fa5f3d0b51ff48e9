// The folder a user names for the audio files: "~" expanded, made when missing. Paths are
// the file system's own bytes, never converted, so any folder name works.
//
//   SaveFolderPath("~/有声书", "/home/søren") == "/home/søren/有声书"
//   if (int error = MakeSaveFolder(folder)) ...   // errno: why it cannot be made
#pragma once

#include <string>
#include <string_view>

namespace lirato {

// "~" alone and "~/..." start at home; any other relative path is taken relative to home
// too, since a program started from a desktop has no working folder a user could know.
// An absolute path stands as given; "~name" is a relative path like any other. Trailing
// separators are dropped ("/" gives "", the root, as OutputFilePath expects).
[[nodiscard]] std::string SaveFolderPath(std::string_view typed, std::string_view home);

// Creates folder and its missing parents. 0 when folder is a directory afterwards; else
// the errno of the failure, ENOTDIR when a file stands where a folder should be.
[[nodiscard]] int MakeSaveFolder(const std::string& folder);

}  // namespace lirato
