/*
 * Checks the conversions between GBK (code page 936, the ANSI code page here), UTF-16LE, UTF-8,
 * other code pages and named charsets. Examples pin each direction. Exhaustive loops then prove
 * that every BMP code point turns into exactly one GBK character or "?", and that every two-byte
 * GBK code survives a round trip. Further tests cover browser-style charset labels, unknown names,
 * many charsets used in turn, and four threads converting at once.
 */
#include "text/code_page.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace lirato {
namespace {

Bytes B(std::string_view bytes) { return Bytes(bytes); }
// UTF-16LE bytes of units, no terminator added.
Bytes Le(std::u16string_view units) {
  std::string bytes;
  for (const char16_t unit : units) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return Bytes(bytes);
}

TEST(Gbk, LiteralsBecomeGbkBytes) {
  EXPECT_EQ(Gbk("语音"), Text("\xD3\xEF\xD2\xF4"));
  EXPECT_EQ(Gbk("abc"), Text("abc"));
  EXPECT_EQ(Gbk(""), Text());
  EXPECT_EQ(Gbk("。"), Text("\xA1\xA3"));
  // A code point that GBK lacks becomes a single '?'.
  EXPECT_EQ(Gbk("\xF0\x9F\x98\x80!"), Text("?!"));  // U+1F600: not in GBK
}

TEST(AnsiToUtf16, Examples) {
  struct Case {
    const char* name;
    std::string text;
    bool dropTerminator;
    std::string expected;
  };
  // A two-byte zero terminator is appended unless dropTerminator is set, but empty input gives
  // empty bytes either way. An unreadable lead byte becomes U+FFFD (bytes FD FF) without
  // swallowing the byte after it, as the "\x81 " case shows with its space kept.
  const Case cases[] = {
      {"ascii", "A", false, std::string("A\0\0\0", 4)},
      {"ascii without terminator", "A", true, std::string("A\0", 2)},
      {"empty", "", false, ""},
      {"empty without terminator", "", true, ""},
      {"chinese", "\xD3\xEF", false, std::string("\xED\x8B\0\0", 4)},  // 语 U+8BED
      {"euro sign", "\x80", false, std::string("\xAC\x20\0\0", 4)},
      {"user-defined area", "\xA1\x40", true, std::string("\xC6\xE4", 2)},  // U+E4C6 as the platform maps it
      {"lone lead byte at the end", "A\x81", true, std::string("A\0\xFD\xFF", 4)},
      {"lead byte before an invalid trail", "\x81 ", true, std::string("\xFD\xFF \0", 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AnsiToUtf16(c.text, c.dropTerminator), B(c.expected));
  }
}

TEST(Utf16ToAnsi, Examples) {
  struct Case {
    const char* name;
    Bytes utf16;
    std::string expected;
  };
  const Case cases[] = {
      {"two units", B(std::string("A\0B\0", 4)), "AB"},
      {"zero unit ends the text", B(std::string("A\0\0\0B\0", 6)), "A"},
      {"odd last byte ignored", B(std::string("A\0B", 3)), "A"},
      {"one byte", B("A"), ""},
      {"empty", Bytes(), ""},
      {"chinese", Le(u"语音"), "\xD3\xEF\xD2\xF4"},
      {"euro sign", Le(u"\u20AC"), "\x80"},
      {"outside GBK: emoji", Le(u"a\U0001F600b"), "a?b"},
      {"outside GBK: Hangul syllable", Le(u"\uAC00"), "?"},
      {"unpaired surrogate", Le(u"\xD800x"), "?x"},
      {"precomposed stays", Le(u"\u00E9"), "\xA8\xA6"},
      {"base and combining mark compose", Le(u"e\u0301"), "\xA8\xA6"},
      {"two marks compose in turn", Le(u"u\u0308\u0304"), "\xA8\xB5"},  // ǖ
      {"kana voicing mark composes", Le(u"\u304B\u3099"), "\xA4\xAC"},   // が
      {"no precomposed form in GBK", Le(u"x\u0301"), "x?"},
      {"mark without a base", Le(u"\u0301e"), "?e"},
      // A compatibility ideograph GBK holds stays itself (full NFC would turn it into U+90DE).
      {"compatibility ideograph", Le(u"\uF92C"), "\xFD\x9C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf16ToAnsi(c.utf16), Text(c.expected));
  }
}

// One GBK character: a single byte, or a lead byte of 0x81 or above and its trail.
bool IsOneGbkCharacter(std::string_view bytes) {
  if (bytes.size() == 1) return true;
  return bytes.size() == 2 && static_cast<unsigned char>(bytes[0]) >= 0x81;
}

// Every BMP code point, each followed by a line feed (which no GBK character holds), in
// every routine that writes GBK: each one either maps to one GBK character or becomes "?"
// (invisible ones such as U+200B, U+FEFF and U+00AD included). None is ever dropped.
TEST(CodePage, EveryBmpCodePointMapsOrBecomesAQuestionMark) {
  std::u16string units = u"a";  // a leading U+FEFF would be read as a byte-order mark
  std::string utf8 = "a";
  std::vector<char32_t> points;
  // The line feed itself is skipped because it separates the pieces.
  for (char32_t c = 1; c < 0x10000; ++c) {
    if (c == u'\n') continue;
    points.push_back(c);
    units += static_cast<char16_t>(c);
    units += u'\n';
    // The UTF-16 side still carries the lone surrogate; only the UTF-8 side substitutes.
    if (c >= 0xD800 && c <= 0xDFFF) {
      utf8 += "\xEF\xBF\xBD\n";  // UTF-8 cannot carry a lone surrogate: U+FFFD in its place
      continue;
    }
    // This is plain one-to-three-byte UTF-8 encoding. For example, U+8BED gives 0xE0|0x8 = E8,
    // 0x80|0x2F = AF and 0x80|0x2D = AD, matching the UTF-8 case in CodePageToUtf16.
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
      utf8 += static_cast<char>(0xC0 | (c >> 6));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      utf8 += static_cast<char>(0xE0 | (c >> 12));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
    utf8 += '\n';
  }
  Bytes utf16 = Le(units);
  const std::pair<const char*, Text> results[] = {
      {"Utf16ToAnsi", Utf16ToAnsi(utf16)},
      {"Utf16ToCodePage 936", Utf16ToCodePage(utf16, kCodePageGbk)},
      {"Utf8ToAnsi", Utf8ToAnsi(utf8)},
      {"CharsetToAnsi utf-8", CharsetToAnsi(Bytes(utf8), "utf-8").value_or(Text())},
      {"CharsetToAnsi utf-16le", CharsetToAnsi(utf16, "utf-16le").value_or(Text())},
  };
  // After the leading "a", each piece up to the next line feed must be one GBK character. Only the
  // first five bad pieces are reported, but all are counted. An empty remainder shows that nothing
  // extra was emitted.
  for (const auto& [routine, gbk] : results) {
    SCOPED_TRACE(routine);
    std::string_view rest = gbk.view();
    ASSERT_EQ(rest.substr(0, 1), "a");
    rest.remove_prefix(1);
    int bad = 0;
    for (const char32_t c : points) {
      const std::size_t end = rest.find('\n');
      ASSERT_NE(end, std::string_view::npos) << "ends before U+" << std::hex << static_cast<uint32_t>(c);
      const std::string_view piece = rest.substr(0, end);
      rest.remove_prefix(end + 1);
      if (!IsOneGbkCharacter(piece) && bad++ < 5) {
        ADD_FAILURE() << "U+" << std::hex << static_cast<uint32_t>(c) << " gave " << testing::PrintToString(std::string(piece));
      }
    }
    EXPECT_EQ(bad, 0);
    EXPECT_TRUE(rest.empty());
  }
  // Invisible and variation-selector code points must still leave a '?' rather than vanish.
  EXPECT_EQ(Utf16ToAnsi(Le(u"a\u200Bb\uFEFFc\u00ADd\uFE0F")), Text("a?b?c?d?"));
  EXPECT_EQ(Utf8ToAnsi("\xE2\x80\x8B"), Text("?"));
}

TEST(WellFormedAnsi, BytesGbkCannotReadBecomeQuestionMarks) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string expected;
  };
  // In "a\xE4\xBD\xA0\r\n", E4 BD reads as one GBK pair, and A0 then leads before CR, which cannot
  // be a trail, so only A0 becomes '?' and CR LF survive. A zero byte ends the text.
  const Case cases[] = {
      {"ascii", "Set-Cookie: a=1\r\n", "Set-Cookie: a=1\r\n"},
      {"gbk", Gbk("语音\r\n").str(), Gbk("语音\r\n").str()},
      {"one-byte euro sign would lead a pair", "\x80\r\n", "?\r\n"},
      {"latin-1 before CR LF", "X-Name: caf\xE9\r\nSet-Cookie: b=2\r\n", "X-Name: caf?\r\nSet-Cookie: b=2\r\n"},
      {"utf-8 before CR LF", "a\xE4\xBD\xA0\r\n", "a\xE4\xBD?\r\n"},
      {"lone lead byte at the end", "ab\x81", "ab?"},
      {"lead byte before a space", "\x81 x", "? x"},
      {"one-byte FF would lead a pair", "\xFF\r\n", "?\r\n"},
      {"lead byte before DEL", "\x81\x7F", "?\x7F"},
      {"ends at a zero byte", std::string("ab\0cd", 5), "ab"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WellFormedAnsi(c.bytes), Text(c.expected));
  }
}

TEST(CodePageToUtf16, Examples) {
  struct Case {
    const char* name;
    std::string text;
    int32_t codePage;
    std::string expected;
  };
  // An unknown code page, or 1200, which is not a multi-byte code page, gives empty output instead
  // of failing. UTF-8 is the default.
  const Case cases[] = {
      {"utf-8", "\xE8\xAF\xAD", kCodePageUtf8, std::string("\xED\x8B\0\0", 4)},
      {"invalid utf-8", "\xFF", kCodePageUtf8, std::string("\xFD\xFF\0\0", 4)},
      {"gbk", "\xD3\xEF", kCodePageGbk, std::string("\xED\x8B\0\0", 4)},
      {"ansi is gbk", "\xD3\xEF", kCodePageAnsi, std::string("\xED\x8B\0\0", 4)},
      {"western", "\xE9", 1252, std::string("\xE9\0\0\0", 4)},
      {"cyrillic", "\xC0", 1251, std::string("\x10\x04\0\0", 4)},
      {"unknown code page", "A", 4242, ""},
      {"utf-16 is no multi-byte code page", "A", 1200, ""},
      {"empty", "", kCodePageUtf8, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CodePageToUtf16(c.text, c.codePage), B(c.expected));
  }
  EXPECT_EQ(CodePageToUtf16("\xE8\xAF\xAD"), B(std::string("\xED\x8B\0\0", 4))) << "default is UTF-8";
}

TEST(Utf16ToCodePage, Examples) {
  struct Case {
    const char* name;
    Bytes utf16;
    int32_t codePage;
    std::string expected;
  };
  const Case cases[] = {
      {"utf-8", Le(std::u16string(u"语\0", 2)), kCodePageUtf8, "\xE8\xAF\xAD"},
      {"ends at the zero unit", B(std::string("A\0\0\0B\0", 6)), kCodePageUtf8, "A"},
      {"no terminator", B(std::string("A\0B\0", 4)), kCodePageUtf8, "AB"},
      {"unpaired surrogate in utf-8", Le(u"\xD800x"), kCodePageUtf8, "\xEF\xBF\xBDx"},
      {"gbk", Le(u"语"), kCodePageGbk, "\xD3\xEF"},
      {"no composition without the composite check", Le(u"e\u0301"), kCodePageGbk, "e?"},
      {"outside GBK", Le(u"\uAC00"), kCodePageGbk, "?"},
      {"western", Le(u"\u00E9\u4E2D"), 1252, "\xE9?"},
      {"unknown code page", Le(u"A"), 4242, ""},
      {"empty", Bytes(), kCodePageUtf8, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf16ToCodePage(c.utf16, c.codePage), Text(c.expected));
  }
  EXPECT_EQ(Utf16ToCodePage(Le(u"语")), Text("\xD3\xEF")) << "default is the ANSI code page, 936";
}

TEST(AnsiToUtf8, Examples) {
  EXPECT_EQ(AnsiToUtf8(Gbk("语音")), Text("\xE8\xAF\xAD\xE9\x9F\xB3"));
  EXPECT_EQ(AnsiToUtf8("plain ASCII\r\n"), Text("plain ASCII\r\n"));
  EXPECT_EQ(AnsiToUtf8(""), Text());
  EXPECT_EQ(AnsiToUtf8("\x80"), Text("\xE2\x82\xAC"));
  EXPECT_EQ(AnsiToUtf8("a\x81"), Text("a\xEF\xBF\xBD"));
}

// Every two-byte code of GBK reads as one UTF-16 unit and writes back to the same bytes,
// through UTF-16 and through UTF-8 alike.
TEST(CodePageRoundTrip, EveryTwoByteGbkCode) {
  // Lead bytes 0x81 to 0xFE make 126 rows and trail bytes 0x40 to 0xFE without 0x7F make 190
  // columns, so 23940 codes in all.
  int checked = 0;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      const std::string code{static_cast<char>(lead), static_cast<char>(trail)};
      const Bytes utf16 = AnsiToUtf16(code, true);
      ASSERT_EQ(utf16.size(), 2u) << std::hex << lead << ' ' << trail;
      // A result of U+FFFD would mean the code was not read as a character, so the round trip
      // below would be meaningless.
      ASSERT_NE(utf16, Le(u"\uFFFD")) << std::hex << lead << ' ' << trail;
      ASSERT_EQ(Utf16ToAnsi(utf16).str(), code) << std::hex << lead << ' ' << trail;
      ASSERT_EQ(Utf8ToAnsi(AnsiToUtf8(code)).str(), code) << std::hex << lead << ' ' << trail;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 126 * 190);
}

TEST(CharsetToAnsi, DecodesNamedCharsetsIntoGbk) {
  struct Case {
    const char* charset;
    std::string bytes;
    std::string expected;
  };
  // A UTF-8 byte-order mark is dropped, a zero byte ends the input, and upper- and lowercase names
  // are both accepted.
  const Case cases[] = {
      {"utf-8", "<p>\xE8\xAF\xAD\xE9\x9F\xB3</p>", "<p>\xD3\xEF\xD2\xF4</p>"},
      {"UTF-8", "\xE8\xAF\xAD", "\xD3\xEF"},
      {"gbk", "\xD3\xEF", "\xD3\xEF"},
      {"GBK", "\xD3\xEF", "\xD3\xEF"},
      {"gb2312", "\xD3\xEF", "\xD3\xEF"},
      {"Big5", "\xA4\xA4", "\xD6\xD0"},  // 中
      {"iso-8859-1", "caf\xE9", "caf\xA8\xA6"},
      {"utf-16le", std::string("A\0B\0", 4), "AB"},
      {"utf-8", std::string("ab\0cd", 5), "ab"},
      {"utf-8", "\xED\x95\x9C", "?"},  // 한: not in GBK
      {"utf-8", "\xEF\xBB\xBF<p>", "<p>"},  // byte-order mark
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.charset);
    const std::optional<Text> text = CharsetToAnsi(Bytes(c.bytes), c.charset);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, Text(c.expected));
  }
}

// Labels are read the way browsers read them: a page that says "GB2312" is decoded as
// code page 936, so characters only GBK holds (丂 81 40, 丄 81 41) survive; Latin-1
// labels mean windows-1252, where 0x80 is the euro sign.
TEST(CharsetToAnsi, LabelsNameWhatBrowsersDecode) {
  // 81 40 and 81 41 lie outside GB2312, so they show that every GB2312 label is decoded as full
  // GBK. The label " gbk\t" shows that surrounding white space is ignored.
  const std::string gbkOnly = "\x81\x40\x81\x41\xD3\xEF";
  struct Case {
    const char* label;
    std::string bytes;
    std::string expected;
  };
  const Case cases[] = {
      {"GB2312", gbkOnly, gbkOnly},
      {"gb2312", gbkOnly, gbkOnly},
      {"GB_2312-80", gbkOnly, gbkOnly},
      {"chinese", gbkOnly, gbkOnly},
      {"csGB2312", gbkOnly, gbkOnly},
      {"x-gbk", gbkOnly, gbkOnly},
      {" gbk\t", gbkOnly, gbkOnly},
      {"iso-8859-1", "\x80\xE9", "\x80\xA8\xA6"},  // € é (the euro sign is 80 in GBK too)
      {"latin1", "\x80", "\x80"},
      {"US-ASCII", "\x80", "\x80"},
      {"shift_jis", "\x82\xA0", "\xA4\xA2"},  // あ
      {"utf8", "\xE8\xAF\xAD", "\xD3\xEF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::optional<Text> text = CharsetToAnsi(Bytes(c.bytes), c.label);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, Text(c.expected));
  }
}

// An empty name, and a name with a zero byte inside, are both treated as unknown.
TEST(CharsetToAnsi, UnknownNameGivesNothing) {
  EXPECT_FALSE(CharsetToAnsi(Bytes(std::string("abc")), "no-such-charset").has_value());
  EXPECT_FALSE(CharsetToAnsi(Bytes(std::string("abc")), "").has_value());
  EXPECT_FALSE(CharsetToAnsi(Bytes(std::string("abc")), std::string_view("utf-8\0x", 7)).has_value());
}

// Many charset names in turn on one thread, then the system's own conversions still work.
TEST(CharsetToAnsi, ManyCharsetsInTurn) {
  // The list is walked twice. The final conversions check that switching between charsets leaves
  // the GBK conversions working.
  const char* names[] = {"utf-8", "Big5", "EUC-JP", "Shift_JIS", "koi8-r", "windows-1251", "windows-1252",
                         "iso-8859-2", "iso-8859-5", "iso-8859-7", "EUC-KR", "gb18030",
                         "iso-8859-15", "ibm-437", "windows-1250", "windows-1253", "macintosh"};
  for (int round = 0; round < 2; ++round) {
    for (const char* name : names) {
      SCOPED_TRACE(name);
      EXPECT_EQ(CharsetToAnsi(Bytes(std::string("a")), name).value_or(Text("missing")), Text("a"));
    }
  }
  EXPECT_EQ(AnsiToUtf8(Gbk("语")), Text("\xE8\xAF\xAD"));
  EXPECT_EQ(Utf16ToAnsi(Le(u"语")), Text("\xD3\xEF"));
}

// Expected values are computed once before the threads start. Each of the four threads runs 200
// rounds and counts mismatches in its own slot of failures, so no two threads write the same
// element.
TEST(CodePage, ConcurrentConversionsAgree) {
  const Text sample = Gbk("并发转换：中文与 ASCII mixed, é€");
  const Bytes utf16 = AnsiToUtf16(sample);
  const Text utf8 = AnsiToUtf8(sample);
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        if (AnsiToUtf16(sample) != utf16 || AnsiToUtf8(sample) != utf8 || Utf16ToAnsi(utf16) != sample ||
            Utf8ToAnsi(utf8.view()) != sample) {
          ++failures[t];
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace lirato
