// A child process with a time limit. It never outlives this object, nor our own process.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "tools/files.hpp"

using Arguments = std::vector<std::string>;

// Whatever goes wrong throws, with the command line and the console in the message.
class Process {
 public:
  Process(Arguments command, const Path& folder);
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();

  void send(std::string_view text);

  // Waits for `text`, and returns all that came since the last call, up to its end.
  std::string expect(std::string_view text);

  // Returns the exit status.
  int wait();

  // Standard output and standard error, as far as they have been read.
  [[nodiscard]] const std::string& console() const { return console_; }
  [[nodiscard]] std::string report() const;
  [[noreturn]] void fail(const std::string& what) const;

 private:
  bool read_more(const std::string& waiting_for);

  Arguments command_;
  std::chrono::steady_clock::time_point deadline_;
  pid_t child_ = 0;
  int socket_ = -1;
  std::string console_;
  std::size_t consumed_ = 0;
};

// Runs a command that has to succeed, and returns what it printed.
std::string run(const Arguments& command, const Path& folder);
