// Where one input's audio goes, as a pure function of the command line and of whether the
// -o path names an existing folder. Paths are the file system's own bytes.
//
//   TargetFor({.output = "out/", .inputCount = 2, .input = "ch/1.txt", .extension = "mp3"})
//   // {.kind = File, .path = "out/1.mp3", .folder = "out", .makeFolder = true}
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lirato::cli {

struct TargetQuestion {
  std::optional<std::string> output{};  // -o as given; "-" is standard output
  std::size_t inputCount = 1;         // the inputs of the run (a --text or standard input counts 1)
  bool outputIsDirectory = false;     // -o names a folder that exists
  std::string_view input{};             // the file read; empty for --text and standard input
  std::string_view extension{};         // without its dot
};

struct OutputTarget {
  enum class Kind { StandardOutput, File, TimeStamped };
  Kind kind = Kind::File;
  std::string path{};         // File: the file to write
  std::string folder{};       // File: its folder; TimeStamped: where the name is chosen ("." the current one)
  bool makeFolder = false;  // the folder is -o's, made with its parents when missing
};

// -o "-": standard output. -o a folder (several inputs, a trailing "/", or an existing
// folder): the input's file name with the format's extension in it, or a time-stamped name
// for text without a file. -o otherwise: that file. No -o: beside the input with the
// format's extension, or a time-stamped file in the current folder for text without a file.
[[nodiscard]] OutputTarget TargetFor(const TargetQuestion& question);

// path with its file name's extension replaced by extension ("a/b.txt" -> "a/b.mp3"); a
// name without one ("notes", ".profile") gets it added.
[[nodiscard]] std::string ReplaceExtension(std::string_view path, std::string_view extension);

}  // namespace lirato::cli
