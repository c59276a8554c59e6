#pragma once
// The uniform type identifiers this program knows for snippet images and dropped
// files, and image type detection by magic number.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace orlune::snippets {

struct UniformType {
  std::string_view identifier;
  std::string_view description;
  bool conformsToImage;
  std::array<std::string_view, 3> extensions;  // the preferred one first; unused ones empty

  std::string_view preferredExtension() const { return extensions[0]; }
};

namespace types {
inline constexpr std::string_view gif = "com.compuserve.gif";
inline constexpr std::string_view png = "public.png";
inline constexpr std::string_view jpeg = "public.jpeg";
inline constexpr std::string_view tiff = "public.tiff";
}  // namespace types

// Absent when the identifier is not one of ours (identifiers ignore ASCII case).
const UniformType* uniformType(std::string_view identifier);
// The type for a file name extension, any case; absent when none of ours has it.
const UniformType* uniformTypeForExtension(std::string_view extension);

// The identifier (one of types::) that the data's first bytes announce.
std::optional<std::string_view> detectedImageType(std::span<const std::uint8_t> data);

// The text after the last dot of the last path component; empty when there is none.
std::string_view pathExtension(std::string_view filename);

}  // namespace orlune::snippets
