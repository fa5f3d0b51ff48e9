/*
 * Parses the command line into ServiceOptions. Each valued option maps to a Setter that checks its
 * text and writes one field, while flags map straight to bools. The first bad argument ends
 * parsing with an error string instead of options. ServiceUsage holds the matching help text.
 */
#include "service/protocol/service_options.h"

#include <charconv>
#include <functional>
#include <map>
#include <optional>

namespace lirato::service {
namespace {

// Parses the whole text as a decimal integer within [low, high]. It gives nullopt for empty text,
// a leading "+" or space, trailing characters ("12s"), overflow of long long, or an out-of-range
// value; e.g. "65536" with high 65535 fails.
std::optional<long long> Number(const std::string& text, long long low, long long high) {
  long long value = 0;
  const auto* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc{} || stop != end || value < low || value > high) return std::nullopt;
  return value;
}

}  // namespace

std::string ServiceUsage() {
  return "usage: lirato-speech-service [options]\n"
         "  --address=IP               listen address (127.0.0.1); an address other than\n"
         "                             loopback (127.0.0.0/8, ::1) needs --clients\n"
         "  --token-port=N             HTTPS token endpoint port, 0 for any free one (18443)\n"
         "  --speech-port=N            HTTP speech endpoint port, 0 for any free one (18080)\n"
         "  --cert=FILE --key=FILE     TLS certificate and key of the token endpoint\n"
         "  --workers=N                synthesis worker processes (number of cores)\n"
         "  --max-queued=N             synthesis jobs waiting for a worker (16)\n"
         "  --max-connections=N        open connections of the speech port (256)\n"
         "  --max-token-connections=N  open connections of the token port (64)\n"
         "                             when a port is full, the connection waiting longest for a\n"
         "                             request is closed; when all are busy, a newcomer gets 503\n"
         "  --max-header-bytes=N       request header block (8192)\n"
         "  --max-body-bytes=N         request body (4194304)\n"
         "  --max-text-bytes=N         decoded UTF-8 text (4194304)\n"
         "  --max-audio-seconds=N      length of one reply's speech (14400; WAV at most 1800,\n"
         "                             since a WAV reply is held whole until its length is known)\n"
         "  --request-line-timeout=S   to send each request line, TLS handshake included (5)\n"
         "  --read-timeout=S           to receive a whole request (15)\n"
         "  --write-timeout=S          to send a whole reply (60)\n"
         "  --synthesis-timeout=S      a worker that sends no audio this long is replaced (120)\n"
         "  --token-lifetime=S         expires_in of issued tokens (2592000)\n"
         "  --token-key=FILE           key that signs the tokens, 32 to 4096 bytes, in a file only\n"
         "                             its owner can read (chmod 600); instances sharing it accept\n"
         "                             each other's tokens (a new key per start)\n"
         "  --clients=FILE             only these clients get tokens: one \"ID SECRET\" a line\n"
         "                             (secrets of 16 characters or more; '#' starts a comment),\n"
         "                             a file only its owner can read (chmod 600). Without it only\n"
         "                             the client credentials built into Lirato get tokens, which\n"
         "                             are public: then the service starts on loopback only\n"
         "  --quiet                    no line per request on stderr\n"
         "  --pinyin                   read UTF-8 text from stdin and print, for each line, the\n"
         "                             syllables the service speaks for it (pinyin with the tone\n"
         "                             spoken, 1-4 and 5 for neutral, u-umlaut as v, Latin words\n"
         "                             in lower case, punctuation left out), then exit\n"
         "Once listening it prints \"token-port=N speech-port=M\" on stdout.\n";
}

std::variant<ServiceOptions, std::string> ParseServiceOptions(const std::vector<std::string>& arguments,
                                                              const ServiceOptions& defaults) {
  ServiceOptions options = defaults;
  // 2^40 is the upper bound accepted for --token-lifetime.
  constexpr long long kMany = 1LL << 40;
  using Setter = std::function<bool(const std::string&)>;
  // Makes a Setter for an integer field of any type by casting the parsed long long to that type.
  // The ranges passed below keep values within each field's type, e.g. ports at most 65535 into
  // int.
  const auto count = [](auto* field, long long low, long long high) {
    return Setter([=](const std::string& text) {
      const auto value = Number(text, low, high);
      if (value) *field = static_cast<std::remove_reference_t<decltype(*field)>>(*value);
      return value.has_value();
    });
  };
  // Does the same for durations, taken as whole seconds.
  const auto seconds = [](std::chrono::seconds* field, long long low, long long high) {
    return Setter([=](const std::string& text) {
      const auto value = Number(text, low, high);
      if (value) *field = std::chrono::seconds(*value);
      return value.has_value();
    });
  };
  // String options accept any text except an empty one, so "--cert=" is a bad value rather than a
  // way to clear the field.
  const auto word = [](std::string* field) {
    return Setter([=](const std::string& text) {
      *field = text;
      return !text.empty();
    });
  };
  // Options that take a value are keyed by the exact text before any "=", so names match
  // case-sensitively and no abbreviation is accepted.
  const std::map<std::string, Setter> valued{
      {"--address", word(&options.address)},
      {"--token-port", count(&options.tokenPort, 0, 65535)},
      {"--speech-port", count(&options.speechPort, 0, 65535)},
      {"--cert", word(&options.certFile)},
      {"--key", word(&options.keyFile)},
      {"--workers", count(&options.workers, 1, 256)},
      {"--max-queued", count(&options.maxQueued, 0, 1 << 20)},
      {"--max-connections", count(&options.maxConnections, 1, 1 << 20)},
      {"--max-header-bytes", count(&options.maxHeaderBytes, 256, 1 << 20)},
      {"--max-body-bytes", count(&options.maxBodyBytes, 1, 1 << 30)},
      {"--max-text-bytes", count(&options.maxTextBytes, 1, 1 << 24)},
      {"--max-audio-seconds", count(&options.maxAudioSeconds, 1, 7 * 24 * 3600)},
      {"--max-token-connections", count(&options.maxTokenConnections, 1, 1 << 20)},
      {"--request-line-timeout", seconds(&options.requestLineTimeout, 1, 3600)},
      {"--read-timeout", seconds(&options.readTimeout, 1, 3600)},
      {"--write-timeout", seconds(&options.writeTimeout, 1, 3600)},
      {"--synthesis-timeout", seconds(&options.synthesisTimeout, 1, 3600)},
      {"--token-lifetime", seconds(&options.tokenLifetime, 1, kMany)},
      {"--token-key", word(&options.tokenKeyFile)},
      {"--clients", word(&options.clientsFile)},
  };
  // These flags take no value. "--synthesis-worker" is accepted here although the usage text does
  // not list it.
  const std::map<std::string, bool*> flags{{"--quiet", &options.quiet},
                                           {"--synthesis-worker", &options.synthesisWorker},
                                           {"--pinyin", &options.pinyin},
                                           {"--help", &options.help}};

  // Arguments are walked by index because the two-argument form consumes the next one.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const auto equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    // A flag written with "=", such as "--quiet=1", does not match here and, not being in valued,
    // is reported as unknown.
    if (const auto flag = flags.find(name); flag != flags.end() && equals == std::string::npos) {
      *flag->second = true;
      continue;
    }
    const auto setter = valued.find(name);
    // A name that is neither a bare flag nor a valued option stops parsing at once.
    if (setter == valued.end()) return "unknown option: " + argument;
    std::string value;
    if (equals != std::string::npos) {
      value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    } else {
      return "missing value: " + argument;
    }
    // The message repeats the value only in the two-argument form, since with "=" it is already
    // inside argument; e.g. "--workers 0" gives "bad value: --workers 0".
    if (!setter->second(value)) return "bad value: " + argument + (equals == std::string::npos ? " " + value : "");
  }
  // Later options overwrite earlier ones, since each setter simply assigns.
  return options;
}

}  // namespace lirato::service
