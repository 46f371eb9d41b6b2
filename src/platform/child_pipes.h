#pragma once
// Pipes of a child's own for its standard handles. The child's ends go into the start request
// (STARTDATA StdIn, StdOut, StdErr); the program's ends are pumped on the calling thread, input
// and both outputs at once, so that a child filling one pipe never waits on the other.
#include <functional>
#include <string>

#include "platform/os2types.h"

namespace platform {

class ChildPipes {
 public:
  ChildPipes() = default;
  ~ChildPipes();
  ChildPipes(const ChildPipes&) = delete;
  ChildPipes& operator=(const ChildPipes&) = delete;

  // Creates the pipes, the input pipe only when the child is to read one. 0 or an error code.
  APIRET Open(bool withInput);
  // The child's ends (-1 when there is none) and, once the child runs, their close here.
  int ChildInput() const { return input_[0]; }
  int ChildOutput() const { return output_[1]; }
  int ChildError() const { return error_[1]; }
  void CloseChildEnds();

  struct Pump {
    // Called while the child can take more input: appends to `more`, answers false once the
    // input is complete (the pipe is then closed). None: the input is closed at once.
    std::function<bool(std::string& more)> feed;
    std::function<void(const char* data, std::size_t size)> output;
    std::function<void(const char* data, std::size_t size)> error;
    // Asked between reads (at least every 50 ms): true ends the pump at once.
    std::function<bool()> stop;
  };
  // Moves data until the child has closed both outputs (true) or stop answered true (false).
  // A child that stops reading its input early ends the feed; it never raises SIGPIPE.
  bool Run(const Pump& pump);
  void CloseInput();

 private:
  int input_[2] = {-1, -1};
  int output_[2] = {-1, -1};
  int error_[2] = {-1, -1};
};

}  // namespace platform
