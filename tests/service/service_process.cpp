/*
 * Starts the service program as a child process, reads the two port numbers from the first line it
 * prints, and stops it with SIGTERM, then SIGKILL if needed. The ports are set only once that line
 * is parsed, so the URL and host helpers give usable addresses only after a successful
 * constructor. Send runs one blocking libcurl request for Get and Post, verifying TLS against the
 * service's CA file. FetchToken uses Get and pulls the access token out of the reply text.
 */
#include "tests/service/service_process.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <thread>

extern char** environ;

namespace lirato::testing {
namespace {

using Clock = std::chrono::steady_clock;

// libcurl write callback: appends each block to the std::string given as WRITEDATA and returns the
// full count, since any other count makes libcurl abort the transfer.
size_t Append(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

}  // namespace

ServiceProcess::ServiceProcess(const std::vector<std::string>& extraArguments, const std::filesystem::path& errorLog) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return;
  std::vector<std::string> words{LIRATO_SERVICE_PROGRAM, "--token-port=0", "--speech-port=0", "--quiet"};
  words.insert(words.end(), extraArguments.begin(), extraArguments.end());
  std::vector<char*> argv;
  // argv points into the strings of words, so words must stay alive until posix_spawn has run.
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  if (!errorLog.empty()) {
    // With an errorLog, the child's stderr goes to that file, truncated and created with mode
    // 0600; otherwise the child shares the test's stderr.
    posix_spawn_file_actions_addopen(&actions, 2, errorLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  const int spawned = ::posix_spawn(&pid_, words[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  // posix_spawn reports failure by its return value; pid_ becomes -1 so the destructor, Terminate
  // and Running all do nothing.
  if (spawned != 0) {
    pid_ = -1;
    ::close(out[0]);
    return;
  }
  // The service prints one line once it listens; the workers load their voices first.
  std::string line;
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  // Stops at the first newline, end of file or 60 seconds; the 200 ms poll lets the deadline be
  // checked while the child prints nothing.
  while (line.find('\n') == std::string::npos && Clock::now() < deadline) {
    pollfd ready{out[0], POLLIN, 0};
    if (::poll(&ready, 1, 200) <= 0) continue;
    char buffer[256];
    const ssize_t got = ::read(out[0], buffer, sizeof buffer);
    // Closing out[1] in the parent makes this read return 0 once the child exits, ending the wait
    // early instead of polling until the deadline.
    if (got <= 0) break;
    line.append(buffer, static_cast<size_t>(got));
  }
  ::close(out[0]);
  std::smatch match;
  // Bytes after the newline may also be in line, which does not matter to the search. For
  // "token-port=8443 speech-port=8080" the ports become 8443 and 8080; with no match both stay
  // unset.
  if (std::regex_search(line, match, std::regex("token-port=(\\d+) speech-port=(\\d+)"))) {
    tokenPort_ = std::stoi(match[1]);
    speechPort_ = std::stoi(match[2]);
  }
}

ServiceProcess::~ServiceProcess() {
  if (pid_ > 0) Terminate(std::chrono::seconds(5));
}

std::string ServiceProcess::TokenUrl(const std::string& query) const {
  return "https://" + TokenHost() + "/oauth/2.0/token?" + query;
}
std::string ServiceProcess::SpeechUrl() const { return "http://" + SpeechHost() + "/text2audio"; }
std::string ServiceProcess::TokenHost() const { return "127.0.0.1:" + std::to_string(tokenPort_); }
std::string ServiceProcess::SpeechHost() const { return "127.0.0.1:" + std::to_string(speechPort_); }

// Gives the exit code only when the child exits by itself within `within`; killed by a signal or
// by the SIGKILL below gives nullopt. With 5 s and 20 ms sleeps that is about 250 checks.
std::optional<int> ServiceProcess::Terminate(std::chrono::milliseconds within) {
  if (pid_ <= 0) return std::nullopt;
  ::kill(pid_, SIGTERM);
  const auto deadline = Clock::now() + within;
  int status = 0;
  while (Clock::now() < deadline) {
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  return std::nullopt;
}

bool ServiceProcess::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  // Reaping here clears pid_, so a later Terminate never signals a pid that may have been reused.
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    pid_ = -1;
    return false;
  }
  return true;
}

std::string ServiceProgram() { return LIRATO_SERVICE_PROGRAM; }
std::string ServiceCaFile() { return LIRATO_SERVICE_CA_FILE; }

HttpReply Send(const HttpRequestForTest& request) {
  HttpReply reply;
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return reply;
  curl_slist* headers = nullptr;
  for (const auto& line : request.headers) headers = curl_slist_append(headers, line.c_str());
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, request.seconds);
  curl_easy_setopt(curl, CURLOPT_CAINFO, ServiceCaFile().c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
  // The explicit size lets the body contain NUL bytes; setting POSTFIELDS also makes the method
  // POST unless method overrides it.
  if (request.body) {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body->data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
  }
  if (!request.method.empty()) curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // On a failed transfer status and content type keep their defaults, and body may hold part of a
  // reply.
  if (curl_easy_perform(curl) == CURLE_OK) {
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    char* type = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
    if (type != nullptr) reply.contentType = type;
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return reply;
}

HttpReply Get(const std::string& url) { return Send({.url = url, .seconds = 10}); }

HttpReply Post(const std::string& url, const std::string& body, const std::string& contentType) {
  // A bare "Content-Type:" stops libcurl from sending its default form type.
  return Send({.url = url,
               .headers = {contentType.empty() ? "Content-Type:" : "Content-Type: " + contentType},
               .body = body,
               .seconds = 60});
}

std::string FetchToken(const ServiceProcess& service) {
  const HttpReply reply = Get(service.TokenUrl(
      "grant_type=client_credentials&client_id=Tq8LmVr3KzB6nYp1HxWc5JfE&client_secret=Ns2GhK9wQa4ZrX7mJp1VtL6cBy3DfR8u"));
  // A plain text search rather than JSON parsing: for {"access_token":"abc",...} it returns abc,
  // and empty when the marker or closing quote is missing.
  const std::string marker = "access_token\":\"";
  const auto start = reply.body.find(marker);
  if (start == std::string::npos) return {};
  const auto end = reply.body.find('"', start + marker.size());
  return end == std::string::npos ? std::string{} : reply.body.substr(start + marker.size(), end - start - marker.size());
}

}  // namespace lirato::testing
