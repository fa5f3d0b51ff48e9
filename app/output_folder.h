// Where jobs write: beside the program, as the program has always done, whenever that
// folder is writable; otherwise (an installed copy in a system folder) the user's music
// folder, made if missing, or else the home folder. Paths are the file system's own bytes.
//
//   ChooseOutputFolder("/usr/bin", "/home/søren/Musik", "/home/søren") == "/home/søren/Musik"
#pragma once

#include <string>

#include "speech/program_directory.h"

namespace lirato {

// The user's home folder: $HOME, else the password database's entry; "" when neither says.
[[nodiscard]] std::string HomeFolder();

// True when the calling process may create files in folder (an existing directory).
[[nodiscard]] bool FolderIsWritable(const std::string& folder);

// programDirectory when writable; else musicFolder, created (with its parents) when missing,
// when it is then writable; else homeFolder. An empty musicFolder is skipped; the home
// folder is taken as it is, writable or not, so that the job can name the cause.
[[nodiscard]] std::string ChooseOutputFolder(const std::string& programDirectory, const std::string& musicFolder,
                                             const std::string& homeFolder);

}  // namespace lirato
