// The Transfer-Encoding lists a request may carry and what the service makes of each.
#include "service/protocol/transfer_coding.h"

#include <gtest/gtest.h>

namespace lirato::service {
namespace {

// Chunked is reported only for a single chunked coding, whatever its case or surrounding
// whitespace. Any other well-formed list, even one ending in chunked or carrying parameters, is
// Unsupported. Empty members, chunked that is not last or appears twice, spaces or quotes inside a
// token, a bare parameter, and non-ASCII bytes are Malformed.
TEST(TransferCodings, OnlyAFinalSingleChunkedIsRead) {
  struct Case {
    std::string_view value;
    TransferCodings expected;
  };
  const Case cases[] = {
      {"chunked", TransferCodings::Chunked},
      {"Chunked", TransferCodings::Chunked},
      {" chunked\t", TransferCodings::Chunked},
      {"gzip", TransferCodings::Unsupported},
      {"gzip, chunked", TransferCodings::Unsupported},
      {"identity", TransferCodings::Unsupported},
      {"chunked;q=1", TransferCodings::Unsupported},
      {"x-custom ; a=b", TransferCodings::Unsupported},
      {"", TransferCodings::Malformed},
      {" ", TransferCodings::Malformed},
      {"chunked,", TransferCodings::Malformed},
      {",chunked", TransferCodings::Malformed},
      {"gzip,,chunked", TransferCodings::Malformed},
      {"chunked, gzip", TransferCodings::Malformed},
      {"chunked, chunked", TransferCodings::Malformed},
      {"gz ip", TransferCodings::Malformed},
      {"g\"zip", TransferCodings::Malformed},
      {";q=1", TransferCodings::Malformed},
      {"\xE4\xBD\xA0", TransferCodings::Malformed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value));
    EXPECT_EQ(CheckTransferCodings(c.value), c.expected);
  }
  // With the second argument false, an empty value gives None rather than the Malformed that the
  // one-argument call gives.
  EXPECT_EQ(CheckTransferCodings("", false), TransferCodings::None);
}

}  // namespace
}  // namespace lirato::service
