// A pause that keeps the calling thread's message queue serviced.
//
//   DelayWithMessagePump(20);       // 20 ms
//   DelayWithMessagePump(2, 1);     // 2 s
#pragma once

#include <cstdint>

namespace lirato {

// Blocks for amount units without using the processor, running messages posted to this
// thread as they arrive. unit: 0 ms, 1 s, 2 min, 3 h, any other value is the number of
// milliseconds per unit. amount <= 0 returns at once. A quit request posted to this thread
// ends the pause early (once the messages before it have run) and stays queued. Always
// true; the pause ends even if its timer cannot be made or the wait fails.
bool DelayWithMessagePump(int32_t amount, int64_t unit = 0);

}  // namespace lirato
