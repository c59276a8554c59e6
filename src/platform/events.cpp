/*
 * Maps each field number to an Event member and fills the fixed four-unit text buffer. The two
 * readers call each other: point deltas are stored as doubles and read as integers by truncation,
 * and every other field is stored as an integer and read as a double by conversion.
 */
#include "platform/events.h"

#include <algorithm>
#include <cmath>

namespace orlune::platform {

std::int64_t Event::integerValueField(EventField field) const {
  switch (field) {
    case EventField::keyboardEventAutorepeat:
      return autorepeat;
    case EventField::keyboardEventKeycode:
      return keyCode;
    case EventField::keyboardEventKeyboardType:
      return keyboardType;
    case EventField::scrollWheelEventDeltaAxis1:
      return lineDeltaAxis1;
    case EventField::scrollWheelEventDeltaAxis2:
      return lineDeltaAxis2;
    case EventField::eventSourceUserData:
      return sourceUserData;
    case EventField::scrollWheelEventIsContinuous:
      return isContinuous;
    case EventField::scrollWheelEventPointDeltaAxis1:
    case EventField::scrollWheelEventPointDeltaAxis2: {
      // Truncates toward zero, so a point delta of -2.7 reads as -2.
      double d = doubleValueField(field);
      // Read as an integer the way the platform does: truncated, never undefined.
      if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return 0;
      return static_cast<std::int64_t>(d);
    }
  }
  // Reached only for a field value outside the enumerators, which reads as 0.
  return 0;
}

double Event::doubleValueField(EventField field) const {
  switch (field) {
    case EventField::scrollWheelEventPointDeltaAxis1:
      return pointDeltaAxis1;
    case EventField::scrollWheelEventPointDeltaAxis2:
      return pointDeltaAxis2;
    default:
      return static_cast<double>(integerValueField(field));
  }
}

void Event::setIntegerValueField(EventField field, std::int64_t value) {
  switch (field) {
    case EventField::keyboardEventAutorepeat:
      autorepeat = value;
      break;
    case EventField::keyboardEventKeycode:
      keyCode = value;
      break;
    case EventField::keyboardEventKeyboardType:
      keyboardType = value;
      break;
    case EventField::scrollWheelEventDeltaAxis1:
      lineDeltaAxis1 = value;
      break;
    case EventField::scrollWheelEventDeltaAxis2:
      lineDeltaAxis2 = value;
      break;
    case EventField::eventSourceUserData:
      sourceUserData = value;
      break;
    case EventField::scrollWheelEventIsContinuous:
      isContinuous = value;
      break;
    case EventField::scrollWheelEventPointDeltaAxis1:
      // Point deltas store the integer as a double, so writing 3 reads back as 3.0 from
      // doubleValueField.
      pointDeltaAxis1 = static_cast<double>(value);
      break;
    case EventField::scrollWheelEventPointDeltaAxis2:
      pointDeltaAxis2 = static_cast<double>(value);
      break;
  }
}

void Event::setUnicodeString(std::u16string_view text) {
  // Text longer than four units keeps only its first four. The zero fill clears units left over
  // from longer earlier text, which the defaulted operator== would otherwise compare.
  unicodeLength = static_cast<std::uint8_t>(std::min(text.size(), unicode.size()));
  unicode.fill(0);
  std::copy_n(text.begin(), unicodeLength, unicode.begin());
}

}  // namespace orlune::platform
