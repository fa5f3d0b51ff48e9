// One job's file from start to end, as every front-end runs it: the folder made when asked,
// a fresh time-stamped file with the format's extension, the synthesis, and the file kept
// when it holds audio or removed when it is empty.
//
//   NewFileResult r = SynthesizeToNewFile({.folder = "/home/s/有声书", .makeFolder = true,
//                                          .when = LocalDateTimeNow()}, text, settings);
//   // r.path: "/home/s/有声书/yuyin2019年9月5日14时7分9秒.wav", or empty when nothing was kept
#pragma once

#include <functional>
#include <string>

#include "speech/output_file.h"
#include "speech/synthesis_settings.h"
#include "speech/synthesize_to_file.h"
#include "text/date_time_text.h"
#include "text/text.h"

namespace lirato {

using SynthesizeFunction =
    std::function<SynthesisOutcome(OutputFile& file, const Text& text, const SynthesisOptions& options)>;

struct NewFileTarget {
  std::string folder;       // file-system bytes; "" is the root
  bool makeFolder = false;  // create folder with its parents when missing
  DateTime when;            // the time stamp of the name
};

struct NewFileResult {
  SynthesisOutcome outcome;
  std::string path;  // the file the job left behind (file-system bytes); empty when none
};

// options carries the endpoints and the progress call; its form fields are replaced by
// settings'. A folder that cannot be made or a file that cannot be created is
// FileNotWritable with its cause, and the service is not contacted. Whatever ended the job,
// a quit request included, the file stays when it holds audio (whole chunks only).
// synthesize omitted: SynthesizeToFile.
NewFileResult SynthesizeToNewFile(const NewFileTarget& target, const Text& text, const SynthesisSettings& settings,
                                  SynthesisOptions options = {}, const SynthesizeFunction& synthesize = {});

// The part of SynthesizeToNewFile after the file is open: the synthesis into file with
// settings' form fields, then the file closed and kept when it holds audio, or removed when
// it is empty (a file of ForDescriptor is only closed). result.path is file.path() when kept.
NewFileResult SynthesizeIntoOpenFile(OutputFile& file, const Text& text, const SynthesisSettings& settings,
                                     SynthesisOptions options = {}, const SynthesizeFunction& synthesize = {});

}  // namespace lirato
