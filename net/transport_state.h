// Inside the net layer: whether the HTTP library could be initialised for this process.
//
//   if (!TransportReady()) return failure;   // the library is unusable here
#pragma once

namespace lirato {

// Initialises the library on first use; false when that failed, for good.
[[nodiscard]] bool TransportReady();

}  // namespace lirato
