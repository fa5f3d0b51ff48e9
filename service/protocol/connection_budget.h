// The open connections of one port under a fixed budget. When the budget is full, the
// connection that has waited longest for (the rest of) a request is closed to make room,
// so idle sockets cannot lock clients out; only when every connection is busy with a
// reply is the newcomer refused. Safe to use from several threads.
//
//   ConnectionBudget budget(256);
//   if (budget.Admit(connection) == ConnectionBudget::Admission::Refused) reply503();
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace lirato::service {

class ConnectionBudget {
 public:
  using Clock = std::chrono::steady_clock;

  // A connection as the budget sees it.
  class Member {
   public:
    virtual ~Member() = default;
    // Marks the member as waiting for request bytes since `since`; evictable.
    void Waiting(Clock::time_point since) { waitingSince_ = since.time_since_epoch().count(); }
    // Marks the member as busy (handling a request or sending a reply); not evictable.
    void Busy() { waitingSince_ = kBusy; }

   protected:
    // Closes the connection; called at most once, from the admitting thread.
    virtual void Evict() = 0;

   private:
    friend class ConnectionBudget;
    static constexpr Clock::rep kBusy = std::numeric_limits<Clock::rep>::max();
    std::atomic<Clock::rep> waitingSince_{kBusy};
    bool evicted_ = false;  // guarded by the budget's mutex
  };

  enum class Admission { Admitted, Refused };

  explicit ConnectionBudget(std::size_t limit) : limit_(limit == 0 ? 1 : limit) {}

  // Admits member, evicting the longest-waiting member first when the budget is full;
  // Refused, and member not kept, when every member is busy. Members that were destroyed
  // free their place.
  [[nodiscard]] Admission Admit(const std::shared_ptr<Member>& member);

  // Members alive and not evicted.
  [[nodiscard]] std::size_t Open();

  [[nodiscard]] std::size_t Limit() const { return limit_; }

 private:
  std::size_t limit_;
  std::mutex mutex_;
  std::vector<std::weak_ptr<Member>> members_;
};

}  // namespace lirato::service
