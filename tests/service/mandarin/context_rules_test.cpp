#include "service/mandarin/context_rules.h"

#include <gtest/gtest.h>

#include "service/protocol/utf8.h"
#include "tests/service/mandarin/mandarin_fixture.h"

namespace lirato::service::mandarin {
namespace {

using testing::ExpectPinyin;

TEST(ContextRules, De) {
  ExpectPinyin({{"我得走了", "wo3 dei3 zou3 le5"}, {"你得去", "ni3 dei3 qu4"}, {"他跑得快", "ta1 pao3 de5 kuai4"},
                {"说得好", "shuo1 de5 hao3"}, {"得", "de2"}});
}

TEST(ContextRules, DiAsAdverbialMarker) {
  ExpectPinyin({{"慢慢地走", "man4 man4 de5 zou3"}, {"认真地说", "ren4 zhen1 de5 shuo1"},
                {"这块地", "zhe4 kuai4 di4"}});
}

TEST(ContextRules, ZheAndZhao) {
  ExpectPinyin({{"找不着", "zhao3 bu4 zhao2"}, {"找着了", "zhao3 zhao2 le5"}, {"看着我", "kan4 zhe5 wo3"}});
}

TEST(ContextRules, LeAndLiao) {
  ExpectPinyin({{"去不了", "qu4 bu4 liao3"}, {"走不了。", "zou3 bu4 liao3"}, {"我吃了", "wo3 chi1 le5"},
                {"他不去了", "ta1 bu2 qu4 le5"}});
}

TEST(ContextRules, ChangAndZhang) {
  ExpectPinyin({{"他长得很高", "ta1 zhang3 de5 hen3 gao1"}, {"头发长了", "tou2 fa5 zhang3 le5"},
                {"很长", "hen3 chang2"}});
}

TEST(ContextRules, XingAndHang) {
  ExpectPinyin({{"写三行字", "xie3 san1 hang2 zi4"}, {"第五行", "di4 wu3 hang2"}, {"行", "xing2"},
                {"你行", "ni3 xing2"}});
}

TEST(ContextRules, VerbsThatReadDifferentlyInCompounds) {
  ExpectPinyin({{"他教我游泳", "ta1 jiao1 wo3 you2 yong3"}, {"他是教师", "ta1 shi4 jiao4 shi1"},
                {"盛汤", "cheng2 tang1"}, {"茂盛", "mao4 sheng4"}, {"数星星", "shu3 xing1 xing5"},
                {"数学", "shu4 xue2"}, {"卷起", "juan3 qi3"}, {"第一卷", "di4 yi1 juan4"},
                {"味道太冲", "wei4 dao4 tai4 chong4"}, {"冲过去", "chong1 guo4 qu4"},
                {"轻轻地走了", "qing1 qing1 de5 zou3 le5"}});
}

TEST(ContextRules, RulesReadOneKnownSyllablePerCharacterAndLeaveOtherWords) {
  for (const ContextRule& rule : ContextRules()) {
    SCOPED_TRACE(rule.name);
    std::size_t syllables = 0;
    for (std::string_view rest = rule.reading; !rest.empty(); ++syllables) {
      const std::size_t space = rest.find(' ');
      EXPECT_TRUE(testing::Dictionary().IsKnownSyllable(rest.substr(0, space)));
      rest.remove_prefix(space == std::string_view::npos ? rest.size() : space + 1);
    }
    EXPECT_EQ(syllables, CountCodePoints(rule.word));
  }
  ExpectPinyin({{"得到", "de2 dao4"}, {"土地", "tu3 di4"}, {"着急", "zhao2 ji2"}, {"了解", "liao3 jie3"},
                {"银行", "yin2 hang2"}});
}

}  // namespace
}  // namespace lirato::service::mandarin
