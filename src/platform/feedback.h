#pragma once
// The system beep and the unified log.

#include <string>
#include <string_view>

namespace orlune::platform {

class Beeper {
 public:
  virtual ~Beeper() = default;
  virtual void beep() = 0;
};

// notice: news the person should hear that is no failure (said on standard error too).
enum class LogLevel { debug, info, notice, error };

class Logger {
 public:
  virtual ~Logger() = default;
  virtual void log(LogLevel level, std::string_view subsystem, std::string_view category,
                   std::string_view message) = 0;
};

}  // namespace orlune::platform
