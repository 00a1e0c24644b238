/*
 * Starts a command with its input and output on one socket, and talks to it like a terminal. All
 * reading goes through read_more, which appends to the console text and enforces a single deadline
 * set at construction. expect searches that text and remembers how far it has been consumed, while
 * wait reads to the end before it collects the exit status. Failures throw with the report
 * attached.
 */
#include "tools/emulator/process.hpp"

#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace {

// Generous: it is there to end a hang, also on a slow and busy machine.
constexpr std::chrono::seconds time_limit{180};

[[noreturn]] void become(Arguments& command, const Path& folder, int console) {
  // Has the kernel kill the child if our process dies without running the destructor. The setting
  // survives the exec.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(console, stream);

  std::vector<char*> argv;
  for (auto& argument : command) argv.push_back(argument.data());
  argv.push_back(nullptr);
  if (chdir(folder.c_str()) == 0) execvp(argv[0], argv.data());
  // Standard error is the socket by now, so the reason ends up in the parent's console text.
  std::perror(argv[0]);
  // Not exit(), which would flush the parent's copied stream buffers and run its exit handlers a
  // second time.
  _exit(127);
}

}  // namespace

Process::Process(Arguments command, const Path& folder)
    : command_{std::move(command)}, deadline_{std::chrono::steady_clock::now() + time_limit} {
  std::array<int, 2> ends{};
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0) fail("no socket");
  child_ = fork();
  if (child_ < 0) fail("cannot fork");
  if (child_ == 0) become(command_, folder, ends[1]);
  // While we held the child's end open, reading would never report the end of the output.
  close(ends[1]);
  socket_ = ends[0];
}

Process::~Process() {
  // wait() sets `child_` to 0, so a process that has been collected is not signalled again; its
  // number may belong to another by then.
  if (child_ > 0) {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  close(socket_);
}

void Process::send(std::string_view text) {
  // Without MSG_NOSIGNAL, typing to a process that has ended would kill us with SIGPIPE.
  if (::send(socket_, text.data(), text.size(), MSG_NOSIGNAL) != std::ssize(text)) {
    // Collects the last output first, so that the report shows why it ended.
    wait();
    fail("ended while we were typing");
  }
}

bool Process::read_more(const std::string& waiting_for) {
  const auto left =
      duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
  pollfd input{.fd = socket_, .events = POLLIN};
  // A negative timeout would make poll wait for ever, so a deadline that has passed is caught
  // before the call.
  if (left.count() <= 0 || poll(&input, 1, static_cast<int>(left.count())) <= 0) {
    fail("time ran out waiting for " + waiting_for);
  }

  std::array<char, 4096> piece{};
  const ssize_t size = read(socket_, piece.data(), piece.size());
  if (size > 0) console_.append(piece.data(), static_cast<std::size_t>(size));
  return size > 0;
}

std::string Process::expect(std::string_view text) {
  const std::string quoted = "'" + std::string{text} + "'";
  std::size_t found = 0;
  // Searches again from `consumed_`, not from the new piece, as `text` may be split between two
  // reads. If "abc=> def" has arrived, expecting "=> " returns "abc=> " and leaves "def" for the
  // next call.
  while ((found = console_.find(text, consumed_)) == std::string::npos) {
    if (!read_more(quoted)) fail("ended without printing " + quoted);
  }
  const std::size_t start = std::exchange(consumed_, found + text.size());
  return console_.substr(start, consumed_ - start);
}

int Process::wait() {
  // Draining comes first: a child blocked on a full socket would never exit, and waitpid has no
  // time limit.
  while (read_more("the end")) {
  }
  int status = 0;
  waitpid(std::exchange(child_, 0), &status, 0);
  // A child ended by a signal has no exit status and counts as -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Process::report() const {
  std::string text = "Command:";
  for (const auto& argument : command_) text += " " + argument;
  text += "\nConsole:\n";
  // Firmware clears the screen, which would wipe out the report itself.
  for (const char character : console_) text += character == '\033' ? '~' : character;
  return text;
}

void Process::fail(const std::string& what) const {
  throw std::runtime_error{command_.front() + ": " + what + "\n" + report()};
}

std::string run(const Arguments& command, const Path& folder) {
  Process process{command, folder};
  if (const int status = process.wait(); status != 0) {
    process.fail("exit status " + std::to_string(status));
  }
  return process.console();
}
