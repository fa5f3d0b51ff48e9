/*
 * Keeps one process-wide list of cookie-jar lines behind a single mutex, so that requests can run
 * concurrently. A snapshot copies the list. An update replaces it, while holding the lock, with
 * the result of ApplyCookieChanges. Clearing empties it. ApplyCookieChanges compares cookies by a
 * key built from the domain, path and name fields, so a cookie's value or flags can change while
 * it keeps its identity.
 */
#include "net/cookie_store.h"

#include <algorithm>
#include <mutex>
#include <string_view>

namespace lirato {
namespace {

std::mutex storeMutex;
std::vector<std::string> storeLines;  // guarded by storeMutex

// Domain, path and name identify a cookie; the HttpOnly mark is not part of its identity.
std::string CookieKey(std::string_view line) {
  constexpr std::string_view kHttpOnly = "#HttpOnly_";
  // Strips the HttpOnly prefix, so a marked line and an unmarked line for the same cookie share
  // one key.
  if (line.substr(0, kHttpOnly.size()) == kHttpOnly) line.remove_prefix(kHttpOnly.size());
  std::string_view fields[7];
  std::size_t count = 0;
  // Splits at most seven tab-separated fields, and missing ones stay empty. For example,
  // "a.com\tTRUE\t/\tFALSE\t0\tsid\tx" gives the key "a.com\t/\tsid".
  while (count < 7) {
    const std::size_t tab = line.find('\t');
    fields[count++] = line.substr(0, tab);
    if (tab == std::string_view::npos) break;
    line.remove_prefix(tab + 1);
  }
  std::string key(fields[0]);
  key.append(1, '\t').append(fields[2]).append(1, '\t').append(fields[5]);
  return key;
}

bool HasLine(const std::vector<std::string>& lines, std::string_view line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace

std::vector<std::string> ApplyCookieChanges(const std::vector<std::string>& store,
                                            const std::vector<std::string>& loaded,
                                            const std::vector<std::string>& after) {
  std::vector<std::string> afterKeys;
  afterKeys.reserve(after.size());
  for (const std::string& line : after) afterKeys.push_back(CookieKey(line));

  std::vector<std::string> removed;  // keys the request dropped (expired or deleted)
  for (const std::string& line : loaded) {
    std::string key = CookieKey(line);
    if (std::find(afterKeys.begin(), afterKeys.end(), key) == afterKeys.end()) removed.push_back(std::move(key));
  }
  std::vector<std::string> changed;  // lines the request added or altered
  for (const std::string& line : after) {
    // Only exact lines that were absent from loaded count as changed. An untouched cookie
    // therefore cannot overwrite a newer value that another request stored meanwhile.
    if (!HasLine(loaded, line)) changed.push_back(line);
  }

  std::vector<std::string> result;
  result.reserve(store.size() + changed.size());
  for (const std::string& line : store) {
    const std::string key = CookieKey(line);
    const bool dropped = std::find(removed.begin(), removed.end(), key) != removed.end();
    const bool replaced = std::any_of(changed.begin(), changed.end(),
                                      [&](const std::string& c) { return CookieKey(c) == key; });
    // A stored line survives unless the request dropped its key or brought a changed line with
    // that key.
    if (!dropped && !replaced) result.push_back(line);
  }
  // Changed lines go at the end, so a replaced cookie moves behind the ones that stay.
  result.insert(result.end(), changed.begin(), changed.end());
  return result;
}

std::vector<std::string> ProcessCookieSnapshot() {
  std::lock_guard lock(storeMutex);
  return storeLines;
}

void UpdateProcessCookies(const std::vector<std::string>& loaded, const std::vector<std::string>& after) {
  std::lock_guard lock(storeMutex);
  storeLines = ApplyCookieChanges(storeLines, loaded, after);
}

void ClearProcessCookies() {
  std::lock_guard lock(storeMutex);
  storeLines.clear();
}

}  // namespace lirato
