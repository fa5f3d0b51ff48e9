/*
 * Runs synthesis jobs in child processes, one per Worker, each served by its own driver thread.
 * Start spawns every worker over a socket pair and waits for its ready frame, then starts one
 * Drive thread per worker. Submit pushes onto the shared queue under mutex_ and wakes one driver.
 * A driver writes the job frame, reads the result header and audio within jobTimeout, and on any
 * failure kills the child so that the next job spawns a fresh one. Stop sets stopping_, shuts
 * every socket so blocked reads return, joins the drivers and then fails what was still queued.
 */
#include "service/synthesis_pool.h"

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "service/worker_protocol.h"

// Passed to posix_spawn so that workers inherit the service's environment.
extern char** environ;

namespace lirato::service {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

// pid -1 means no live child and fd -1 means no connection; Run spawns again when pid is negative.
struct SynthesisPool::Worker {
  pid_t pid = -1;
  int fd = -1;
  // Guards fd changes against Interrupt() from the thread that stops the pool; reads and
  // writes on fd happen without it, on the worker's own thread.
  std::mutex fdMutex;

  void Interrupt() {
    const std::lock_guard lock(fdMutex);
    // shutdown, not close: the driver still holds the descriptor, and shutdown makes its blocked
    // read or write return at once.
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
  }

  bool Spawn(const SynthesisPoolOptions& options) {
    int pair[2];
    // SOCK_CLOEXEC keeps both ends out of the child; the dup2 actions below give the child fresh
    // copies on 0 and 1, which do not carry close-on-exec.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
    std::vector<std::string> words{options.program};
    words.insert(words.end(), options.arguments.begin(), options.arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of words, which must stay alive until posix_spawn returns.
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pair[1], 0);
    posix_spawn_file_actions_adddup2(&actions, pair[1], 1);
    const int spawned = ::posix_spawn(&pid, options.program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pair[1]);
    {
      const std::lock_guard lock(fdMutex);
      fd = pair[0];
    }
    // pid is reset before End so that End does not kill or wait on a pid posix_spawn never set.
    if (spawned != 0) {
      pid = -1;
      End();
      return false;
    }
    std::string ready;
    // The worker answers only after loading its voice data, so startTimeout bounds that load as
    // well.
    if (!ReadExactly(fd, kWorkerReady.size(), &ready, Clock::now() + options.startTimeout) ||
        ready != kWorkerReady) {
      End();
      return false;
    }
    return true;
  }

  // Ends the worker process at once and reaps it; a later job starts a new one.
  void End() {
    {
      const std::lock_guard lock(fdMutex);
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      // Retried on EINTR so that the killed child is always reaped.
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    pid = -1;
  }

  SynthesisResult Run(const SynthesisJob& job, const SynthesisPoolOptions& options) {
    if (pid < 0 && !Spawn(options)) return {};
    // One deadline covers both the header and the audio reads, so jobTimeout bounds the whole
    // reply.
    const auto deadline = Clock::now() + options.jobTimeout;
    std::string header;
    // After a partial exchange the stream's position is unknown, so the process is ended rather
    // than reused.
    if (!WriteAll(fd, EncodeJobFrame(job)) || !ReadExactly(fd, kResultHeaderBytes, &header, deadline)) {
      End();
      return {};
    }
    const auto decoded = DecodeResultHeader(header);
    SynthesisResult result;
    // The size is checked before reading, so a garbled header cannot make the driver take in an
    // oversized reply.
    if (!decoded || decoded->audioBytes > options.maxAudioBytes ||
        !ReadExactly(fd, decoded->audioBytes, &result.audio, deadline)) {
      End();
      return {};
    }
    result.outcome = decoded->outcome;
    return result;
  }
};

SynthesisPool::SynthesisPool(SynthesisPoolOptions options) : options_(std::move(options)) {}

SynthesisPool::~SynthesisPool() { Stop(); }

bool SynthesisPool::Start() {
  // A worker count below 1 is raised to 1.
  const int count = options_.workers < 1 ? 1 : options_.workers;
  for (int i = 0; i < count; ++i) {
    workers_.push_back(std::make_unique<Worker>());
    // Stop here ends the workers already spawned; no threads exist yet, so there is nothing to
    // join.
    if (!workers_.back()->Spawn(options_)) {
      Stop();
      return false;
    }
  }
  {
    const std::lock_guard lock(mutex_);
    // started_ is set only once every worker is ready, so Submit refuses jobs until then.
    started_ = true;
  }
  // Each lambda refers to an element of workers_, so workers_ must not change while the threads
  // run.
  for (auto& worker : workers_) threads_.emplace_back([this, &worker] { Drive(*worker); });
  return true;
}

bool SynthesisPool::Submit(SynthesisJob job, Completion done) {
  {
    const std::lock_guard lock(mutex_);
    // Capacity counts running and queued jobs together; with 2 workers and maxQueued 16, an 18th
    // outstanding job is accepted and a 19th is refused.
    if (!started_ || stopping_ || queue_.size() + running_ >= workers_.size() + options_.maxQueued) return false;
    queue_.push_back({std::move(job), std::move(done)});
  }
  wake_.notify_one();
  return true;
}

std::size_t SynthesisPool::Outstanding() const {
  const std::lock_guard lock(mutex_);
  return queue_.size() + running_;
}

std::size_t SynthesisPool::Queued() const {
  const std::lock_guard lock(mutex_);
  return queue_.size();
}

void SynthesisPool::Drive(Worker& worker) {
  while (true) {
    Pending pending;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // stopping_ wins over a non-empty queue, which leaves queued jobs for Stop to fail.
      if (stopping_) break;
      pending = std::move(queue_.front());
      queue_.pop_front();
      ++running_;
    }
    // The job runs outside the lock, so Submit and the other drivers are not blocked by it.
    SynthesisResult result = worker.Run(pending.job, options_);
    // done returns before running_ drops, so Outstanding still counts the job while its completion
    // runs.
    pending.done(std::move(result));
    const std::lock_guard lock(mutex_);
    --running_;
  }
  worker.End();
}

void SynthesisPool::Stop() {
  std::deque<Pending> abandoned;
  {
    const std::lock_guard lock(mutex_);
    // A second Stop after the threads were joined returns here, which covers the destructor after
    // an explicit Stop.
    if (stopping_ && threads_.empty()) return;
    stopping_ = true;
    // The queue is taken under the lock, and its completions run only after the threads are
    // joined.
    abandoned.swap(queue_);
    // A driver waiting on its worker sees the connection end and gives up the job.
    for (auto& worker : workers_) worker->Interrupt();
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
  threads_.clear();
  // Drivers have already ended their own workers; this reaches workers that never got a thread, as
  // when Start failed.
  for (auto& worker : workers_) worker->End();
  // The abandoned jobs complete as Failed on the thread calling Stop, not on a pool thread.
  for (auto& pending : abandoned) pending.done({});
}

}  // namespace lirato::service
