// Runs a program inside a terminal for a session of the file manager: it waits for the program,
// writes how it ended where the file manager reads it (the terminal's own exit status says
// nothing about the program), and with --hold keeps the terminal open until Enter.
// session-run [--status FILE] [--hold] -- PROGRAM [ARGUMENT...]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

extern char** environ;

int main(int argc, char** argv) {
  std::string statusFile;
  bool hold = false;
  int i = 1;
  for (; i < argc; ++i) {
    if (std::strcmp(argv[i], "--status") == 0 && i + 1 < argc) statusFile = argv[++i];
    else if (std::strcmp(argv[i], "--hold") == 0) hold = true;
    else if (std::strcmp(argv[i], "--") == 0) { ++i; break; }
    else break;
  }
  if (i >= argc) {
    std::fprintf(stderr, "session-run: no program\n");
    return 2;
  }
  pid_t pid = 0;
  int status = 0;
  const int rc = posix_spawn(&pid, argv[i], nullptr, nullptr, argv + i, environ);
  if (rc != 0) {
    std::fprintf(stderr, "%s: %s\n", argv[i], std::strerror(rc));
    status = 127 << 8;
  } else {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  const bool exited = WIFEXITED(status);
  const int code = exited ? WEXITSTATUS(status) : WTERMSIG(status);
  if (!statusFile.empty()) {
    // Written whole under a temporary name, so the reader never sees half of it; a file of that
    // name already there (or a link) is never written through.
    const std::string temporary = statusFile + ".part";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (std::FILE* f = fd >= 0 ? fdopen(fd, "w") : nullptr) {
      std::fprintf(f, "%s %d\n", exited ? "exit" : "signal", code);
      if (std::fclose(f) == 0) std::rename(temporary.c_str(), statusFile.c_str());
    } else if (fd >= 0) {
      close(fd);
    }
  }
  if (hold) {
    if (exited) std::printf("\n[%s ended with exit code %d. Press Enter to close.]", argv[i], code);
    else std::printf("\n[%s ended by signal %d. Press Enter to close.]", argv[i], code);
    std::fflush(stdout);
    int c;
    while ((c = std::getchar()) != EOF && c != '\n') {
    }
  }
  return exited ? code : 128 + code;
}
