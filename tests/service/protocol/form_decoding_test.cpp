/*
 * Decodes URL-encoded form bodies: PercentDecode turns each %XX into one byte, accepting hex
 * digits of either case, and turns '+' into a space or keeps it as chosen. It returns nullopt on
 * an escape that is cut off or not hex. DecodeForm splits on '&', drops empty pieces, splits each
 * piece at its first '=', and decodes the name and the value. One bad escape fails the whole form.
 * FieldValue and CountFields then look up names in the ordered field list, which keeps duplicates.
 */
#include "service/protocol/form_decoding.h"

#include <gtest/gtest.h>

namespace lirato::service {
namespace {

TEST(PercentDecode, DecodesEscapesOfEitherCaseAndKeepsOtherBytes) {
  struct Case {
    std::string input;
    PlusMeans plus;
    std::string expected;
  };
  const Case cases[] = {
      {"", PlusMeans::Space, ""},
      {"%E4%BD%A0", PlusMeans::Space, "\xE4\xBD\xA0"},
      {"%e4%bd%a0", PlusMeans::Space, "\xE4\xBD\xA0"},
      {"a%2Bb+c", PlusMeans::Space, "a+b c"},
      {"a+b", PlusMeans::Plus, "a+b"},
      {"%00x", PlusMeans::Space, std::string("\0x", 2)},
      {"%25", PlusMeans::Space, "%"},
      {"\xE4\xBD\xA0", PlusMeans::Space, "\xE4\xBD\xA0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(PercentDecode(c.input, c.plus), c.expected);
  }
}

TEST(PercentDecode, RejectsIncompleteOrNonHexEscapes) {
  // "%%41" fails because the first '%' is followed by "%4", not two hex digits.
  for (const std::string bad : {"%", "%4", "a%", "%G0", "%0G", "%%41", "%-1", "abc%E4%B"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(PercentDecode(bad, PlusMeans::Space), std::nullopt);
  }
}

TEST(DecodeForm, SplitsOnAmpersandAndDecodesNamesAndValues) {
  // "flag" without '=' gets an empty value, the name "%74ok" decodes to "tok", the empty piece
  // between "&&" is dropped, and the order is kept.
  const auto fields = DecodeForm("tex=%E4%BD%A0+x&lan=zh&&flag&%74ok=a%3Db&empty=", PlusMeans::Space);
  ASSERT_TRUE(fields);
  const FormFields expected{{"tex", "\xE4\xBD\xA0 x"}, {"lan", "zh"}, {"flag", ""}, {"tok", "a=b"}, {"empty", ""}};
  EXPECT_EQ(*fields, expected);
}

TEST(DecodeForm, EmptyInputGivesNoFieldsAndAnyBadEscapeFailsTheWholeForm) {
  EXPECT_EQ(DecodeForm("", PlusMeans::Space), FormFields{});
  EXPECT_EQ(DecodeForm("&&", PlusMeans::Space), FormFields{});
  EXPECT_EQ(DecodeForm("a=1&b=%zz", PlusMeans::Space), std::nullopt);
  // The bad escape sits in the name "a%", not the value.
  EXPECT_EQ(DecodeForm("a%=1", PlusMeans::Space), std::nullopt);
}

TEST(DecodeForm, ValueKeepsLaterEqualsSigns) {
  const auto fields = DecodeForm("k=a=b=c", PlusMeans::Space);
  ASSERT_TRUE(fields);
  EXPECT_EQ(FieldValue(*fields, "k"), "a=b=c");
}

TEST(FormLookup, FirstValueAndCount) {
  const FormFields fields{{"a", "1"}, {"b", "2"}, {"a", "3"}};
  // With "a" listed twice, the first value wins and the count is 2.
  EXPECT_EQ(FieldValue(fields, "a"), "1");
  EXPECT_EQ(FieldValue(fields, "c"), std::nullopt);
  EXPECT_EQ(CountFields(fields, "a"), 2);
  EXPECT_EQ(CountFields(fields, "c"), 0);
}

// The one form check both endpoints use: the media type in any case, parameters and the
// spaces and tabs around it ignored.
TEST(IsFormContentType, MediaTypeInAnyCase) {
  const std::pair<const char*, bool> rows[] = {
      {"application/x-www-form-urlencoded", true},
      {"Application/X-WWW-Form-URLEncoded; charset=utf-8", true},
      {" application/x-www-form-urlencoded\t; charset=utf-8", true},
      {"application/x-www-form-urlencoded ", true},
      {"application/json", false},
      {"multipart/form-data; boundary=x", false},
      {"", false},
      {"; charset=utf-8", false},
  };
  for (const auto& [contentType, form] : rows) {
    SCOPED_TRACE(contentType);
    EXPECT_EQ(IsFormContentType(contentType), form);
  }
}

}  // namespace
}  // namespace lirato::service
