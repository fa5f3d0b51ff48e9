#include "service/mandarin/numbers_as_chinese.h"

#include <gtest/gtest.h>

#include "service/protocol/utf8.h"

namespace lirato::service::mandarin {
namespace {

struct Case {
  std::string_view text;
  std::string_view expected;
};

void ExpectRead(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadNumbersAndSymbols(c.text), c.expected);
  }
}

TEST(CardinalNumber, TensThousandsAndTheRulesOfZero) {
  struct Row {
    std::uint64_t value;
    std::string_view expected;
  };
  for (const Row& r : {Row{0, "零"}, {7, "七"}, {10, "十"}, {15, "十五"}, {20, "二十"}, {101, "一百零一"},
                       {110, "一百一十"}, {115, "一百一十五"}, {1005, "一千零五"}, {1050, "一千零五十"},
                       {10000, "一万"}, {10010, "一万零一十"}, {10100, "一万零一百"}, {100000, "十万"},
                       {110000, "十一万"}, {1000001, "一百万零一"}, {12345678, "一千二百三十四万五千六百七十八"},
                       {100000000, "一亿"}, {100010000, "一亿零一万"}, {100000001, "一亿零一"},
                       {1000000000000, "一万亿"}, {2000, "两千"}, {2222, "两千二百二十二"}, {20000, "两万"},
                       {22000, "两万二千"}, {12000, "一万二千"}, {200, "二百"}, {200000000, "两亿"},
                       {2000000000000, "两万亿"}, {9999999999999999, "九千九百九十九万九千九百九十九亿九千九百九十九万九千九百九十九"}}) {
    SCOPED_TRACE(r.value);
    EXPECT_EQ(EncodeUtf8(CardinalNumber(r.value)), r.expected);
  }
}

TEST(ReadNumbersAndSymbols, CardinalsDecimalsPercentAndSign) {
  ExpectRead({{"价格:100元", "价格:一百元"}, {"1,000,000", "一百万"}, {"1,2,3", "一,二,三"}, {"3.5", "三点五"},
              {"3.5万元", "三点五万元"}, {"0.05", "零点零五"}, {"20%", "百分之二十"}, {"3.5%", "百分之三点五"},
              {"5‰", "千分之五"}, {"-5", "负五"}, {"零下-3.5度", "零下负三点五度"}, {"a-5", "a-五"},
              {"句号。3", "句号。三"}, {"3.", "三."}});
}

TEST(ReadNumbersAndSymbols, LiangBeforeAMeasureWordOnly) {
  ExpectRead({{"2个", "两个"}, {"2点", "两点"}, {"2万", "两万"}, {"2本书", "两本书"}, {"第2个", "第二个"},
              {"2月", "二月"}, {"2", "二"}, {"12个", "十二个"}, {"2.5个", "二点五个"}, {"22个", "二十二个"}});
}

TEST(ReadNumbersAndSymbols, YearsDatesTimesAndOrdinals) {
  ExpectRead({{"1998年", "一九九八年"}, {"2024年3月5日", "二零二四年三月五日"}, {"3年", "三年"},
              {"2024-03-05", "二零二四年三月五日"}, {"2024/3/15", "二零二四年三月十五日"},
              {"2024-13-05", "二零二四、一三、零五"}, {"第10名", "第十名"}, {"10:30", "十点三十分"},
              {"8:05", "八点零五分"}, {"2:00", "两点"}, {"23:59:30", "二十三点五十九分三十秒"},
              {"25:00", "二十五:零零"}});
}

TEST(ReadNumbersAndSymbols, LongDigitStringsDigitByDigit) {
  ExpectRead({{"13812345678", "一三八一二三四五六七八"}, {"007", "零零七"}, {"0571-88886666", "零五七一、八八八八六六六六"},
              {"400-800-1234", "四零零、八零零、一二三四"}, {"12345678901234567", "一二三四五六七八九零一二三四五六七"},
              {"3-5天", "三到五天"}, {"10~20", "十到二十"}});
}

TEST(ReadNumbersAndSymbols, SymbolsAsWords) {
  ExpectRead({{"1+1=2", "一加一等于二"}, {"3<5", "三小于五"}, {"25℃", "二十五摄氏度"}, {"30°C", "三十摄氏度"},
              {"90°", "九十度"}, {"3×4÷2", "三乘四除以二"}, {"1/2", "二分之一"}, {"3/0", "三/零"},
              {"元/斤", "元每斤"}, {"a/b", "a/b"}, {"¥100", "一百元"}, {"￥5", "五元"}, {"$5", "五美元"},
              {"A&B", "A和B"}, {"~", "~"}, {"+", "加"}});
}

TEST(ReadNumbersAndSymbols, TextWithoutDigitsOrSymbolsIsUnchanged) {
  ExpectRead({{"", ""}, {"你好，世界。", "你好，世界。"}, {"abc", "abc"}, {"、", "、"}});
}

}  // namespace
}  // namespace lirato::service::mandarin
