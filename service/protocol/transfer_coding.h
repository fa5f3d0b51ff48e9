// The request's Transfer-Encoding list (RFC 9112 section 6.1): the service reads only the
// chunked coding; every other coding is unsupported, and a list that does not parse or
// does not end in chunked is malformed.
//
//   CheckTransferCodings("gzip, chunked") == TransferCodings::Unsupported   // 501
//   CheckTransferCodings("chunked") == TransferCodings::Chunked
#pragma once

#include <string_view>

namespace lirato::service {

enum class TransferCodings {
  None,         // no Transfer-Encoding field
  Chunked,      // exactly "chunked" (any case), read as usual
  Unsupported,  // a well-formed list naming another coding: 501
  Malformed,    // empty members, bad token characters, or chunked twice or not last: 400
};

// fieldValue: the values of every Transfer-Encoding line joined with ","; absent: present
// is false. Coding names compare case-insensitively; parameters (";q=1") make a coding
// unsupported, not malformed.
[[nodiscard]] TransferCodings CheckTransferCodings(std::string_view fieldValue, bool present = true);

}  // namespace lirato::service
