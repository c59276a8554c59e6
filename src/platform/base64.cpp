#include "platform/base64.h"

#include <algorithm>
#include <array>

#include "platform/memory.h"

namespace orlune::platform {
namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::uint8_t invalid = 0xFF;

constexpr std::array<std::uint8_t, 256> makeReverse() {
  std::array<std::uint8_t, 256> table{};
  for (auto& v : table) v = invalid;
  for (int i = 0; i < 64; ++i)
    table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
  return table;
}
constexpr auto reverse = makeReverse();

}  // namespace

// Images of many megabytes pass through here when a library is read or written, so
// whole groups are handled with direct stores into a buffer of the final size.
std::string base64Encode(std::span<const std::uint8_t> bytes) {
  std::string out((bytes.size() + 2) / 3 * 4, '=');
  const std::uint8_t* in = bytes.data();
  char* o = out.data();
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3, o += 4) {
    const std::uint32_t n =
        (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
    o[0] = alphabet[(n >> 18) & 63];
    o[1] = alphabet[(n >> 12) & 63];
    o[2] = alphabet[(n >> 6) & 63];
    o[3] = alphabet[n & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t n = std::uint32_t{in[i]} << 16;
    if (rest == 2) n |= std::uint32_t{in[i + 1]} << 8;
    o[0] = alphabet[(n >> 18) & 63];
    o[1] = alphabet[(n >> 12) & 63];
    if (rest == 2) o[2] = alphabet[(n >> 6) & 63];
  }
  return out;
}

std::string base64Encode(std::string_view bytes) {
  return base64Encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// The library decoders we have accept white space or ignore stray bits, so the check
// is done here.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text, std::size_t spare) {
  if (text.size() % 4 != 0) return std::nullopt;
  if (text.empty()) return std::vector<std::uint8_t>{};
  const std::size_t padding = text.back() != '=' ? 0 : text[text.size() - 2] == '=' ? 2 : 1;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3 - padding + spare);
  adviseHugePages(out.data(), out.capacity());
  // Decoded through a small buffer and appended: sizing the result first would fill
  // megabytes with zeros only to overwrite them.
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  constexpr std::size_t chunkGroups = 1024;
  std::array<std::uint8_t, chunkGroups * 3> chunk;
  std::size_t groupsLeft = text.size() / 4 - (padding ? 1 : 0);
  while (groupsLeft > 0) {
    const std::size_t groups = std::min(groupsLeft, chunkGroups);
    std::uint8_t* o = chunk.data();
    for (std::size_t g = 0; g < groups; ++g, in += 4, o += 3) {
      const std::uint32_t a = reverse[in[0]], b = reverse[in[1]], c = reverse[in[2]],
                          d = reverse[in[3]];
      if ((a | b | c | d) & 0x80) return std::nullopt;
      const std::uint32_t n = (a << 18) | (b << 12) | (c << 6) | d;
      o[0] = static_cast<std::uint8_t>(n >> 16);
      o[1] = static_cast<std::uint8_t>(n >> 8);
      o[2] = static_cast<std::uint8_t>(n);
    }
    out.insert(out.end(), chunk.data(), o);
    groupsLeft -= groups;
  }
  if (padding) {
    std::uint32_t n = 0;
    for (std::size_t k = 0; k < 4 - padding; ++k) {
      const std::uint32_t v = reverse[in[k]];
      if (v & 0x80) return std::nullopt;
      n |= v << (18 - 6 * k);
    }
    // Bits after the last byte must be zero.
    if (n & (padding == 2 ? 0xFFFFu : 0xFFu)) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(n >> 16));
    if (padding == 1) out.push_back(static_cast<std::uint8_t>(n >> 8));
  }
  return out;
}

}  // namespace orlune::platform
