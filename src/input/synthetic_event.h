#pragma once
// The marker on keyboard events the program posts itself, so that its own event taps
// let them through untouched.

#include <cstdint>

#include "platform/events.h"

namespace orlune::input::OrluneSyntheticEvent {

// "orlune" in ASCII with a version byte; ordinary input carries 0 in this field.
inline constexpr std::int64_t marker = 0x6F726C756E6501;

inline void mark(platform::Event* event) {
  if (event) event->setIntegerValueField(platform::EventField::eventSourceUserData, marker);
}

inline bool isMarked(const platform::Event& event) {
  return event.integerValueField(platform::EventField::eventSourceUserData) == marker;
}

}  // namespace orlune::input::OrluneSyntheticEvent
