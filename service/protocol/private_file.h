// Files of secrets that the service reads at start (the token key, the client list): like
// an ssh private key, such a file must be a regular file that group and others can neither
// read nor write, and it is read only up to a small limit.
//
//   std::string error;
//   auto key = ReadPrivateFile("/etc/lirato/token.key", "token key", 4096, &error);
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lirato::service {

// The file's bytes, or nullopt with *error set, naming `what` and path, when it cannot be
// opened, is a directory, a device, a FIFO or a socket (never waited on), has any group or
// others permission bit (mode & 077), or holds more than maxBytes bytes. A symbolic link is
// followed and its target judged.
[[nodiscard]] std::optional<std::string> ReadPrivateFile(const std::string& path, std::string_view what,
                                                         std::size_t maxBytes, std::string* error);

}  // namespace lirato::service
