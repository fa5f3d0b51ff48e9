#include "net/transport_settings.h"

#include <mutex>

#include <curl/curl.h>

#include "net/transport_state.h"

namespace lirato {
namespace {

std::mutex settingsMutex;
TransportSettings settings;  // guarded by settingsMutex

std::once_flag initOnce;
bool initialised = false;  // written once under initOnce

void InitLibraryOnce() {
  std::call_once(initOnce, [] { initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
}

}  // namespace

void InitTransport(const TransportSettings& newSettings) {
  InitLibraryOnce();
  std::lock_guard lock(settingsMutex);
  settings = newSettings;
}

TransportSettings CurrentTransportSettings() {
  std::lock_guard lock(settingsMutex);
  return settings;
}

bool TransportReady() {
  // A program that forgot InitTransport still works: the first request initialises the
  // library (thread-safe in this libcurl), only later than main would have.
  InitLibraryOnce();
  return initialised;
}

}  // namespace lirato
