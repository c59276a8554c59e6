#pragma once
// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orlune::platform {

std::string base64Encode(std::span<const std::uint8_t> bytes);
std::string base64Encode(std::string_view bytes);

// Strict: anything but the canonical encoding of some bytes (a character outside the
// alphabet, white space, a length that is not a multiple of four, missing, misplaced
// or excess padding, non-zero bits after the last byte) gives no value.
// `spare`: capacity to leave after the bytes, for a reader that loads past the end.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text, std::size_t spare = 0);

}  // namespace orlune::platform
