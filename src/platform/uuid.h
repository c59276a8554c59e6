#pragma once
// A universally unique identifier (libuuid): random, parsed from its 8-4-4-4-12
// hexadecimal text in either case, written in upper case.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orlune::platform {

class Uuid {
 public:
  // The nil identifier (all zero).
  Uuid() = default;

  static Uuid random();
  // Absent unless the text is exactly the canonical 36-character form.
  static std::optional<Uuid> parse(std::string_view text);

  std::string uuidString() const;  // upper case
  const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

  friend bool operator==(const Uuid&, const Uuid&) = default;
  friend auto operator<=>(const Uuid&, const Uuid&) = default;

 private:
  std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace orlune::platform

template <>
struct std::hash<orlune::platform::Uuid> {
  std::size_t operator()(const orlune::platform::Uuid& u) const noexcept {
    std::size_t h = 0;
    for (auto b : u.bytes()) h = h * 131 + b;
    return h;
  }
};
