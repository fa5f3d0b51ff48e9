/*
 * Admit sweeps the weak list under the mutex, dropping destroyed members and counting the open
 * ones. In the same pass it picks, as the victim, the open member with the smallest waitingSince_;
 * busy members hold kBusy and are never picked.
 */
#include "service/protocol/connection_budget.h"

#include <algorithm>

namespace lirato::service {

ConnectionBudget::Admission ConnectionBudget::Admit(const std::shared_ptr<Member>& member) {
  std::shared_ptr<Member> victim;
  {
    const std::lock_guard lock(mutex_);
    std::size_t open = 0;
    // Starting at kBusy with a strict "<" means only a waiting member can become the victim, and
    // the earliest one wins.
    Clock::rep oldest = Member::kBusy;
    for (auto it = members_.begin(); it != members_.end();) {
      auto live = it->lock();
      if (!live) {
        it = members_.erase(it);
        continue;
      }
      ++it;
      if (live->evicted_) continue;
      ++open;
      const Clock::rep since = live->waitingSince_.load();
      if (since < oldest) {
        oldest = since;
        victim = std::move(live);
      }
    }
    if (open < limit_) {
      // Below the limit, a found candidate is let go and no one is evicted.
      victim.reset();
    } else if (!victim) {
      return Admission::Refused;
    } else {
      // Marked under the lock, so a concurrent Admit neither counts this member nor picks it
      // again.
      victim->evicted_ = true;
    }
    members_.push_back(member);
  }
  // Evict runs after the lock is released.
  if (victim) victim->Evict();
  return Admission::Admitted;
}

std::size_t ConnectionBudget::Open() {
  const std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count_if(members_.begin(), members_.end(), [](const auto& weak) {
    const auto live = weak.lock();
    return live && !live->evicted_;
  }));
}

}  // namespace lirato::service
