// The form body the client posts to the speech endpoint, built by hand for the tests that
// check or imitate it: every text byte percent-encoded, then the fields in the client's order.
//
//   std::string body = ClientForm({.tex = PercentEncodeAll(utf8Text), .tok = token});
#pragma once

#include <string>
#include <string_view>

namespace lirato::testing {

// Every byte of text as "%XY" (upper-case hex), as the client sends it.
[[nodiscard]] inline std::string PercentEncodeAll(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char byte : text) {
    out.push_back('%');
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0x0F]);
  }
  return out;
}

// The client's form fields, each at the client's default unless given.
struct FormFieldsForTest {
  std::string tex{};  // already encoded
  std::string lan = "zh";
  std::string cuid = "torvy";
  std::string ctp = "1";
  std::string spd = "5";
  std::string pit = "5";
  std::string vol = "5";
  std::string per = "111";
  std::string aue = "3";
  std::string tok{};
};

// The form body of the given fields, in the client's order.
[[nodiscard]] inline std::string ClientForm(const FormFieldsForTest& f) {
  return "tex=" + f.tex + "&lan=" + f.lan + "&cuid=" + f.cuid + "&ctp=" + f.ctp + "&spd=" + f.spd + "&pit=" + f.pit +
         "&vol=" + f.vol + "&per=" + f.per + "&aue=" + f.aue + "&tok=" + f.tok;
}

}  // namespace lirato::testing
