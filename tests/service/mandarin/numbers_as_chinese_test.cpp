/*
 * Tests the rewriting of digits and symbols into Chinese characters that happens before
 * segmentation: CardinalNumber for plain integers and ReadNumbersAndSymbols for whole texts. The
 * tables fix when a number is read as a cardinal or digit by digit. They also fix when it is read
 * as a date, time, score, range, sum, phone number, code, version or money, and when 两 replaces 二.
 * Text with nothing to rewrite must come back unchanged.
 */
#include "service/mandarin/numbers_as_chinese.h"

#include <gtest/gtest.h>

#include "tests/service/mandarin/mandarin_fixture.h"

namespace lirato::service::mandarin {
namespace {

struct Case {
  std::string_view text;
  std::string_view expected;
};

void ExpectRead(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(testing::Utf8(ReadNumbersAndSymbols(testing::Points(c.text))), c.expected);
  }
}

TEST(CardinalNumber, TensThousandsAndTheRulesOfZero) {
  struct Row {
    std::uint64_t value;
    std::string_view expected;
  };
  // A zero is said once for each gap of missing places, as 1005 gives 一千零五. A leading 一 is dropped
  // only before a top 十, as 15 gives 十五 and 110000 gives 十一万, but 10010 keeps 一十. A leading two is
  // 两 before 千, 万 and 亿 but 二 before 百, as 200 shows.
  for (const Row& r : {Row{0, "零"}, {7, "七"}, {10, "十"}, {15, "十五"}, {20, "二十"}, {101, "一百零一"},
                       {110, "一百一十"}, {115, "一百一十五"}, {1005, "一千零五"}, {1050, "一千零五十"},
                       {10000, "一万"}, {10010, "一万零一十"}, {10100, "一万零一百"}, {100000, "十万"},
                       {110000, "十一万"}, {1000001, "一百万零一"}, {12345678, "一千二百三十四万五千六百七十八"},
                       {100000000, "一亿"}, {100010000, "一亿零一万"}, {100000001, "一亿零一"},
                       {1000000000000, "一万亿"}, {2000, "两千"}, {2222, "两千二百二十二"}, {20000, "两万"},
                       {22000, "两万二千"}, {12000, "一万二千"}, {200, "二百"}, {200000000, "两亿"},
                       {2000000000000, "两万亿"}, {9999999999999999, "九千九百九十九万九千九百九十九亿九千九百九十九万九千九百九十九"}}) {
    SCOPED_TRACE(r.value);
    EXPECT_EQ(testing::Utf8(CardinalNumber(r.value)), r.expected);
  }
}

TEST(ReadNumbersAndSymbols, CardinalsDecimalsPercentAndSign) {
  ExpectRead({{"价格:100元", "价格:一百元"}, {"1,000,000", "一百万"}, {"1,2,3", "一,二,三"}, {"3.5", "三点五"},
              {"3.5万元", "三点五万元"}, {"0.05", "零点零五"}, {"20%", "百分之二十"}, {"3.5%", "百分之三点五"},
              {"5‰", "千分之五"}, {"-5", "负五"}, {"零下-3.5度", "零下负三点五度"}, {"a-5", "a-五"},
              {"句号。3", "句号。三"}, {"3.", "三."}});
}

TEST(ReadNumbersAndSymbols, LiangBeforeAMeasureWordOnly) {
  // 两 appears only when the whole number is 2 and a measure word follows, so after 第, before 月,
  // alone, in 12 or 22, or with a decimal it stays 二.
  ExpectRead({{"2个", "两个"}, {"2点", "两点"}, {"2万", "两万"}, {"2本书", "两本书"}, {"第2个", "第二个"},
              {"2月", "二月"}, {"2", "二"}, {"12个", "十二个"}, {"2.5个", "二点五个"}, {"22个", "二十二个"}});
}

TEST(ReadNumbersAndSymbols, YearsDatesTimesAndOrdinals) {
  // Four digits before 年 read digit by digit, but 3年 is a number. A dashed or slashed date becomes
  // 年月日 only when its month is valid, else its groups are joined by 、. An hour past 23 keeps its
  // colon, and :00 minutes are not spoken.
  ExpectRead({{"1998年", "一九九八年"}, {"2024年3月5日", "二零二四年三月五日"}, {"3年", "三年"},
              {"2024-03-05", "二零二四年三月五日"}, {"2024/3/15", "二零二四年三月十五日"},
              {"2024-13-05", "二零二四、一三、零五"}, {"第10名", "第十名"}, {"10:30", "十点三十分"},
              {"8:05", "八点零五分"}, {"2:00", "两点"}, {"23:59:30", "二十三点五十九分三十秒"},
              {"25:00", "二十五:零零"}});
}

TEST(ReadNumbersAndSymbols, LongDigitStringsDigitByDigit) {
  // Long digit strings and phone-like groups read digit by digit, with each hyphen between the
  // groups becoming 、, while a dash or tilde between two short numbers reads 到.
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

TEST(ReadNumbersAndSymbols, UnitsAfterANumberWithLiangForTwo) {
  // A unit is named only right after a number and only when no further Latin letter follows, as
  // 3mins and 5G show, and a bare 2 before it becomes 两.
  ExpectRead({{"42km", "四十二公里"}, {"2km", "两公里"}, {"75kg", "七十五公斤"}, {"3.5kg", "三点五公斤"},
              {"175cm", "一百七十五厘米"}, {"2mm", "两毫米"}, {"120m", "一百二十米"}, {"89m²", "八十九平方米"},
              {"500m³", "五百立方米"}, {"3.6万m²", "三点六万平方米"}, {"500ml", "五百毫升"}, {"1.5L", "一点五升"},
              {"120km/h", "一百二十公里每小时"}, {"10m/s", "十米每秒"}, {"10MB/s", "十兆字节每秒"}, {"5g", "五克"},
              {"200mg", "二百毫克"}, {"2kW", "两千瓦"}, {"2h", "两小时"}, {"1h30min", "一小时三十分钟"},
              {"9.58s", "九点五八秒"}, {"20MB", "二十兆字节"}, {"8GB", "八吉字节"}, {"12元/kg", "十二元每公斤"},
              // not units: more letters follow, a letter that is no unit, a model after a Latin word
              {"3mins", "三mins"}, {"5G网络", "五G网络"}, {"4K", "四K"}, {"iPhone 6s", "iPhone 六s"},
              {"2m高", "两米高"}, {"第2km", "第二公里"}});
}

TEST(ReadNumbersAndSymbols, RatiosAndScores) {
  // A colon reads 比 when nearby words mark a score or when it is not a valid clock time, as in
  // 1:50000 and 16:9; otherwise it stays a time, and a bare 2-1 is a range.
  ExpectRead({{"以3:0战胜", "以三比零战胜"}, {"以21:19拿下", "以二十一比十九拿下"}, {"比分25:23", "比分二十五比二十三"},
              {"按1:1", "按一比一"}, {"比例为3:2", "比例为三比二"}, {"1:50000", "一比五万"}, {"16:9", "十六比九"},
              {"112:108击败", "一百一十二比一百零八击败"}, {"主队21:19获胜", "主队二十一比十九获胜"},
              {"以2-1击败", "以二比一击败"}, {"比分3-2", "比分三比二"}, {"0-2负于", "零比二负于"},
              // a clock time where nothing makes it a score
              {"于19:35开始", "于十九点三十五分开始"}, {"以19:30为准", "以十九点三十分为准"}, {"25:00", "二十五:零零"},
              {"2-1", "二到一"}});
}

TEST(ReadNumbersAndSymbols, RangesWithADashTildeOrEmDash) {
  ExpectRead({{"1980-1990年", "一九八零到一九九零年"}, {"2021~2025年", "二零二一到二零二五年"},
              {"2020—2030年", "二零二零到二零三零年"}, {"(1949-2019)", "(一九四九到二零一九)"},
              {"1500-2000元", "一千五百到两千元"}, {"2019年—2021年", "二零一九年到二零二一年"}, {"5—8天", "五到八天"},
              {"10——15", "十到十五"}, {"3–5人", "三到五人"}, {"9:00-17:30", "九点到十七点三十分"},
              {"14:00~18:00", "十四点到十八点"}, {"3月1日-3月5日", "三月一日到三月五日"},
              // a dash elsewhere: a sign, or kept
              {"气温-5℃", "气温负五摄氏度"}, {"a-5", "a-五"}, {"——", "——"}});
}

TEST(ReadNumbersAndSymbols, MinusInASum) {
  // A hyphen reads 减 only in an expression that has another operator such as = or ×; on its own
  // 7-2 is a range.
  ExpectRead({{"7-2=5", "七减二等于五"}, {"100-25=75", "一百减二十五等于七十五"}, {"3+5-2=6", "三加五减二等于六"},
              {"2×3-1", "二乘三减一"}, {"x=7-2", "x等于七减二"}, {"7-2", "七到二"}});
}

TEST(ReadNumbersAndSymbols, DialledNumbersHotlinesAndCountryCodes) {
  // After dialling words such as 拨打 or 电话, or before 热线 and 报警, a number reads digit by digit with
  // 幺 for one, and a leading + reads 加. A following measure word such as 人, 元, 次 or GB keeps the
  // digits an amount.
  ExpectRead({{"拨打110", "拨打幺幺零"}, {"急救电话120", "急救电话幺二零"}, {"热线:12315", "热线:幺二三幺五"},
              {"拨打了12315热线", "拨打了幺二三幺五热线"}, {"他拨过120", "他拨过幺二零"},
              {"12345热线", "幺二三四五热线"}, {"110报警", "幺幺零报警"},
              {"电话是10086", "电话是幺零零八六"}, {"电话:+86 138 0013 8000", "电话:加八六、幺三八、零零幺三、八零零零"},
              {"国际区号+86", "国际区号加八六"}, {"+86-10-65288888", "加八六、一零、六五二八八八八八"},
              // amounts after the same words, and + as plus
              {"共有110人", "共有一百一十人"}, {"电话费120元", "电话费一百二十元"}, {"拨打3次", "拨打三次"},
              {"手机256GB", "手机二百五十六吉字节"}, {"1+86", "一加八十六"}, {"+10分", "加十分"}});
}

TEST(ReadNumbersAndSymbols, CodesDigitByDigit) {
  ExpectRead({{"D2456次", "D二四五六次"}, {"MU5101", "MU五一零一"}, {"C305房间", "C三零五房间"}, {"A320", "A三二零"},
              {"取件码8562", "取件码八五六二"}, {"取餐码是306", "取餐码是三零六"}, {"验证码:520131", "验证码:五二零一三一"},
              {"取件码5-2-1031", "取件码五、二、一零三一"},
              // short or mixed-case: a number
              {"A4纸", "A四纸"}, {"G20", "G二十"}, {"PM2.5", "PM二点五"}, {"Win10", "Win十"}});
}

TEST(ReadNumbersAndSymbols, DottedVersionNumbers) {
  ExpectRead({{"2.4.1版", "二点四点一版"}, {"3.10.2", "三点十点二"}, {"iOS 17.4.1", "iOS 十七点四点一"},
              {"v1.0.5", "v一点零点五"}, {"192.168.1.1", "一九二点一六八点一点一"}, {"2.0版", "二点零版"},
              {"2024.3.5", "二零二四年三月五日"}});
}

TEST(ReadNumbersAndSymbols, MoneyWithoutTrailingZerosInEveryCurrency) {
  // Money drops the zeros after the point and puts the currency name after the number and any 万 or
  // 亿, whereas with another unit such as 米 the zeros stay.
  ExpectRead({{"€50", "五十欧元"}, {"£30", "三十英镑"}, {"₩10000", "一万韩元"}, {"€1.5亿", "一点五亿欧元"},
              {"¥3万", "三万元"}, {"£2", "两英镑"}, {"¥35.00", "三十五元"}, {"¥1,280.00", "一千二百八十元"},
              {"¥12.50", "十二点五元"}, {"35.00元", "三十五元"}, {"$100.00", "一百美元"}, {"0.50元", "零点五元"},
              // not money: the zeros say the precision
              {"3.50米", "三点五零米"}, {"€", "€"}});
}

TEST(ReadNumbersAndSymbols, EmailAndWebAddresses) {
  // Inside an address a dot reads 点, @ reads 艾特, - reads 杠 and _ reads 下划线, and a dot that ends
  // the sentence is kept.
  ExpectRead({{"zhangsan@163.com", "zhangsan艾特一六三点com"}, {"li.ming@qq.com。", "li点ming艾特qq点com。"},
              {"访问www.gov.cn", "访问www点gov点cn"}, {"www.12306.cn购票", "www点一二三零六点cn购票"},
              {"github.com.", "github点com."}, {"my-site.org", "my杠site点org"}, {"a_b@x.io", "a下划线b艾特x点io"},
              {"请@张三", "请艾特张三"},
              // dots that join no address
              {"Node.js", "Node.js"}, {"3.5cn", "三点五cn"}, {"a@b", "a艾特b"}});
}

TEST(ReadNumbersAndSymbols, TextWithoutDigitsOrSymbolsIsUnchanged) {
  ExpectRead({{"", ""}, {"你好，世界。", "你好，世界。"}, {"abc", "abc"}, {"、", "、"}});
}

}  // namespace
}  // namespace lirato::service::mandarin
