#pragma once
// Undoes a change of the system's fn-key usage that an earlier run recorded as its own.

namespace orlune::app::FnUsageSuppression {

inline constexpr const char* activeKey = "fnUsageSuppressionActive";
inline constexpr const char* hadOriginalKey = "fnUsageSuppressionHadOriginal";
inline constexpr const char* originalValueKey = "fnUsageSuppressionOriginalValue";
inline constexpr const char* preferenceKey = "AppleFnUsageType";
inline constexpr const char* preferenceDomain = "com.apple.HIToolbox";

void repairInterruptedRestoreIfNeeded();
void restoreIfOwned();

}  // namespace orlune::app::FnUsageSuppression
