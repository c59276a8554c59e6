#pragma once
// Undoes a change of the system's fn-key usage that an earlier run recorded as its own.

#include <string_view>

#include "app/defaults.h"

namespace orlune::app::FnUsageSuppression {

inline constexpr std::string_view activeKey = settings::keys::fnUsageSuppressionActive.key;
inline constexpr std::string_view hadOriginalKey =
    settings::keys::fnUsageSuppressionHadOriginal.key;
inline constexpr std::string_view originalValueKey =
    settings::keys::fnUsageSuppressionOriginalValue.key;
inline constexpr const char* preferenceKey = "AppleFnUsageType";
inline constexpr const char* preferenceDomain = "com.apple.HIToolbox";

void repairInterruptedRestoreIfNeeded();
void restoreIfOwned();

}  // namespace orlune::app::FnUsageSuppression
