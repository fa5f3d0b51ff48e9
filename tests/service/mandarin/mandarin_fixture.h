// The dictionary table the build made, loaded once for all the front-end's tests, and the
// pinyin line of a text read by the whole chain.
//
//   EXPECT_EQ(testing::Pinyin("银行"), "yin2 hang2");
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "service/mandarin/mandarin_front_end.h"
#include "service/mandarin/process_front_end.h"
#include "service/protocol/utf8.h"

namespace lirato::service::mandarin::testing {

inline const MandarinFrontEnd& FrontEnd() {
  std::string error;
  const MandarinFrontEnd* frontEnd = ProcessFrontEnd(&error);
  if (frontEnd == nullptr) {
    ADD_FAILURE() << error;
    std::abort();
  }
  return *frontEnd;
}

inline const PinyinDictionary& Dictionary() { return FrontEnd().Dictionary(); }

// The stages pass code points; tables stay readable as UTF-8 literals through these two.
inline std::u32string Points(std::string_view utf8) { return DecodeUtf8(utf8); }
inline std::string Utf8(std::u32string_view points) { return EncodeUtf8(points); }

inline std::string Pinyin(std::string_view text) { return PinyinLine(FrontEnd().Read(text)); }

// A table row: the text and the line --pinyin prints for it.
struct PinyinCase {
  std::string_view text;
  std::string_view pinyin;
};

inline void ExpectPinyin(std::initializer_list<PinyinCase> cases) {
  for (const PinyinCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Pinyin(c.text), c.pinyin);
  }
}

}  // namespace lirato::service::mandarin::testing
