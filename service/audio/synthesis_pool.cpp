#include "service/audio/synthesis_pool.h"

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "service/protocol/worker_protocol.h"

extern char** environ;

namespace lirato::service {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

struct SynthesisPool::Worker {
  pid_t pid = -1;
  int fd = -1;
  std::shared_ptr<ReplyStream> current;  // the running job's reply; guarded by the pool's mutex
  // Guards fd changes against Interrupt() from the thread that stops the pool; reads and
  // writes on fd happen without it, on the worker's own thread.
  std::mutex fdMutex;

  void Interrupt() {
    const std::lock_guard lock(fdMutex);
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
  }

  bool Spawn(const SynthesisPoolOptions& options) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
    std::vector<std::string> words{options.program};
    words.insert(words.end(), options.arguments.begin(), options.arguments.end());
    std::vector<char*> argv;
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
    if (spawned != 0) {
      pid = -1;
      End();
      return false;
    }
    std::string ready;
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
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    pid = -1;
  }

  // Runs job, putting its audio into reply; *retry is set when the worker was lost before
  // any audio went out, so that the job may run again on a fresh worker.
  SynthesisOutcomeKind Run(const SpeechTask& job, ReplyStream& reply, const SynthesisPoolOptions& options,
                           bool* retry) {
    *retry = false;
    if (pid < 0 && !Spawn(options)) {
      *retry = true;
      return SynthesisOutcomeKind::Failed;
    }
    if (!WriteAll(fd, EncodeJobFrame(job))) {
      End();
      *retry = true;
      return SynthesisOutcomeKind::Failed;
    }
    const auto abandoned = [&reply] { return reply.Abandoned(); };
    bool sent = false;
    std::string header;
    std::string audio;
    while (true) {
      auto deadline = Clock::now() + options.jobTimeout;
      if (!ReadExactly(fd, kReplyHeaderBytes, &header, deadline, abandoned)) {
        // Lost, stalled, or its client has gone: in each case the worker is replaced, and
        // only a job whose worker died before any audio is tried again.
        *retry = !sent && !reply.Abandoned() && Clock::now() < deadline;
        End();
        return SynthesisOutcomeKind::Failed;
      }
      const auto decoded = DecodeReplyHeader(header);
      if (!decoded || decoded->audioBytes > options.maxAudioBytes) {
        End();
        return SynthesisOutcomeKind::Failed;
      }
      if (decoded->end) return decoded->outcome;
      deadline = Clock::now() + options.jobTimeout;
      if (!ReadExactly(fd, decoded->audioBytes, &audio, deadline, abandoned)) {
        *retry = !sent && !reply.Abandoned() && Clock::now() < deadline;
        End();
        return SynthesisOutcomeKind::Failed;
      }
      sent = sent || !audio.empty();
      // Blocks while the client is behind; false when it has gone.
      if (!reply.Put(audio)) {
        End();
        return SynthesisOutcomeKind::Failed;
      }
    }
  }
};

SynthesisPool::SynthesisPool(SynthesisPoolOptions options) : options_(std::move(options)) {}

SynthesisPool::~SynthesisPool() { Stop(); }

bool SynthesisPool::Start() {
  const int count = options_.workers < 1 ? 1 : options_.workers;
  for (int i = 0; i < count; ++i) {
    workers_.push_back(std::make_unique<Worker>());
    if (!workers_.back()->Spawn(options_)) {
      Stop();
      return false;
    }
  }
  {
    const std::lock_guard lock(mutex_);
    started_ = true;
  }
  for (auto& worker : workers_) threads_.emplace_back([this, &worker] { Drive(*worker); });
  return true;
}

bool SynthesisPool::Submit(SpeechTask job, std::shared_ptr<ReplyStream> reply) {
  {
    const std::lock_guard lock(mutex_);
    if (!started_ || stopping_) return false;
    DropAbandoned();
    if (queue_.size() + running_ >= workers_.size() + options_.maxQueued) return false;
    queue_.push_back({std::move(job), std::move(reply)});
  }
  wake_.notify_one();
  return true;
}

bool SynthesisPool::Submit(SpeechTask job, Completion done) {
  struct Collected {
    std::weak_ptr<ReplyStream> reply;
    std::string audio;
    Completion done;
  };
  auto collected = std::make_shared<Collected>();
  collected->done = std::move(done);
  // Notified on the pool thread, one call at a time.
  auto reply = std::make_shared<ReplyStream>(std::numeric_limits<std::size_t>::max(), [collected] {
    const auto stream = collected->reply.lock();
    if (!stream) return;
    auto taken = stream->Take();
    collected->audio += taken.bytes;
    if (!taken.ended) return;
    SynthesisResult result{taken.outcome, {}};
    if (taken.outcome == SynthesisOutcomeKind::Audio) result.audio = std::move(collected->audio);
    collected->done(std::move(result));
  });
  collected->reply = reply;
  return Submit(std::move(job), std::move(reply));
}

void SynthesisPool::DropAbandoned() {
  for (auto it = queue_.begin(); it != queue_.end();) {
    if (it->reply->Abandoned()) {
      it->reply->End(SynthesisOutcomeKind::Failed);
      it = queue_.erase(it);
    } else {
      ++it;
    }
  }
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
      DropAbandoned();
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) break;
      pending = std::move(queue_.front());
      queue_.pop_front();
      ++running_;
      worker.current = pending.reply;
    }
    bool retry = false;
    SynthesisOutcomeKind outcome = worker.Run(pending.job, *pending.reply, options_, &retry);
    if (retry && !Stopping()) outcome = worker.Run(pending.job, *pending.reply, options_, &retry);
    pending.reply->End(outcome);
    const std::lock_guard lock(mutex_);
    worker.current.reset();
    --running_;
  }
  worker.End();
}

void SynthesisPool::Stop() {
  std::deque<Pending> abandoned;
  {
    const std::lock_guard lock(mutex_);
    if (stopping_ && threads_.empty()) return;
    stopping_ = true;
    abandoned.swap(queue_);
    // A driver waiting on its worker sees the connection end and gives up the job; one
    // waiting for its client to read is let go.
    for (auto& worker : workers_) {
      worker->Interrupt();
      if (worker->current) worker->current->Abandon();
    }
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
  threads_.clear();
  for (auto& worker : workers_) worker->End();
  for (auto& pending : abandoned) pending.reply->End(SynthesisOutcomeKind::Failed);
}

}  // namespace lirato::service
