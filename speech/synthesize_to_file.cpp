#include "speech/synthesize_to_file.h"

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "net/http_request_wininet.h"
#include "speech/access_token.h"
#include "speech/form_body.h"
#include "speech/output_file.h"
#include "speech/speech_reply.h"
#include "speech/synthesis_settings.h"
#include "speech/wav_joining.h"
#include "text/bytes.h"
#include "text/case_fold.h"
#include "text/code_page.h"
#include "text/message_queue.h"
#include "text/pacing_delay.h"
#include "text/slice.h"
#include "text/split.h"
#include "text/text_array.h"

namespace lirato {
namespace {

constexpr int32_t kChunkLimit = 2000;
constexpr std::string_view kFullStop = "\xA1\xA3";  // "。" in GBK

// The number of chunks the gathering in RunChunked will send, known before the first one.
[[nodiscard]] int32_t CountChunks(const TextArray& pieces) {
  int32_t chunks = 0;
  int64_t accumulated = 0;
  for (const Text& piece : pieces) {
    accumulated += TextLength(piece) + static_cast<int64_t>(kFullStop.size());
    if (accumulated > kChunkLimit) {
      ++chunks;
      accumulated = 0;
    }
  }
  return accumulated > 0 ? chunks + 1 : chunks;
}

// One call of SynthesizeToFile: the token, the requests in text order and the writes.
class SynthesisRun {
 public:
  // file: where the audio goes. pathToOpen, when given, is opened into file only once the
  // first write is near (see the GBK-path SynthesizeToFile); otherwise file is open already.
  SynthesisRun(OutputFile& file, std::optional<std::string> pathToOpen, const SynthesisOptions& options)
      : file_(file),
        pathToOpen_(std::move(pathToOpen)),
        options_(options),
        wav_(AudioFormatOfCode(options.audioFormat.value_or("3").view()) == AudioFormat::Wav),
        speechUrl_(TextConcat({"http://", options.speechHost.value_or(DefaultSpeechHost()), "/text2audio"})) {}

  SynthesisOutcome Run(const Text& text) {
    AccessToken token = FetchAccessTokenWithCause(std::nullopt, std::nullopt, options_.tokenHost, QuitPending);
    token_ = std::move(token.token);
    tokenFailure_ = token.failure;
    if (!IsCancelled()) {
      if (TextLength(text) < kChunkLimit) {
        RunSingle(text);
      } else {
        RunChunked(text);
      }
    }
    return Finish();
  }

  [[nodiscard]] int32_t written() const { return written_; }

 private:
  // Below 2000 bytes: one request, text as it is. The file is touched only once audio is
  // in hand, so a failure never costs an existing file its content.
  void RunSingle(const Text& text) {
    total_ = 1;
    Bytes body;
    const SpeechReply reply = Send(text, &body);
    if (IsCancelled()) return;
    ++sent_;
    if (reply.kind != SpeechReplyKind::Audio) {
      RecordRequestFailure(reply);
      return;
    }
    // Audio that cannot be joined never gets a file opened for it.
    if (wav_ && !ReadWavReply(body.view())) {
      RecordUnreadableAudio();
      return;
    }
    OpenIfDeferred();
    Append(body);
  }

  void RunChunked(const Text& text) {
    const TextArray pieces = TextSplit(TextToHalfWidth(text), kFullStop);
    total_ = CountChunks(pieces);
    // A file that cannot be opened does not stop the requests; their audio is then lost
    // and each chunk counts as failed.
    OpenIfDeferred();

    Text accumulator;
    for (const Text& piece : pieces) {
      if (IsCancelled()) break;
      // "。" after every piece, also after the last one and after empty ones.
      accumulator = TextConcat({accumulator, piece, kFullStop});
      if (TextLength(accumulator) > kChunkLimit) {
        FlushChunk(accumulator);
        if (cancelled_) break;
      }
      if (!Pause(20)) break;
      ProcessPendingEvents();
    }
    if (!IsCancelled() && !accumulator.empty()) FlushChunk(accumulator);
    if (!cancelled_) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  // Sends the accumulated chunk and appends its audio at the end of the file.
  void FlushChunk(Text& accumulator) {
    Bytes body;
    const SpeechReply reply = Send(accumulator, &body);
    // A reply cut off by the quit is not whole: nothing of it reaches the file.
    if (IsCancelled() || !Pause(5)) return;
    const bool atEnd = file_.MoveToEnd();
    if (!Pause(5)) return;
    ++sent_;
    if (reply.kind != SpeechReplyKind::Audio) {
      RecordRequestFailure(reply);
    } else if (!atEnd) {
      RecordFileFailure();
    } else {
      Append(body);
    }
    accumulator = Text();
    if (options_.progress) options_.progress(sent_, total_);
    Pause(500);
  }

  // Appends one audio reply at the end of the file: MP3 and PCM as they come, WAV joined
  // onto the first reply's header.
  void Append(const Bytes& body) {
    if (!wav_) {
      if (file_.MoveToEnd() && file_.Write(body.view())) {
        ++written_;
      } else {
        RecordFileFailure();
      }
      return;
    }
    switch (wavJoiner_.Append(file_, body.view())) {
      case WavJoiner::Result::Joined:
        ++written_;
        break;
      case WavJoiner::Result::NotJoinable:
        RecordUnreadableAudio();
        break;
      case WavJoiner::Result::TooLarge:
        RecordFileFailure(EFBIG);
        break;
      case WavJoiner::Result::FileFailed:
        RecordFileFailure();
        break;
    }
  }

  void OpenIfDeferred() {
    if (pathToOpen_) file_.Open(*std::exchange(pathToOpen_, std::nullopt));
  }

  [[nodiscard]] SpeechReply Send(const Text& chunk, Bytes* body) {
    WinInetCall call;
    call.method = 1;
    call.postText = SynthesisFormBody(chunk, options_, token_);
    call.abandon = QuitPending;
    *body = HttpRequestWinInet(speechUrl_, call);
    return ClassifySpeechReply(call.returnedHeaders, *body);
  }

  // Pauses with the thread's queue serviced; false when a quit request ended the pause.
  bool Pause(int32_t milliseconds) {
    DelayWithMessagePump(milliseconds);
    return !IsCancelled();
  }

  bool IsCancelled() {
    if (!cancelled_ && QuitPending()) cancelled_ = true;
    return cancelled_;
  }

  void RecordFailedChunk() {
    ++failed_;
    failedNumbers_.push_back(sent_);
  }

  void RecordRequestFailure(const SpeechReply& reply) {
    RecordFailedChunk();
    if (!firstRequestFailure_) {
      switch (reply.kind) {
        case SpeechReplyKind::Refused:
          firstRequestFailure_ = SynthesisStatus::ServiceRefused;
          break;
        case SpeechReplyKind::Empty:
          firstRequestFailure_ = SynthesisStatus::EmptyReply;
          break;
        case SpeechReplyKind::NoAnswer:
        case SpeechReplyKind::Audio:
          firstRequestFailure_ = SynthesisStatus::ServiceUnreachable;
          break;
      }
    }
    if (serviceMessage_.empty()) serviceMessage_ = reply.serviceMessage;
  }

  // error: the cause, when the file itself did not fail; 0 takes the file's own.
  void RecordFileFailure(int error = 0) {
    RecordFailedChunk();
    fileFailed_ = true;
    if (fileError_ == 0) fileError_ = error != 0 ? error : file_.error();
  }

  void RecordUnreadableAudio() {
    RecordFailedChunk();
    if (!firstRequestFailure_) firstRequestFailure_ = SynthesisStatus::UnreadableAudio;
  }

  [[nodiscard]] SynthesisOutcome Finish() const {
    SynthesisOutcome outcome;
    outcome.serviceMessage = serviceMessage_;
    outcome.failedChunks = failed_;
    outcome.totalChunks = total_;
    outcome.failedChunkNumbers = failedNumbers_;
    outcome.fileError = fileError_;
    outcome.tokenFailure = tokenFailure_;
    if (cancelled_) {
      outcome.status = SynthesisStatus::Cancelled;
    } else if (failed_ == 0 && !fileFailed_) {
      outcome.status = SynthesisStatus::Succeeded;
    } else if (token_.empty()) {
      outcome.status = SynthesisStatus::NoToken;
    } else if (fileFailed_) {
      outcome.status = SynthesisStatus::FileNotWritable;
    } else if (written_ > 0) {
      outcome.status = SynthesisStatus::ChunksFailed;
    } else {
      outcome.status = firstRequestFailure_.value_or(SynthesisStatus::ServiceUnreachable);
    }
    return outcome;
  }

  OutputFile& file_;
  std::optional<std::string> pathToOpen_;
  const SynthesisOptions& options_;
  const bool wav_;
  const Text speechUrl_;
  WavJoiner wavJoiner_;
  Text token_;
  TokenFailure tokenFailure_ = TokenFailure::None;
  int32_t total_ = 0;
  int32_t sent_ = 0;
  int32_t written_ = 0;
  int32_t failed_ = 0;
  std::vector<int32_t> failedNumbers_;
  bool fileFailed_ = false;
  int fileError_ = 0;
  bool cancelled_ = false;
  std::optional<SynthesisStatus> firstRequestFailure_;
  Text serviceMessage_;
};

}  // namespace

int32_t ChunkCount(const Text& text) {
  if (TextLength(text) < kChunkLimit) return 1;
  return CountChunks(TextSplit(TextToHalfWidth(text), kFullStop));
}

SynthesisOutcome SynthesizeToFile(OutputFile& file, const Text& text, const SynthesisOptions& options) {
  SynthesisRun run(file, std::nullopt, options);
  return run.Run(text);
}

SynthesisOutcome SynthesizeToFile(const Text& outputPath, const Text& text, const SynthesisOptions& options) {
  OutputFile file;
  SynthesisRun run(file, AnsiToUtf8(outputPath).str(), options);
  SynthesisOutcome outcome = run.Run(text);
  if (run.written() == 0) {
    file.Remove();
  } else if (!file.Close() && outcome.status == SynthesisStatus::Succeeded) {
    outcome.status = SynthesisStatus::FileNotWritable;
    outcome.fileError = file.error();
  }
  return outcome;
}

}  // namespace lirato
