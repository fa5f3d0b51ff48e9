// Reading text files of unknown encoding: real files in each encoding the program accepts,
// long and short, and files it must refuse rather than speak as garbage.
#include "text/text_file_decoding.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "text/code_page.h"

namespace lirato {
namespace {

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(LIRATO_ENCODING_FIXTURES) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), {}};
}

const char kLongChinese[] =
    "今天天气很好，我们一起去公园散步。春天来了，花儿都开了，小鸟在树上唱歌。这个城市有很多历史悠久的建筑。\r\n";

TEST(DecodeTextFile, ReadsEveryAcceptedEncodingLongAndShort) {
  struct Case {
    const char* file;
    const char* encoding;
    std::string text;  // UTF-8 here; compared as GBK
  };
  const std::vector<Case> cases = {
      {"utf8.txt", "UTF-8", kLongChinese},
      {"utf8_short.txt", "UTF-8", "好"},
      {"utf8_bom.txt", "UTF-8 (BOM)", "第一章\r\n"},
      {"utf16le_bom.txt", "UTF-16LE", "第一章 你好\r\n"},
      {"utf16be_bom.txt", "UTF-16BE", "中"},
      {"gbk.txt", "GBK", kLongChinese},
      {"gbk_short.txt", "GBK", "第一章"},
      {"gbk_one.txt", "GBK", "中"},
      {"gbk_crlf.txt", "GBK", "第一行\r\n第二行\r\n"},
      // U+20000 lies beyond GBK: the file is GB18030, and the character is sent as "?".
      {"gb18030.txt", "GB18030", "姓名：?好"},
      {"ascii.txt", "UTF-8", "Chapter 1\r\n"},
      {"empty.txt", "UTF-8", ""},
      // As the window sends them: what GBK cannot hold becomes "?".
      {"utf8_beyond_gbk.txt", "UTF-8", "你好??"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const TextFileDecoding decoding = DecodeTextFile(Fixture(c.file));
    EXPECT_EQ(decoding.refusal, TextFileRefusal::None);
    EXPECT_EQ(decoding.encoding, c.encoding);
    EXPECT_EQ(decoding.text, Gbk(c.text));
  }
}

TEST(DecodeTextFile, RefusesWhatItCannotReadWithConfidence) {
  struct Case {
    const char* file;
    TextFileRefusal refusal;
    const char* detected;  // nullptr: not checked
  };
  const std::vector<Case> cases = {
      {"big5.txt", TextFileRefusal::OtherEncoding, "Big5"},
      {"shift_jis.txt", TextFileRefusal::OtherEncoding, "Shift_JIS"},
      {"euc_kr.txt", TextFileRefusal::OtherEncoding, "EUC-KR"},
      // Reads as GBK byte for byte, but as rare characters glued to Latin letters.
      {"latin1.txt", TextFileRefusal::OtherEncoding, nullptr},
      {"binary.bin", TextFileRefusal::NotText, nullptr},
      {"utf16le_no_bom.txt", TextFileRefusal::NotText, nullptr},
      {"gbk_escape.txt", TextFileRefusal::NotText, nullptr},
      {"utf8_bom_broken.txt", TextFileRefusal::InvalidBytes, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const TextFileDecoding decoding = DecodeTextFile(Fixture(c.file));
    EXPECT_EQ(decoding.refusal, c.refusal);
    EXPECT_TRUE(decoding.text.empty());
    if (c.detected != nullptr) {
      EXPECT_EQ(decoding.detected, c.detected);
    }
  }
}

TEST(DecodeTextFile, NamedEncodingIsReadStrictly) {
  struct Case {
    const char* file;
    const char* encoding;
    TextFileRefusal refusal;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"gbk_short.txt", "gbk", TextFileRefusal::None, "第一章"},
      {"gbk_short.txt", "GB2312", TextFileRefusal::None, "第一章"},
      {"gb18030.txt", "gb18030", TextFileRefusal::None, "姓名：?好"},
      {"big5.txt", "big5", TextFileRefusal::None,
       "今天天氣很好，我們去公園散步。春天來了花兒都開了小鳥在樹上唱歌。這個城市有很多歷史悠久的建築。"},
      {"utf16le_no_bom.txt", "UTF-16LE", TextFileRefusal::None, "第一章\r\n"},
      {"utf8_bom.txt", "utf-8", TextFileRefusal::None, "第一章\r\n"},  // the mark is dropped
      {"gbk.txt", "utf-8", TextFileRefusal::InvalidBytes, ""},
      {"utf8.txt", "no-such-encoding", TextFileRefusal::UnknownEncoding, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " as " + c.encoding);
    const TextFileDecoding decoding = DecodeTextFile(Fixture(c.file), c.encoding);
    EXPECT_EQ(decoding.refusal, c.refusal);
    EXPECT_EQ(decoding.text, Gbk(c.text));
    EXPECT_EQ(decoding.encoding, c.encoding);
  }
}

TEST(DecodeTextFile, LineBreaksBecomeCrLfOnce) {
  EXPECT_EQ(DecodeTextFile("a\nb\r\nc\n\n").text, Text("a\r\nb\r\nc\r\n\r\n"));
}

}  // namespace
}  // namespace lirato
