// Shared pieces of the speech tests: a TLS server playing the token endpoint, a plain one
// playing the speech endpoint, a scratch directory, and the bodies the client must send.
#pragma once

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "speech/synthesize_to_file.h"
#include "tests/support/client_form.h"
#include "tests/support/recording_server.h"
#include "tests/support/temp_directory.h"
#include "text/message_queue.h"
#include "text/text.h"

namespace lirato::speech_test {

using testing::ClientForm;
using testing::PercentEncodeAll;
using testing::ReadFile;
using testing::RecordedRequest;
using testing::RecordingServer;
using testing::ScriptedReply;
using testing::TempDirectory;
using testing::WriteFile;

inline constexpr char kToken[] = "24.tok-en.2592000";
inline constexpr char kGbkFullStop[] = "\xA1\xA3";
inline constexpr char kUtf8FullStop[] = "\xE3\x80\x82";

// The form body for a text given as UTF-8, with every field at its default.
inline std::string DefaultBody(std::string_view utf8Text, std::string_view token = kToken) {
  return ClientForm({.tex = PercentEncodeAll(utf8Text), .tok = std::string(token)});
}

inline std::string Repeat(std::string_view unit, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += unit;
  return out;
}

inline ScriptedReply AudioReply(std::string body, std::string type = "audio/mp3") {
  return {.headers = {{"Content-Type", std::move(type)}}, .body = std::move(body)};
}

// The local service's error shape; message is UTF-8.
inline ScriptedReply ErrorReply(std::string status, std::string_view message) {
  return {.status = std::move(status),
          .headers = {{"Content-Type", "application/json; charset=utf-8"}},
          .body = "{\"err_no\":502,\"err_msg\":\"" + std::string(message) + "\"}"};
}

inline ScriptedReply TokenReply(std::string_view token = kToken) {
  return {.headers = {{"Content-Type", "application/json"}},
          .body = "{\"access_token\":\"" + std::string(token) + "\",\"expires_in\":2592000}"};
}

// host:port where nothing listens: a server's port, taken and let go.
inline std::string DeadHost() {
  RecordingServer server;
  return server.HostPort();
}

// Files may not grow beyond limit bytes while this lives; a write past it fails with
// EFBIG, as one on a full disk fails with ENOSPC.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit lowered = previous_;
    lowered.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = SIG_DFL;
};

inline std::vector<std::string> Bodies(const std::vector<RecordedRequest>& requests) {
  std::vector<std::string> bodies;
  for (const auto& request : requests) bodies.push_back(request.body);
  return bodies;
}

// Token endpoint (TLS) answering with a token, speech endpoint answering "MP3" audio.
// Members are public so that table rows can rearrange them.
class SpeechServiceTest : public ::testing::Test {
 public:
  SpeechServiceTest() : token_(RecordingServer::Options{.tls = true}) { Reset(); }

  // Back to a fresh service and a fresh output path; a table row starts here.
  void Reset() {
    token_.SetResponder([](const RecordedRequest&) { return TokenReply(); });
    speech_.SetResponder([](const RecordedRequest&) { return AudioReply("MP3"); });
    token_.ClearRequests();
    speech_.ClearRequests();
    tokenHost_ = Text(token_.HostPort());
    speechHost_ = Text(speech_.HostPort());
    outputPath_ = scratch_.path() / "out.mp3";
    std::filesystem::remove(outputPath_);
    progress_ = {};
  }

  [[nodiscard]] SynthesisOptions Options() const {
    SynthesisOptions options;
    options.tokenHost = tokenHost_;
    options.speechHost = speechHost_;
    options.progress = progress_;
    return options;
  }

  [[nodiscard]] const std::filesystem::path& OutputPath() const { return outputPath_; }
  [[nodiscard]] Text OutputText() const { return Text(outputPath_.string()); }

  SynthesisOutcome Run(const Text& text) { return SynthesizeToFile(OutputText(), text, Options()); }

  // Run on a thread of its own, so that a quit request posted to it ends with it.
  // whileRunning gets that thread's id once its queue takes posts; with quitFirst the
  // thread posts itself a quit request before the job starts.
  SynthesisOutcome RunOnOwnThread(const Text& text, const std::function<void(ThreadId)>& whileRunning = {},
                                  bool quitFirst = false) {
    std::promise<ThreadId> started;
    SynthesisOutcome outcome;
    std::thread job([&] {
      if (quitFirst) PostQuitToThread(CurrentThreadId());
      started.set_value(CurrentThreadId());
      outcome = Run(text);
    });
    const ThreadId id = started.get_future().get();
    if (whileRunning) whileRunning(id);
    job.join();
    return outcome;
  }

  RecordingServer token_;
  RecordingServer speech_;
  TempDirectory scratch_;
  Text tokenHost_;
  Text speechHost_;
  std::filesystem::path outputPath_;
  std::function<void(int32_t, int32_t)> progress_;
};

}  // namespace lirato::speech_test
