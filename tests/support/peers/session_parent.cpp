// A parent process for the session tests: through the layer it starts one child that works for
// the program itself (from a worker thread that has ended by the time it reports) and one
// session of the user's, writes their pids to the file named by its argument and waits to be
// killed. Both children sleep: only how they end matters.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos_errors.h"
#include "platform/session.h"

namespace {

ULONG Start(bool endsWithProgram) {
  static const std::vector<std::string> arguments = {"600"};
  STARTDATA request;
  request.PgmName = "/bin/sleep";
  request.PgmTitle = endsWithProgram ? "own child" : "user session";
  request.Arguments = &arguments;
  request.Related = endsWithProgram ? SSF_RELATED_CHILD : SSF_RELATED_INDEPENDENT;
  request.PgmControl = SSF_CONTROL_INVISIBLE;
  request.EndsWithProgram = endsWithProgram;
  ULONG session = 0, pid = 0;
  return DosStartSession(&request, &session, &pid) == NO_ERROR ? pid : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  ULONG own = 0;
  std::thread worker([&] { own = Start(true); });
  worker.join();
  const ULONG user = Start(false);
  if (!own || !user) return 1;
  const std::string part = std::string(argv[1]) + ".part";
  std::FILE* f = std::fopen(part.c_str(), "w");
  if (!f) return 1;
  std::fprintf(f, "%lu %lu\n", static_cast<unsigned long>(own), static_cast<unsigned long>(user));
  std::fclose(f);
  std::rename(part.c_str(), argv[1]);
  for (;;) ::pause();
}
