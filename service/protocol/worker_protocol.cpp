/*
 * Packs and unpacks the fixed-layout frames exchanged with worker processes, and moves bytes over
 * their descriptors. A reader first pulls a fixed-size header with ReadExactly. It then learns
 * from JobTextLength or DecodeReplyHeader how many bytes follow and reads those. For a job, it
 * decodes the whole frame with DecodeJobFrame. Every integer on the wire is 32-bit little-endian.
 */
#include "service/protocol/worker_protocol.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace lirato::service {
namespace {

void PutUint32(std::string* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Reads the four bytes at at as little-endian, most significant first: 05 00 00 00 gives 5. The
// caller must make sure at + 4 bytes exist.
std::uint32_t GetUint32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

}  // namespace

std::string EncodeJobFrame(const SpeechTask& job) {
  std::string frame = "LSJ1";
  // Bytes 4..8 are voice, speed, pitch, volume and format, one byte each. Bytes 9..11 are zero,
  // and the text length fills bytes 12..15.
  frame.push_back(static_cast<char>(job.voice));
  frame.push_back(static_cast<char>(job.speed));
  frame.push_back(static_cast<char>(job.pitch));
  frame.push_back(static_cast<char>(job.volume));
  frame.push_back(static_cast<char>(job.format));
  frame.append(3, '\0');
  PutUint32(&frame, static_cast<std::uint32_t>(job.text.size()));
  frame += job.text;
  return frame;
}

std::optional<std::uint32_t> JobTextLength(std::string_view header) {
  if (header.size() < kJobHeaderBytes || header.substr(0, 4) != "LSJ1") return std::nullopt;
  // Only the size and magic are checked here; DecodeJobFrame checks the settings once the text has
  // arrived.
  return GetUint32(header, 12);
}

std::optional<SpeechTask> DecodeJobFrame(std::string_view frame) {
  const auto length = JobTextLength(frame);
  // JobTextLength has ensured at least kJobHeaderBytes, so the subtraction cannot wrap; extra or
  // missing text bytes reject the frame.
  if (!length || frame.size() - kJobHeaderBytes != *length) return std::nullopt;
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(frame[at]); };
  // The voice must be an enumerator up to ExpressiveFemale, and speed, pitch and volume must lie
  // in 0..9, the scale the espeak mappings use.
  if (byte(4) > static_cast<int>(Voice::ExpressiveFemale)) return std::nullopt;
  for (std::size_t at = 5; at <= 7; ++at) {
    if (byte(at) > 9) return std::nullopt;
  }
  if (byte(8) < static_cast<int>(AudioFormat::Mp3) || byte(8) > static_cast<int>(AudioFormat::Wav)) {
    return std::nullopt;
  }
  SpeechTask job;
  job.voice = static_cast<Voice>(byte(4));
  job.speed = byte(5);
  job.pitch = byte(6);
  job.volume = byte(7);
  job.format = static_cast<AudioFormat>(byte(8));
  job.text = std::string(frame.substr(kJobHeaderBytes));
  return job;
}

std::string EncodeAudioFrame(std::string_view audio) {
  std::string frame = "LSD1";
  PutUint32(&frame, static_cast<std::uint32_t>(audio.size()));
  frame += audio;
  return frame;
}

std::string EncodeEndFrame(SynthesisOutcomeKind outcome) {
  std::string frame = "LSE1";
  PutUint32(&frame, static_cast<std::uint32_t>(outcome));
  return frame;
}

std::optional<ReplyHeader> DecodeReplyHeader(std::string_view header) {
  if (header.size() != kReplyHeaderBytes) return std::nullopt;
  const std::uint32_t value = GetUint32(header, 4);
  // An audio header's length is not bounded here; the reader decides how much it will read.
  if (header.substr(0, 4) == "LSD1") return ReplyHeader{.audioBytes = value};
  // Any other magic, or an outcome past SynthesisOutcomeKind::Failed, rejects the header.
  if (header.substr(0, 4) != "LSE1" || value > static_cast<std::uint32_t>(SynthesisOutcomeKind::Failed)) {
    return std::nullopt;
  }
  return ReplyHeader{.end = true, .outcome = static_cast<SynthesisOutcomeKind>(value)};
}

bool ReadExactly(int fd, std::size_t count, std::string* out,
                 std::optional<std::chrono::steady_clock::time_point> deadline, const std::function<bool()>& giveUp) {
  out->resize(count);
  std::size_t done = 0;
  while (done < count) {
    // Without a deadline or giveUp the read simply blocks; otherwise poll waits first so that time
    // can be checked.
    if (deadline || giveUp) {
      // With giveUp, each wait is capped at 100 ms; with a deadline, at the time left. For a
      // deadline 250 ms away, the waits are 100, 100, then about 50 ms.
      long long wait = giveUp ? 100 : -1;
      if (deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        wait = wait < 0 ? left.count() : std::min<long long>(wait, left.count());
      }
      pollfd waiting{fd, POLLIN, 0};
      const int ready = ::poll(&waiting, 1, static_cast<int>(wait));
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) return false;
      if (ready == 0) {
        // giveUp is asked only after a wait in which nothing arrived.
        if (giveUp && giveUp()) return false;
        continue;
      }
    }
    const ssize_t got = ::read(fd, out->data() + done, count - done);
    if (got > 0) {
      done += static_cast<std::size_t>(got);
    } else if (got == 0 || errno != EINTR) {
      return false;
    }
  }
  return true;
}

bool WriteAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // send() with MSG_NOSIGNAL: a worker that died must not raise SIGPIPE in the service.
    ssize_t put = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    // Descriptors that are not sockets, such as pipes, get a plain write instead.
    if (put < 0 && errno == ENOTSOCK) put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put > 0) {
      done += static_cast<std::size_t>(put);
    } else if (put < 0 && errno != EINTR) {
      return false;
    }
  }
  return true;
}

}  // namespace lirato::service
