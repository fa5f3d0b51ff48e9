#include "text/text_file_decoding.h"

#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "text/bytes.h"
#include "text/charset_label.h"
#include "text/code_page.h"

namespace lirato {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
// ICU's detector gives 100 for a text it has statistics to go on and 10 for one that
// merely reads without a fault; below this, the common-character share decides.
constexpr int32_t kConfident = 50;

struct ConverterDeleter {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
struct DetectorDeleter {
  void operator()(UCharsetDetector* detector) const { ucsdet_close(detector); }
};

// bytes in icuName, stopping at the first sequence it cannot read; nullopt then. An
// unknown name sets *unknown.
std::optional<std::u16string> DecodeStrict(const char* icuName, std::string_view bytes, bool* unknown = nullptr) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, ConverterDeleter> converter(ucnv_open(icuName, &status));
  if (U_FAILURE(status) || converter == nullptr) {
    if (unknown != nullptr) *unknown = true;
    return std::nullopt;
  }
  ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  // No encoding read here gives more units than bytes, plus room for a flush.
  std::u16string units(bytes.size() + 2, u'\0');
  UChar* target = units.data();
  const char* source = bytes.data();
  ucnv_toUnicode(converter.get(), &target, units.data() + units.size(), &source, bytes.data() + bytes.size(), nullptr,
                 true, &status);
  if (U_FAILURE(status)) return std::nullopt;
  units.resize(static_cast<std::size_t>(target - units.data()));
  return units;
}

[[nodiscard]] bool IsControl(char16_t unit) {
  const bool whiteSpace = unit == u'\t' || unit == u'\n' || unit == u'\v' || unit == u'\f' || unit == u'\r';
  return (unit < 0x20 && !whiteSpace) || (unit >= 0x7F && unit <= 0x9F);
}

// The GBK text of units with CR LF line breaks; the same converter as the window's.
[[nodiscard]] Text ToGbk(std::u16string_view units) {
  if (!units.empty() && units.front() == u'\uFEFF') units.remove_prefix(1);
  std::string utf16;
  utf16.reserve(units.size() * 2 + 4);
  const auto put = [&utf16](char16_t unit) {
    utf16.push_back(static_cast<char>(unit & 0xFF));
    utf16.push_back(static_cast<char>(unit >> 8));
  };
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (units[i] == u'\n' && (i == 0 || units[i - 1] != u'\r')) put(u'\r');
    put(units[i]);
  }
  return Utf16ToAnsi(Bytes(std::move(utf16)));
}

[[nodiscard]] TextFileDecoding Refused(TextFileRefusal refusal, std::string encoding, std::string detected = {}) {
  TextFileDecoding result;
  result.refusal = refusal;
  result.encoding = std::move(encoding);
  result.detected = std::move(detected);
  return result;
}

[[nodiscard]] TextFileDecoding Decoded(const std::u16string& units, std::string encoding) {
  for (const char16_t unit : units) {
    if (IsControl(unit)) return Refused(TextFileRefusal::NotText, std::move(encoding));
  }
  TextFileDecoding result;
  result.text = ToGbk(units);
  result.encoding = std::move(encoding);
  return result;
}

struct GbShape {
  bool fourByte = false;     // a GB18030 four-byte sequence occurs
  int64_t twoByte = 0;       // two-byte characters
  int64_t commonTwoByte = 0;  // of them, in GB2312's rows (lead A1-F7, trail A1-FE)
};

// Steps through bytes already known to read as GB18030.
[[nodiscard]] GbShape ShapeOfGb(std::string_view bytes) {
  GbShape shape;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80 || i + 1 >= bytes.size()) {
      ++i;
      continue;
    }
    const auto trail = static_cast<unsigned char>(bytes[i + 1]);
    if (trail >= 0x30 && trail <= 0x39) {
      shape.fourByte = true;
      i += 4;
      continue;
    }
    ++shape.twoByte;
    if (lead >= 0xA1 && lead <= 0xF7 && trail >= 0xA1) ++shape.commonTwoByte;
    i += 2;
  }
  return shape;
}

struct Detection {
  int32_t gb = 0;         // GB18030's confidence
  int32_t rival = 0;      // the best other East Asian multi-byte reading's
  std::string rivalName;
  std::string bestOther;  // the best reading that is neither GB18030 nor UTF-*
};

[[nodiscard]] Detection Detect(std::string_view bytes) {
  Detection detection;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UCharsetDetector, DetectorDeleter> detector(ucsdet_open(&status));
  if (U_FAILURE(status)) return detection;
  ucsdet_setText(detector.get(), bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  int32_t count = 0;
  const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &count, &status);
  if (U_FAILURE(status)) return detection;
  for (int32_t i = 0; i < count; ++i) {
    const std::string_view name = ucsdet_getName(matches[i], &status);
    const int32_t confidence = ucsdet_getConfidence(matches[i], &status);
    if (U_FAILURE(status)) return detection;
    if (name == "GB18030") {
      detection.gb = std::max(detection.gb, confidence);
      continue;
    }
    if (!name.starts_with("UTF-") && detection.bestOther.empty()) detection.bestOther = name;
    const bool rival = name == "Big5" || name == "Shift_JIS" || name == "EUC-JP" || name == "EUC-KR";
    if (rival && confidence > detection.rival) {
      detection.rival = confidence;
      detection.rivalName = name;
    }
  }
  return detection;
}

[[nodiscard]] TextFileDecoding DecodeNamed(std::string_view bytes, std::string_view encodingName) {
  const std::string_view mapped = icu::ConverterNameForLabel(encodingName);
  const std::string icuName(mapped.empty() ? encodingName : mapped);
  bool unknown = false;
  const std::optional<std::u16string> units = DecodeStrict(icuName.c_str(), bytes, &unknown);
  if (unknown) return Refused(TextFileRefusal::UnknownEncoding, std::string(encodingName));
  if (!units) return Refused(TextFileRefusal::InvalidBytes, std::string(encodingName));
  return Decoded(*units, std::string(encodingName));
}

[[nodiscard]] TextFileDecoding DecodeDetected(std::string_view bytes) {
  struct Marked {
    std::string_view mark;
    const char* icuName;
    const char* encoding;
  };
  for (const Marked& marked : {Marked{kUtf8Mark, "UTF-8", "UTF-8 (BOM)"}, Marked{kUtf16LeMark, "UTF-16LE", "UTF-16LE"},
                               Marked{kUtf16BeMark, "UTF-16BE", "UTF-16BE"}}) {
    if (!bytes.starts_with(marked.mark)) continue;
    const std::optional<std::u16string> units = DecodeStrict(marked.icuName, bytes.substr(marked.mark.size()));
    if (!units) return Refused(TextFileRefusal::InvalidBytes, marked.encoding);
    return Decoded(*units, marked.encoding);
  }
  if (bytes.find('\0') != std::string_view::npos) return Refused(TextFileRefusal::NotText, {});
  if (const std::optional<std::u16string> units = DecodeStrict("UTF-8", bytes)) return Decoded(*units, "UTF-8");

  const std::optional<std::u16string> units = DecodeStrict("gb18030", bytes);
  const Detection detection = Detect(bytes);
  if (!units || detection.gb == 0) return Refused(TextFileRefusal::OtherEncoding, {}, detection.bestOther);
  if (detection.rival > detection.gb) return Refused(TextFileRefusal::OtherEncoding, {}, detection.rivalName);
  const GbShape shape = ShapeOfGb(bytes);
  // A short text in a single-byte encoding (Latin-1's "naïve") can read as GBK by chance,
  // but then as rare characters next to ASCII letters, not as everyday Chinese.
  if (detection.gb < kConfident && shape.commonTwoByte * 2 < shape.twoByte) {
    return Refused(TextFileRefusal::OtherEncoding, {}, detection.bestOther);
  }
  return Decoded(*units, shape.fourByte ? "GB18030" : "GBK");
}

}  // namespace

TextFileDecoding DecodeTextFile(std::string_view bytes, std::string_view encodingName) {
  if (bytes.empty()) return Decoded({}, encodingName.empty() ? "UTF-8" : std::string(encodingName));
  return encodingName.empty() ? DecodeDetected(bytes) : DecodeNamed(bytes, encodingName);
}

}  // namespace lirato
