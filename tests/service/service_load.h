// Load and attack traffic against the running speech service: a table of good and bad
// requests with the reply each must get, raw exchanges over POSIX sockets with a deadline,
// slow senders, latency percentiles and the memory of the service's processes.
//
//   auto good = GoodLoadCases(token), bad = BadLoadCases(token);
//   LoadLevel level = RunLoadLevel(service, good, bad, /*clients=*/4, /*requests=*/64);
//   for (auto& o : level.outcomes) EXPECT_EQ(o.failure, "");
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/service/service_process.h"

namespace lirato::testing {

// One request of the mix and the reply that is right for it.
struct LoadCase {
  enum class Endpoint { Speech, Token };
  std::string name = {};
  Endpoint endpoint = Endpoint::Speech;
  std::string request = {};      // Speech: the raw bytes sent; Token: path and query
  std::string tokenHeader = {};  // Token: one more header line ("Name: value"), or empty
  std::string tokenMethod = {};  // Token: a method other than GET, or empty
  long status = 200;
  std::string contentType = {};  // good: the audio type; errors are always application/json
  std::string aue = {};          // good: the format the body must have
  int errNo = 0;                 // speech errors: err_no
  std::string oauthError = {};   // token errors: the RFC 6749 error code
};

// Short synthesis requests over every format and a few voices, each well under a second.
[[nodiscard]] std::vector<LoadCase> GoodLoadCases(const std::string& token);
// Malformed HTTP, bad forms and escapes, invalid UTF-8, wrong fields, oversize headers and
// bodies on the speech port, and bad token requests over TLS.
[[nodiscard]] std::vector<LoadCase> BadLoadCases(const std::string& token);

// A POST of body to /text2audio with Connection: close; extraHeaders end in "\r\n".
[[nodiscard]] std::string SpeechPost(const std::string& body, const std::string& extraHeaders = {});

// Sends the case's request on a fresh connection and checks the reply; empty when right,
// otherwise what was wrong.
[[nodiscard]] std::string RunLoadCase(const LoadCase& loadCase, const ServiceProcess& service);

struct RawReply {
  long status = 0;  // 0 when no status line came
  std::string contentType;
  std::string body;
  bool complete = false;  // header block ended and the body matches Content-Length
  bool closed = false;    // the service closed the connection before the deadline
};
// Sends request to 127.0.0.1:port while reading (so an early reply to a big request is
// not lost) and reads until the service closes or within passes. A chunked body is
// decoded; complete then means that its last chunk came.
[[nodiscard]] RawReply RawExchange(int port, const std::string& request, std::chrono::milliseconds within);

// A request sent whole on a connection of its own, which then reads only when asked: a
// client that does not read its reply, or one that leaves (Close) straight after sending.
class SentRequest {
 public:
  SentRequest(int port, const std::string& request, std::chrono::milliseconds within = std::chrono::seconds(10));
  ~SentRequest();
  SentRequest(const SentRequest&) = delete;
  SentRequest& operator=(const SentRequest&) = delete;
  [[nodiscard]] bool Sent() const { return sent_; }
  // What arrives within `within`, at most `limit` bytes.
  [[nodiscard]] std::string Read(std::chrono::milliseconds within, std::size_t limit);
  void Close();

 private:
  int fd_ = -1;
  bool sent_ = false;
};

// Empty when bytes are whole MPEG Layer III frames of 16 kHz mono from start to end.
[[nodiscard]] std::string CheckMp3Frames(const std::string& bytes);

struct LoadOutcome {
  bool good = false;
  std::string name;
  double seconds = 0;
  std::string failure;  // empty when the reply was right
};
struct LoadLevel {
  int clients = 0;
  double wallSeconds = 0;
  std::vector<LoadOutcome> outcomes;
};
// requests requests from `clients` threads: even ones from good, odd ones from bad, each
// table taken in turn.
[[nodiscard]] LoadLevel RunLoadLevel(const ServiceProcess& service, const std::vector<LoadCase>& good,
                                     const std::vector<LoadCase>& bad, int clients, int requests);

struct Percentiles {
  double p50 = 0, p90 = 0, p99 = 0, max = 0;  // seconds, nearest rank; all 0 when empty
};
[[nodiscard]] Percentiles LatencyPercentiles(std::vector<double> seconds);
// Latencies of the good (or the bad) requests of a level.
[[nodiscard]] std::vector<double> Latencies(const LoadLevel& level, bool good);

struct ProcessMemory {
  pid_t pid = 0;
  long rssKiB = 0;  // VmRSS
  long hwmKiB = 0;  // VmHWM
};
// The service process first, then its live children (the synthesis workers).
[[nodiscard]] std::vector<ProcessMemory> ServiceTreeMemory(pid_t service);
[[nodiscard]] long TotalRssKiB(const std::vector<ProcessMemory>& tree);

// The peak of the tree's summed RSS, sampled every interval on a thread of its own.
class MemorySampler {
 public:
  MemorySampler(pid_t service, std::chrono::milliseconds interval);
  ~MemorySampler();
  MemorySampler(const MemorySampler&) = delete;
  MemorySampler& operator=(const MemorySampler&) = delete;
  [[nodiscard]] long PeakRssKiB() const { return peak_; }
  void ResetPeak() { peak_ = 0; }

 private:
  std::atomic<long> peak_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Connections that never finish a request: half a header then a byte of it every
// `every`, half a body then a byte of it, a TLS record dribbled to the token port, and
// one that sends nothing. The service's read time-out must cut each one off.
class SlowSenders {
 public:
  struct Result {
    std::string kind;
    bool cutOff = false;    // the service closed it
    double seconds = 0;     // from connect to the close
    std::string received;   // what the service sent before closing
  };
  // `copies` connections of each kind, dripping until cut off or `giveUpAfter`.
  SlowSenders(const ServiceProcess& service, int copies, std::chrono::milliseconds every,
              std::chrono::milliseconds giveUpAfter);
  ~SlowSenders();
  SlowSenders(const SlowSenders&) = delete;
  SlowSenders& operator=(const SlowSenders&) = delete;
  // Waits until every connection was cut off or given up on.
  std::vector<Result> Finish();

 private:
  struct Sender;
  std::vector<Sender> senders_;
  std::thread thread_;
};

}  // namespace lirato::testing
