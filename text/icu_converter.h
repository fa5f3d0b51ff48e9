// Private to text/: the ICU converters behind the code-page routines, cached per thread.
// Callers outside text/ use code_page.h instead.
//
//   UConverter* gbk = icu::ConverterFor("windows-936");   // reset, ready to use
//   std::u16string units = icu::Decode(gbk, bytes);
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct UConverter;

namespace lirato::icu {

// ICU's name for code page 936; converts the same whatever the machine's locale.
inline constexpr const char* kGbkName = "windows-936";

// The calling thread's converter for an ICU charset name, reset to its initial state;
// nullptr when ICU does not know the name (an empty name counts as unknown).
// Converters for legacy charsets write "?" for characters they cannot hold.
[[nodiscard]] UConverter* ConverterFor(std::string_view icuName);

// bytes decoded to UTF-16; invalid sequences become U+FFFD. When sourceOffsets is
// given it receives, for every unit written, the offset of the byte it came from.
[[nodiscard]] std::u16string Decode(UConverter* converter, std::string_view bytes,
                                    std::vector<int32_t>* sourceOffsets = nullptr);
// units encoded by converter; characters it cannot hold get its substitute.
[[nodiscard]] std::string Encode(UConverter* converter, std::u16string_view units);

}  // namespace lirato::icu
