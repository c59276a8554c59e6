#include "platform/uuid.h"

#include <uuid/uuid.h>

namespace orlune::platform {

Uuid Uuid::random() {
  Uuid u;
  uuid_generate_random(u.bytes_.data());
  return u;
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  // libuuid wants a terminated string; the length check above keeps a NUL inside the
  // text from passing as a shorter one.
  std::string terminated(text);
  Uuid u;
  if (uuid_parse(terminated.c_str(), u.bytes_.data()) != 0) return std::nullopt;
  return u;
}

std::string Uuid::uuidString() const {
  char out[37];
  uuid_unparse_upper(bytes_.data(), out);
  return std::string(out, 36);
}

}  // namespace orlune::platform
