/*
 * Maps the request's per string onto a Voice, and each Voice onto espeak-ng voice names. It also
 * turns the 0..9 spd, pit and vol levels into espeak-ng values, clamping out-of-range levels
 * first.
 */
#include "service/protocol/voices.h"

#include <algorithm>
#include <array>

namespace lirato::service {
namespace {

// Levels outside 0..9 are clamped, not rejected: -3 acts as 0 and 12 as 9.
int Clamped(int level) { return std::clamp(level, 0, 9); }

}  // namespace

std::optional<Voice> VoiceForPer(std::string_view per) {
  // Only exact matches count; "03" or " 1" give nullopt.
  if (per == "111") return Voice::Default;
  if (per == "0") return Voice::StandardFemale;
  if (per == "1") return Voice::StandardMale;
  if (per == "3") return Voice::ExpressiveMale;
  if (per == "4") return Voice::ExpressiveFemale;
  return std::nullopt;
}

const char* EspeakVoiceName(Voice voice) {
  switch (voice) {
    case Voice::Default: return "cmn-latn-pinyin+f5";
    case Voice::StandardFemale: return "cmn-latn-pinyin+f2";
    case Voice::StandardMale: return "cmn-latn-pinyin+m3";
    case Voice::ExpressiveMale: return "cmn-latn-pinyin+m7";
    case Voice::ExpressiveFemale: return "cmn-latn-pinyin+f4";
  }
  // Reached only for a value outside the listed enumerators.
  return "cmn-latn-pinyin";
}

const char* EspeakEnglishVoiceName(Voice voice) {
  switch (voice) {
    case Voice::Default: return "en+f5";
    case Voice::StandardFemale: return "en+f2";
    case Voice::StandardMale: return "en+m3";
    case Voice::ExpressiveMale: return "en+m7";
    case Voice::ExpressiveFemale: return "en+f4";
  }
  return "en";
}

int EspeakRate(int speed) {
  // Slower steps below the default are finer than the faster ones above it.
  static constexpr std::array<int, 10> kRates{80, 100, 120, 145, 170, 190, 220, 265, 330, 450};
  return kRates[static_cast<std::size_t>(Clamped(speed))];
}

// 8 per step: level 0 gives 10, 5 gives 50 and 9 gives 82.
int EspeakPitch(int pitch) { return 10 + Clamped(pitch) * 8; }

// 15 per step: level 0 gives 25, 5 gives 100 and 9 gives 160.
int EspeakVolume(int volume) { return 25 + Clamped(volume) * 15; }

}  // namespace lirato::service
