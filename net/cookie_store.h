// The process's own cookie store, used by web requests made without explicit cookies, the
// way a browser session keeps its cookies: held in memory under a lock, copied into each
// request's handle and updated from it afterwards. Entries are cookie-jar lines (tab
// separated: domain, subdomains, path, secure, expiry, name, value).
//
//   std::vector<std::string> loaded = ProcessCookieSnapshot();
//   ... run the request with loaded, read back after ...
//   UpdateProcessCookies(loaded, after);
#pragma once

#include <string>
#include <vector>

namespace lirato {

// A copy of the store's lines.
[[nodiscard]] std::vector<std::string> ProcessCookieSnapshot();
// Applies what one request did to the cookies it was given (see ApplyCookieChanges).
void UpdateProcessCookies(const std::vector<std::string>& loaded, const std::vector<std::string>& after);
// Forgets every cookie, as the end of a browser session does.
void ClearProcessCookies();

// store with the changes that turned loaded into after: a cookie (same domain, path and name)
// that is new or changed in after is put in, one of loaded missing from after is taken out;
// everything else, such as cookies another request added meanwhile, stays.
[[nodiscard]] std::vector<std::string> ApplyCookieChanges(const std::vector<std::string>& store,
                                                          const std::vector<std::string>& loaded,
                                                          const std::vector<std::string>& after);

}  // namespace lirato
