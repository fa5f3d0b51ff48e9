// lirato-speech-service --pinyin, run as a user would: text on stdin, one line out per line in.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/command_output.h"

namespace {

using lirato::testing::CommandOutput;
using lirato::testing::RunCommand;

TEST(PinyinCommand, PrintsOneLineOfSyllablesForEachLineAndExits) {
  const CommandOutput run = RunCommand(LIRATO_SERVICE_PROGRAM " --pinyin",
                                       "我去银行取了3.5万元\n\n用CPU，不是吗？\r\n最后一行没有换行");
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.output,
            "wo3 qu4 yin2 hang2 qu3 le5 san1 dian3 wu3 wan4 yuan2\n"
            "\n"
            "yong4 cpu bu2 shi4 ma5\n"
            "zui4 hou4 yi4 hang2 mei2 you3 huan4 hang2\n");
}

TEST(PinyinCommand, HelpDescribesIt) {
  const CommandOutput run = RunCommand(LIRATO_SERVICE_PROGRAM " --help");
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_NE(run.output.find("--pinyin"), std::string::npos);
}

}  // namespace
