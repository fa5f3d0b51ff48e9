// For a test that needs what some machines do not grant (mounting a tmpfs, a read-only
// bind): where it cannot be had, the test fails and says why, so that a run can never
// pass without it. A developer who knows the machine lacks it may set
// LIRATO_ALLOW_SKIPS=1, and the test is skipped instead, with the same reason.
//
//   LIRATO_NEEDS_PRIVILEGE(disk.mounted(), "cannot mount a small tmpfs here: " << disk.error());
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace lirato::testing {

// True when LIRATO_ALLOW_SKIPS is set to 1.
inline bool SkipsAllowed() {
  const char* value = std::getenv("LIRATO_ALLOW_SKIPS");
  return value != nullptr && std::string_view(value) == "1";
}

}  // namespace lirato::testing

// Ends the test when `available` is false: a failure, or a skip with LIRATO_ALLOW_SKIPS=1.
#define LIRATO_NEEDS_PRIVILEGE(available, reason)          \
  do {                                                     \
    if (!(available)) {                                    \
      if (::lirato::testing::SkipsAllowed()) {             \
        GTEST_SKIP() << reason;                            \
      }                                                    \
      GTEST_FAIL() << reason;                              \
    }                                                      \
  } while (false)
