// Which connection makes room when a port's budget is full.
#include "service/protocol/connection_budget.h"

#include <gtest/gtest.h>

namespace lirato::service {
namespace {

using namespace std::chrono_literals;

// Counts evictions instead of closing, so a test sees which member the budget chose.
class FakeConnection : public ConnectionBudget::Member {
 public:
  int evictions = 0;

 protected:
  void Evict() override { ++evictions; }
};

class ConnectionBudgetTest : public ::testing::Test {
 protected:
  // Marks the connection as waiting since `ago` before now; a connection made by Busy() never
  // calls Waiting and stays busy.
  std::shared_ptr<FakeConnection> Waiting(std::chrono::seconds ago) {
    auto connection = std::make_shared<FakeConnection>();
    connection->Waiting(now - ago);
    return connection;
  }
  std::shared_ptr<FakeConnection> Busy() { return std::make_shared<FakeConnection>(); }

  // Fixed once per test, so every age is measured from one instant.
  ConnectionBudget::Clock::time_point now = ConnectionBudget::Clock::now();
};

TEST_F(ConnectionBudgetTest, UnderTheLimitEveryoneIsAdmittedAndNobodyEvicted) {
  ConnectionBudget budget(3);
  const auto a = Waiting(9s), b = Busy(), c = Waiting(1s);
  for (const auto& connection : {a, b, c}) EXPECT_EQ(budget.Admit(connection), ConnectionBudget::Admission::Admitted);
  EXPECT_EQ(budget.Open(), 3u);
  EXPECT_EQ(a->evictions + b->evictions + c->evictions, 0);
}

TEST_F(ConnectionBudgetTest, WhenFullTheLongestWaitingMakesRoomNotTheBusy) {
  ConnectionBudget budget(3);
  const auto busy = Busy(), recent = Waiting(1s), oldest = Waiting(30s);
  for (const auto& connection : {busy, recent, oldest}) ASSERT_EQ(budget.Admit(connection), ConnectionBudget::Admission::Admitted);
  const auto newcomer = Busy();
  // The fourth admission evicts the connection that has waited longest, 30 s, while the busy one
  // and the one waiting 1 s stay.
  EXPECT_EQ(budget.Admit(newcomer), ConnectionBudget::Admission::Admitted);
  EXPECT_EQ(oldest->evictions, 1);
  EXPECT_EQ(recent->evictions + busy->evictions, 0);
  // Still 3: the evicted connection no longer counts, though its shared_ptr is alive.
  EXPECT_EQ(budget.Open(), 3u);
  // The evicted one is not picked twice while it closes.
  EXPECT_EQ(budget.Admit(Busy()), ConnectionBudget::Admission::Admitted);
  EXPECT_EQ(oldest->evictions, 1);
  EXPECT_EQ(recent->evictions, 1);
}

TEST_F(ConnectionBudgetTest, WhenEveryoneIsBusyTheNewcomerIsRefused) {
  ConnectionBudget budget(2);
  const auto a = Busy(), b = Busy();
  ASSERT_EQ(budget.Admit(a), ConnectionBudget::Admission::Admitted);
  ASSERT_EQ(budget.Admit(b), ConnectionBudget::Admission::Admitted);
  // With no waiting member there is nobody to evict, so the newcomer is refused and the count is
  // unchanged.
  EXPECT_EQ(budget.Admit(Waiting(0s)), ConnectionBudget::Admission::Refused);
  EXPECT_EQ(budget.Open(), 2u);
  // A busy connection that turns to waiting can be evicted again.
  a->Waiting(now);
  EXPECT_EQ(budget.Admit(Busy()), ConnectionBudget::Admission::Admitted);
  EXPECT_EQ(a->evictions, 1);
}

TEST_F(ConnectionBudgetTest, ClosedConnectionsFreeTheirPlace) {
  ConnectionBudget budget(1);
  auto first = Busy();
  ASSERT_EQ(budget.Admit(first), ConnectionBudget::Admission::Admitted);
  // The budget does not keep a connection alive: dropping the last shared_ptr frees its place, so
  // the limit of 1 admits the next one.
  first.reset();
  const auto second = Busy();
  EXPECT_EQ(budget.Admit(second), ConnectionBudget::Admission::Admitted);
  EXPECT_EQ(budget.Open(), 1u);
}

}  // namespace
}  // namespace lirato::service
