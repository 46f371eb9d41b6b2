/*
 * Carries a child's standard input, output and error over up to three pipes from one thread. Open
 * makes the pairs, CloseChildEnds drops the ends the child has inherited, and Run polls what
 * remains until both output pipes report their end. The order matters: while this process still
 * holds a write end of an output pipe, its read end sees no end of file and Run goes on polling. A
 * descriptor of -1 marks a closed end throughout; poll ignores it and CloseOne skips it.
 */
#include "platform/child_pipes.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/dos_errors.h"

namespace platform {

namespace {

void CloseOne(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// SIGPIPE of a write on this thread stays pending while the pump runs and is taken away after,
// so that a test binary, which does not ignore it, lives through a child that ended early.
class PipeSignalBlock {
 public:
  PipeSignalBlock() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &old_);
    sigset_t pending;
    sigpending(&pending);
    // A signal pending before the pump began belongs to other code, so the destructor must leave
    // it there.
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
  }
  ~PipeSignalBlock() {
    sigset_t pending;
    sigpending(&pending);
    if (!wasPending_ && sigismember(&pending, SIGPIPE) == 1) {
      sigset_t pipe;
      sigemptyset(&pipe);
      sigaddset(&pipe, SIGPIPE);
      // A zero timeout takes the pending signal without waiting. This must come before the old
      // mask returns, or the signal would be delivered at that moment.
      const timespec now{0, 0};
      sigtimedwait(&pipe, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }

 private:
  sigset_t old_;
  bool wasPending_ = false;
};

}  // namespace

ChildPipes::~ChildPipes() {
  for (int* pair : {input_, output_, error_}) {
    CloseOne(pair[0]);
    CloseOne(pair[1]);
  }
}

APIRET ChildPipes::Open(bool withInput) {
  // When a later pipe2 fails, the pairs already made stay in their members and the destructor
  // closes them.
  if ((withInput && ::pipe2(input_, O_CLOEXEC) != 0) || ::pipe2(output_, O_CLOEXEC) != 0 ||
      ::pipe2(error_, O_CLOEXEC) != 0)
    return ApiretFromErrno(errno);
  // The program's ends never block the pump.
  for (int fd : {input_[1], output_[0], error_[0]})
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  return NO_ERROR;
}

void ChildPipes::CloseChildEnds() {
  CloseOne(input_[0]);
  CloseOne(output_[1]);
  CloseOne(error_[1]);
}

void ChildPipes::CloseInput() { CloseOne(input_[1]); }

bool ChildPipes::Run(const Pump& pump) {
  PipeSignalBlock block;
  std::string pending;
  bool feeding = input_[1] >= 0 && static_cast<bool>(pump.feed);
  if (!feeding) CloseInput();
  char buffer[16384];
  for (;;) {
    if (pump.stop && pump.stop()) return false;
    if (feeding && pending.empty()) {
      feeding = pump.feed(pending);
      if (pump.stop && pump.stop()) return false;
    }
    // The close waits for pending to drain, because feed may append its last text and answer false
    // in the same call.
    if (input_[1] >= 0 && !feeding && pending.empty()) CloseInput();
    if (output_[0] < 0 && error_[0] < 0) return true;
    pollfd fds[3] = {{output_[0], POLLIN, 0}, {error_[0], POLLIN, 0}, {input_[1], POLLOUT, 0}};
    const int ready = ::poll(fds, 3, 50);
    if (ready < 0 && errno != EINTR) return true;
    if (ready <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (!fds[i].revents) continue;
      int& fd = i == 0 ? output_[0] : error_[0];
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) {
        const auto& sink = i == 0 ? pump.output : pump.error;
        if (sink) sink(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        CloseOne(fd);
      }
    }
    if (fds[2].revents & (POLLERR | POLLHUP)) {
      // The child no longer reads: what it did not take is not given to it.
      pending.clear();
      feeding = false;
      CloseInput();
    } else if (fds[2].revents & POLLOUT) {
      const ssize_t n = ::write(input_[1], pending.data(), pending.size());
      if (n > 0) {
        // A short write keeps the rest: with 10 bytes pending and 4 taken, the last 6 go out in a
        // later round.
        pending.erase(0, static_cast<std::size_t>(n));
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        pending.clear();
        feeding = false;
        CloseInput();
      }
    }
  }
}

}  // namespace platform
