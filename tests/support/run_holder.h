#pragma once
// Another run of the program as a real process (tests/support/peers/run_holder.cpp, built beside
// the test binaries): started with its words, it prints what it made and holds it until its input
// is closed (it lets go as a shut-down does) or it is killed (its locks die with it).
#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace testing_support {

class RunHolder {
 public:
  explicit RunHolder(const std::vector<std::string>& words) {
    const std::string program = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "run_holder").string();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = fdopen(out[0], "r");
    char line[4096];
    if (pid_ > 0 && output_ && std::fgets(line, sizeof line, output_)) {
      made_ = line;
      if (!made_.empty() && made_.back() == '\n') made_.pop_back();
    }
  }
  ~RunHolder() { Finish(); }
  RunHolder(const RunHolder&) = delete;
  RunHolder& operator=(const RunHolder&) = delete;

  // What it made (its first line); empty when it failed.
  const std::string& Made() const { return made_; }
  // Ends its input and waits for it: it lets go of what it holds.
  int Finish() { return End(0); }
  // Kills it (SIGKILL) and waits: what it made stays, held by no one.
  void Kill() { End(SIGKILL); }

 private:
  int End(int signal) {
    if (input_ >= 0) {
      if (signal && pid_ > 0) kill(pid_, signal);
      close(input_);
      input_ = -1;
    }
    if (output_) {
      std::fclose(output_);
      output_ = nullptr;
    }
    int status = -1;
    if (pid_ > 0) waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }
  pid_t pid_ = -1;
  int input_ = -1;
  FILE* output_ = nullptr;
  std::string made_;
};

}  // namespace testing_support
