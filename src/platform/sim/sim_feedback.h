/*
 * Test doubles for the beeper and logger interfaces: each call is counted or copied into a public
 * record, then the optional callback, when set, is told at once so a scenario can react.
 */
#pragma once
// Beeps and log lines, recorded so tests and scenarios can see them.

#include <functional>
#include <string>
#include <vector>

#include "platform/feedback.h"

namespace orlune::platform::sim {

class SimBeeper final : public Beeper {
 public:
  void beep() override {
    ++count;
    if (onBeep) onBeep();
  }
  int count = 0;
  std::function<void()> onBeep;
};

struct LogRecord {
  LogLevel level;
  std::string subsystem;
  std::string category;
  std::string message;
};

class SimLogger final : public Logger {
 public:
  void log(LogLevel level, std::string_view subsystem, std::string_view category,
           std::string_view message) override {
    // Copies the views into owned strings so each record outlives the caller's buffers.
    records.push_back({level, std::string(subsystem), std::string(category), std::string(message)});
    if (onLog) onLog(records.back());
  }
  std::vector<LogRecord> records;
  std::function<void(const LogRecord&)> onLog;
};

}  // namespace orlune::platform::sim
