/*
 * Free functions over Bytes that take 1-based starts through gbk::OffsetOfStart and rely on substr
 * to cut short a count that runs past the end.
 */
#include "text/bytes.h"

#include <algorithm>

#include "text/gbk_scan.h"

namespace lirato {

int32_t BytesLength(const Bytes& bytes) { return bytes.length(); }

Bytes BytesLeft(const Bytes& bytes, int32_t n) {
  if (n < 0) return {};
  // substr clamps, so an n beyond the length yields the whole set.
  return Bytes(bytes.view().substr(0, static_cast<std::size_t>(n)));
}

Bytes BytesMid(const Bytes& bytes, int32_t start, int32_t n) {
  const std::size_t offset = gbk::OffsetOfStart(start);
  // The offset check keeps substr from throwing when the offset is past the end; start 6 on five
  // bytes gives offset 5, which is empty.
  if (offset >= bytes.size() || n <= 0) return {};
  return Bytes(bytes.view().substr(offset, static_cast<std::size_t>(n)));
}

Bytes BytesConcat(const Bytes& a, const Bytes& b) {
  std::string joined;
  joined.reserve(a.size() + b.size());
  joined.append(a.view()).append(b.view());
  return Bytes(std::move(joined));
}

bool BytesEqual(const Bytes& a, const Bytes& b) { return a.view() == b.view(); }

Text BytesToText(const Bytes& bytes) { return Text(bytes.view()); }

Bytes BlankBytes(int32_t n) {
  if (n <= 0) return {};
  return Bytes(std::string(static_cast<std::size_t>(n), '\0'));
}

Bytes BytesFromMemory(const void* address, int32_t n) {
  if (address == nullptr || n <= 0) return {};
  return Bytes(std::string_view(static_cast<const char*>(address), static_cast<std::size_t>(n)));
}

Bytes TextToBytes(std::string_view text) { return Bytes(text); }

}  // namespace lirato
