/*
 * Checks ParseServiceOptions, which builds a ServiceOptions from command-line arguments on top of
 * the defaults it is given, or returns a message string instead. Both sides of the variant result
 * are tested. An empty argument list must leave every checked default unchanged. The --name=value
 * and --name value spellings must each land in the right field. Each bad argument must come back
 * as a message that contains that argument.
 */
#include "service/protocol/service_options.h"

#include <gtest/gtest.h>

namespace lirato::service {
namespace {

TEST(ParseServiceOptions, NoArgumentsKeepTheDefaults) {
  // With no arguments the defaults passed in come back, so these are the values a default-built
  // ServiceOptions holds.
  const auto parsed = ParseServiceOptions({}, ServiceOptions{});
  ASSERT_TRUE(std::holds_alternative<ServiceOptions>(parsed));
  const auto& options = std::get<ServiceOptions>(parsed);
  EXPECT_EQ(options.address, "127.0.0.1");
  EXPECT_EQ(options.tokenPort, 18443);
  EXPECT_EQ(options.speechPort, 18080);
  EXPECT_EQ(options.maxBodyBytes, 4u * 1024 * 1024);
  EXPECT_EQ(options.maxConnections, 256);
  EXPECT_EQ(options.maxTokenConnections, 64);
  EXPECT_EQ(options.requestLineTimeout, std::chrono::seconds(5));
  EXPECT_EQ(options.tokenKeyFile, "");
  EXPECT_EQ(options.clientsFile, "");
}

TEST(ParseServiceOptions, ReadsBothSpellingsOfValuesAndFlags) {
  // Port 0 is accepted and --quiet takes no value; the value-taking options are split between both
  // spellings, so each way of reading a value is exercised.
  const auto parsed = ParseServiceOptions({"--token-port=0", "--speech-port", "0", "--cert=/c.pem", "--key", "/k.pem",
                                           "--workers=3", "--read-timeout=2", "--max-text-bytes=100", "--quiet",
                                           "--token-key=/t.key", "--max-token-connections", "8",
                                           "--request-line-timeout=1", "--clients", "/etc/clients"},
                                          ServiceOptions{});
  // If parsing fails, the parser's own message is printed, which shows what it refused.
  ASSERT_TRUE(std::holds_alternative<ServiceOptions>(parsed)) << std::get<std::string>(parsed);
  const auto& options = std::get<ServiceOptions>(parsed);
  EXPECT_EQ(options.tokenPort, 0);
  EXPECT_EQ(options.speechPort, 0);
  EXPECT_EQ(options.certFile, "/c.pem");
  EXPECT_EQ(options.keyFile, "/k.pem");
  EXPECT_EQ(options.workers, 3);
  EXPECT_EQ(options.readTimeout, std::chrono::seconds(2));
  EXPECT_EQ(options.maxTextBytes, 100u);
  EXPECT_TRUE(options.quiet);
  EXPECT_EQ(options.tokenKeyFile, "/t.key");
  EXPECT_EQ(options.maxTokenConnections, 8);
  EXPECT_EQ(options.requestLineTimeout, std::chrono::seconds(1));
  EXPECT_EQ(options.clientsFile, "/etc/clients");
}

TEST(ParseServiceOptions, BadArgumentsAreNamed) {
  // Each list holds one argument: an unknown name, a port above 65535, a negative port or one with
  // trailing text, a zero count, a missing or empty value, a value given to a flag, a bare word,
  // and a name that is not an option.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--nope"}, {"--token-port=65536"}, {"--token-port=-1"}, {"--speech-port=12x"},
        {"--workers=0"}, {"--workers"}, {"--address="}, {"--quiet=1"}, {"stray"}, {"--token-key="},
        {"--max-token-connections=0"}, {"--request-line-timeout=0"}, {"--max-tokens=5"}, {"--clients="}, {"--clients"}}) {
    SCOPED_TRACE(arguments.front());
    const auto parsed = ParseServiceOptions(arguments, ServiceOptions{});
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
    // The message must contain the argument exactly as it was given.
    EXPECT_NE(std::get<std::string>(parsed).find(arguments.front()), std::string::npos);
  }
}

}  // namespace
}  // namespace lirato::service
