// lirato-speech-service --pinyin, run as a user would: text on stdin, one line out per line in.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/temp_directory.h"

namespace {

struct ProgramRun {
  int status = -1;
  std::string out;
};

ProgramRun RunProgram(const std::string& arguments, const std::string& input) {
  const lirato::testing::TempDirectory dir;
  const std::string in = (dir.path() / "in.txt").string();
  std::ofstream(in, std::ios::binary) << input;
  const std::string command = std::string(LIRATO_SERVICE_PROGRAM) + " " + arguments + " <" + in + " 2>&1";
  ProgramRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(PinyinCommand, PrintsOneLineOfSyllablesForEachLineAndExits) {
  const ProgramRun run = RunProgram("--pinyin", "我去银行取了3.5万元\n\n用CPU，不是吗？\r\n最后一行没有换行");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "wo3 qu4 yin2 hang2 qu3 le5 san1 dian3 wu3 wan4 yuan2\n"
            "\n"
            "yong4 cpu bu2 shi4 ma5\n"
            "zui4 hou4 yi4 hang2 mei2 you3 huan4 hang2\n");
}

TEST(PinyinCommand, HelpDescribesIt) {
  const ProgramRun run = RunProgram("--help", "");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("--pinyin"), std::string::npos);
}

}  // namespace
