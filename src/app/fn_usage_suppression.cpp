/*
 * Undoes a recorded suppression of the function-key usage preference, but only while the active
 * flag is set and the system value still reads 0. It then writes back the recorded original, or
 * removes the key if none was recorded, synchronises and applies the value live. The bookkeeping
 * keys are removed whenever the active flag was set, even if nothing was restored.
 */
#include "app/fn_usage_suppression.h"

#include <cstdint>
#include <limits>
#include <optional>

#include "platform/defaults.h"
#include "platform/services.h"
#include "platform/system_preferences.h"

namespace orlune::app::FnUsageSuppression {
namespace {

// If a restore leads to another restoreIfOwned call, that inner call returns at once.
bool isReconciling = false;

void restoreIgnoringReentrancy() {
  auto& defaults = platform::defaults();
  if (!defaults.boolean(activeKey)) return;
  if (auto* prefs = platform::services().systemPreferences) {
    auto value = prefs->copyAppValue(preferenceKey, preferenceDomain);
    bool suppressed = false;
    if (value) {
      // An integer or floating zero counts as suppressed; any other value, or none, leaves the
      // preference as it is.
      if (auto* i = value->get<std::int64_t>()) suppressed = *i == 0;
      if (auto* d = value->get<double>()) suppressed = *d == 0;
    }
    // Only while our suppression is still in force; a value the user chose since stays.
    if (suppressed) {
      // restored stays 0 when no original was recorded; the key is removed, and 0 is applied live.
      std::int64_t restored = 0;
      if (defaults.boolean(hadOriginalKey)) {
        restored = defaults.integer(originalValueKey);
        prefs->setAppValue(preferenceKey, platform::Value(restored), preferenceDomain);
      } else {
        prefs->setAppValue(preferenceKey, std::nullopt, preferenceDomain);
      }
      prefs->appSynchronize(preferenceDomain);
      // A recorded value outside 32 bits is written back but cannot be applied live.
      if (restored >= std::numeric_limits<std::int32_t>::min() &&
          restored <= std::numeric_limits<std::int32_t>::max())
        prefs->updateFnUsageType(static_cast<std::int32_t>(restored));
    }
  }
  // Cleared on every path past the active check, including when the preferences service is absent.
  defaults.remove(activeKey);
  defaults.remove(hadOriginalKey);
  defaults.remove(originalValueKey);
}

}  // namespace

void restoreIfOwned() {
  if (isReconciling) return;
  isReconciling = true;
  restoreIgnoringReentrancy();
  isReconciling = false;
}

void repairInterruptedRestoreIfNeeded() {
  restoreIfOwned();
}

}  // namespace orlune::app::FnUsageSuppression
