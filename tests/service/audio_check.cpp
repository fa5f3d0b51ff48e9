/*
 * Writes the reply bytes into a fresh temporary directory, then makes a WAV from them: mpg123
 * decodes MP3, sox converts raw PCM, and WAV is copied as it is. soxi then reads the WAV's rate
 * and length. The decoder's complaints go into the diagnostics, along with soxi's own output when
 * it yields no rate. decoded holds only with no complaint, a positive rate and a positive length,
 * and the directory is removed before returning.
 */
#include "tests/service/audio_check.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "tests/support/command_output.h"

namespace lirato::testing {
namespace {

std::string Run(const std::string& command) { return RunCommand(command).output; }

}  // namespace

DecodedAudio DecodeAudio(const std::string& bytes, const std::string& aue) {
  DecodedAudio audio;
  char pattern[] = "/tmp/lirato-audio-XXXXXX";
  // If no directory can be made, the result stays undecoded with rate 0 and length 0.
  if (::mkdtemp(pattern) == nullptr) return audio;
  const std::filesystem::path dir(pattern);
  const auto input = dir / "reply.bin";
  const auto wav = dir / "decoded.wav";
  std::ofstream(input, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

  std::string complaints;
  if (aue == "3") {
    // mpg123 names every frame it cannot read; a clean stream gives no such line.
    const std::string log = Run("mpg123 -w '" + wav.string() + "' '" + input.string() + "' 2>&1");
    std::smatch match;
    const std::regex trouble("(Illegal|[Ee]rror|[Ww]arning|[Ss]kipp|[Cc]annot|bad)[^\n]*");
    for (auto it = log.cbegin(); std::regex_search(it, log.cend(), match, trouble); it = match.suffix().first) {
      complaints += match.str() + "\n";
    }
  } else if (aue == "4" || aue == "5") {
    const std::string rate = aue == "4" ? "16000" : "8000";
    // Since stderr is merged, anything sox prints while converting raw PCM counts as a complaint.
    complaints = Run("sox -t raw -r " + rate + " -e signed -b 16 -c 1 -L '" + input.string() + "' '" + wav.string() +
                     "' 2>&1");
  } else {
    std::filesystem::copy_file(input, wav);
  }
  const std::string rate = Run("soxi -r '" + wav.string() + "' 2>&1");
  const std::string seconds = Run("soxi -D '" + wav.string() + "' 2>&1");
  audio.sampleRate = std::atoi(rate.c_str());
  audio.seconds = std::atof(seconds.c_str());
  // atoi reads 0 from an error message, so soxi's text becomes a diagnostic only in that case.
  audio.diagnostics = complaints + (audio.sampleRate > 0 ? "" : rate);
  audio.decoded = complaints.empty() && audio.sampleRate > 0 && audio.seconds > 0;
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return audio;
}

}  // namespace lirato::testing
