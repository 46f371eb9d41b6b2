#include "platform/session.h"

#include <elf.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/dos_errors.h"
#include "platform/drive_map.h"
#include "platform/environment.h"
#include "platform/fixed_text.h"
#include "platform/window_list.h"

extern char** environ;

namespace {

// One started program, kept until DosWaitSession takes it or Finish drops it as old. end is filled
// in two steps, the names at the start and the outcome in Finish, so its outcome counts only once
// ended is true.
struct Session {
  // Also the number of the child's process group, since it starts with POSIX_SPAWN_SETSID;
  // DosStopSession signals the group by it.
  pid_t pid = 0;
  HSWITCH entry = 0;
  std::string statusFile;  // a terminal's child writes its exit status here
  bool ended = false;
  SessionEnd end;
};

// Never destroyed: a session's watcher thread may still finish it while the process exits.
std::mutex& g_mutex = *new std::mutex;
std::condition_variable& g_ended = *new std::condition_variable;
std::map<ULONG, Session>& g_sessions = *new std::map<ULONG, Session>;
// Counts from 1, because DosStartSession answers 0 when nothing was started.
ULONG g_nextSession = 1;
std::function<void(const SessionEnd&)>& g_observer = *new std::function<void(const SessionEnd&)>;
// Held while the observer runs, so an observer must not call SetSessionEndObserver: it would wait
// for itself.
std::mutex& g_observerMutex = *new std::mutex;
std::string g_programsDirectory;

std::string Lower(std::string text) {
  // tolower is defined for unsigned char values only, and a plain char may be negative.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool EndsWithNoCase(const std::string& text, const char* suffix) {
  const std::size_t n = std::strlen(suffix);
  return text.size() >= n && Lower(text.substr(text.size() - n)) == Lower(suffix);
}

bool IsRunnable(const std::string& native) {
  struct stat st{};
  // A directory can carry execute permission too, hence the test for a regular file.
  return !native.empty() && ::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(native.c_str(), X_OK) == 0;
}

// A drive-form or native path to a native one; "" when it cannot be made.
std::string NativeOf(const std::string& path) {
  if (platform::IsNativeAbsolute(path)) return path;
  std::string full, native;
  if (platform::ExpandDrivePath(path, full) != NO_ERROR) return "";
  if (platform::ToNativePath(full, native) != NO_ERROR) return "";
  return native;
}

void Explain(const STARTDATA* request, const std::string& text) {
  if (!request->ObjectBuffer || request->ObjectBuffLen == 0) return;
  // One byte stays free for the NUL; the test above rules out a length of 0.
  const std::string_view kept = CutOnCharacter(text, request->ObjectBuffLen - 1);
  std::memcpy(request->ObjectBuffer, kept.data(), kept.size());
  request->ObjectBuffer[kept.size()] = '\0';
}

std::string BaseName(const std::string& path) {
  // Splits at either slash, so both drive-form and native names work: C:\TOOLS\edit.exe gives
  // edit.exe.
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// --- headers ---

bool ReadAt(int fd, off_t offset, void* buffer, std::size_t size) {
  // A short read counts as failure, so no caller looks at a structure that was read only in part.
  return ::pread(fd, buffer, size, offset) == static_cast<ssize_t>(size);
}

// The libraries an ELF file names (DT_NEEDED), read from its dynamic section.
template <typename Ehdr, typename Phdr, typename Dyn>
std::vector<std::string> NeededLibraries(int fd) {
  std::vector<std::string> needed;
  Ehdr header{};
  if (!ReadAt(fd, 0, &header, sizeof header) || header.e_phentsize != sizeof(Phdr) || header.e_phnum > 512)
    return needed;
  std::vector<Phdr> segments(header.e_phnum);
  if (!ReadAt(fd, header.e_phoff, segments.data(), segments.size() * sizeof(Phdr))) return needed;
  auto fileOffset = [&](std::uint64_t address) -> std::int64_t {
    for (const Phdr& s : segments)
      if (s.p_type == PT_LOAD && address >= s.p_vaddr && address < s.p_vaddr + s.p_filesz)
        return static_cast<std::int64_t>(address - s.p_vaddr + s.p_offset);
    return -1;
  };
  for (const Phdr& s : segments) {
    if (s.p_type != PT_DYNAMIC || s.p_filesz > (1u << 20)) continue;
    std::vector<Dyn> entries(s.p_filesz / sizeof(Dyn));
    if (!ReadAt(fd, s.p_offset, entries.data(), entries.size() * sizeof(Dyn))) return needed;
    std::int64_t strtab = -1;
    for (const Dyn& d : entries)
      if (d.d_tag == DT_STRTAB) strtab = fileOffset(d.d_un.d_ptr);
    if (strtab < 0) return needed;
    for (const Dyn& d : entries) {
      if (d.d_tag != DT_NEEDED) continue;
      // The offset is the file's to choose: one past any file is no name.
      if (d.d_un.d_val > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() - strtab)) continue;
      char name[128] = {};
      if (::pread(fd, name, sizeof name - 1, strtab + static_cast<std::int64_t>(d.d_un.d_val)) <= 0) continue;
      needed.emplace_back(name);
    }
  }
  return needed;
}

bool LinksGuiToolkit(int fd, unsigned char elfClass) {
  const std::vector<std::string> needed = elfClass == ELFCLASS64 ? NeededLibraries<Elf64_Ehdr, Elf64_Phdr, Elf64_Dyn>(fd)
                                                                 : NeededLibraries<Elf32_Ehdr, Elf32_Phdr, Elf32_Dyn>(fd);
  // Compared as prefixes, so that version numbers do not matter: libX11.so also matches
  // libX11.so.6.
  static const char* const kToolkits[] = {"libX11.so", "libxcb.so", "libwayland-client.so", "libQt5Gui.so",
                                          "libQt6Gui.so", "libgtk-", "libgdk-", "libSDL", "libglfw"};
  for (const std::string& library : needed)
    for (const char* toolkit : kToolkits)
      if (library.rfind(toolkit, 0) == 0) return true;
  return false;
}

// The type word of a DOS-family header (MZ, maybe with a new header behind it).
ULONG ExecutableType(int fd, const unsigned char* head, std::size_t got) {
  // The offset of a newer header fills the bytes 0x3C to 0x3F, so a shorter file has none and can
  // only be plain DOS.
  if (got < 0x40) return FAPPTYP_DOS;
  std::uint32_t newHeader = 0;
  std::memcpy(&newHeader, head + 0x3C, 4);
  unsigned char sig[0x40] = {};
  // No newer header, or one that cannot be read in full, leaves the DOS program in front.
  if (newHeader == 0 || !ReadAt(fd, newHeader, sig, sizeof sig)) return FAPPTYP_DOS;
  if (sig[0] == 'P' && sig[1] == 'E' && sig[2] == 0 && sig[3] == 0) return FAPPTYP_WINDOWSPROT31;
  if (sig[0] == 'N' && sig[1] == 'E') {
    if (sig[0x36] == 2) return FAPPTYP_WINDOWSPROT;  // a 16-bit Windows program
    return sig[0x0D] & 0x03 ? static_cast<ULONG>(sig[0x0D] & 0x03) : FAPPTYP_WINDOWCOMPAT;
  }
  if ((sig[0] == 'L' && (sig[1] == 'X' || sig[1] == 'E'))) {
    std::uint32_t flags = 0;
    std::memcpy(&flags, sig + 0x10, 4);
    // Bits 8 and 9 hold the kind, so flags of 0x0300 give 3. A kind of 0 is answered as
    // FAPPTYP_WINDOWCOMPAT, as in the NE case.
    const ULONG kind = (flags >> 8) & 0x03;
    return FAPPTYP_32BIT | (kind ? kind : FAPPTYP_WINDOWCOMPAT);
  }
  return FAPPTYP_DOS;
}

// The header of the program decides which runner it needs. 0 when it runs as it is.
enum class Runner { Direct, Dos, Windows, Os2 };

// Goes by the contents first. Among MZ files whatever is neither DOS nor Windows counts as OS/2. A
// file that cannot be opened is Direct, so that the spawn is tried.
Runner RunnerFor(const std::string& native) {
  int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Runner::Direct;
  unsigned char head[0x40] = {};
  const ssize_t got = ::read(fd, head, sizeof head);
  Runner runner = Runner::Direct;
  if (got >= 2 && head[0] == 'M' && head[1] == 'Z') {
    const ULONG type = ExecutableType(fd, head, static_cast<std::size_t>(got));
    runner = type == FAPPTYP_DOS                                                 ? Runner::Dos
             : (type == FAPPTYP_WINDOWSPROT31 || type == FAPPTYP_WINDOWSPROT) ? Runner::Windows
                                                                              : Runner::Os2;
  } else if (EndsWithNoCase(native, ".com") && !(got >= 4 && std::memcmp(head, "\x7f" "ELF", 4) == 0) &&
             !(got >= 2 && head[0] == '#' && head[1] == '!')) {
    // A .com program has no header to go by, so its name decides, unless the file begins like an
    // ELF program or a script.
    runner = Runner::Dos;
  }
  ::close(fd);
  return runner;
}

// --- the end of a session ---

// The runner's "exit N" or "signal N" and a line break. Anything else (a code out of range too)
// is not the runner's and says nothing about the program.
bool ReadRunnerStatus(const std::string& path, bool& exited, int& code) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  std::FILE* f = fd >= 0 ? ::fdopen(fd, "r") : nullptr;
  if (!f) {
    if (fd >= 0) ::close(fd);
    return false;
  }
  char buffer[32];
  const std::size_t got = std::fread(buffer, 1, sizeof buffer, f);
  std::fclose(f);
  std::string_view text(buffer, got);
  if (text.ends_with('\n')) text.remove_suffix(1);
  const bool byExit = text.starts_with("exit ");
  if (!byExit && !text.starts_with("signal ")) return false;
  text.remove_prefix(byExit ? 5 : 7);
  if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
  int value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  if (byExit ? value > 255 : value < 1 || value > 64) return false;
  exited = byExit;
  code = value;
  return true;
}

void Finish(ULONG id, int status, std::string lastLine) {
  SessionEnd end;
  std::function<void(const SessionEnd&)> observer;
  HSWITCH entry = 0;
  std::string statusFile;
  {
    std::lock_guard lock(g_mutex);
    auto it = g_sessions.find(id);
    if (it == g_sessions.end()) return;
    entry = it->second.entry;
    statusFile = it->second.statusFile;
    end = it->second.end;
  }
  end.exited = WIFEXITED(status);
  end.code = WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status);
  // Through a terminal: the program's own status, which the runner left behind.
  if (!statusFile.empty()) {
    if (ReadRunnerStatus(statusFile, end.exited, end.code))
      lastLine.clear();  // the program wrote into the terminal; what is left is the terminal's own noise
    ::unlink(statusFile.c_str());
    ::unlink((statusFile + ".part").c_str());
    ::rmdir(statusFile.substr(0, statusFile.rfind('/')).c_str());
  }
  end.lastErrorLine = std::move(lastLine);
  if (entry) WinRemoveSwitchEntry(entry);
  {
    // Held through the call: whoever removes the observer waits until it has returned.
    std::lock_guard calling(g_observerMutex);
    {
      std::lock_guard lock(g_mutex);
      observer = g_observer;
    }
    if (observer) observer(end);
  }
  {
    std::lock_guard lock(g_mutex);
    auto it = g_sessions.find(id);
    if (it != g_sessions.end()) {
      it->second.ended = true;
      it->second.end = end;
    }
    // Ended sessions nobody waits for: keep the newest few.
    std::size_t ended = 0;
    for (auto i = g_sessions.rbegin(); i != g_sessions.rend(); ++i) ended += i->second.ended;
    for (auto i = g_sessions.begin(); ended > 64 && i != g_sessions.end();) {
      if (i->second.ended && i->first != id) {
        i = g_sessions.erase(i);
        --ended;
      } else {
        ++i;
      }
    }
  }
  g_ended.notify_all();
}

// Keeps the last line the child wrote to the pipe.
void TakeOutput(std::string& tail, const char* data, std::size_t n) {
  // Only the last 4096 bytes stay, so a program that writes without end does not fill the memory;
  // a longer last line loses its start.
  tail.append(data, n);
  if (tail.size() > 4096) tail.erase(0, tail.size() - 4096);
}

// Line ends and spaces at the end go first, or the final line feed would leave an empty last line:
// "a\nerror 5\n" gives "error 5".
std::string LastLine(std::string tail) {
  while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r' || tail.back() == ' ')) tail.pop_back();
  const std::size_t newline = tail.find_last_of('\n');
  return newline == std::string::npos ? tail : tail.substr(newline + 1);
}

// One thread per session: it reads the child's standard error (when the layer holds it) and
// waits for the child's end through its pidfd, so neither waits on the other.
void Watch(ULONG id, pid_t pid, int errorPipe) {
  std::string tail;
  char buffer[1024];
  // Without a pidfd, as on a kernel that does not have the call, the branch further down reads the
  // pipe to its end and waits for the child afterwards.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    bool open = errorPipe >= 0;
    for (;;) {
      // poll passes over a negative descriptor, so a pipe that has ended or was never there stays
      // out of the wait.
      pollfd fds[2] = {{pidfd, POLLIN, 0}, {open ? errorPipe : -1, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 && errno == EINTR) continue;
      if (fds[1].revents) {
        const ssize_t n = ::read(errorPipe, buffer, sizeof buffer);
        if (n > 0) TakeOutput(tail, buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EAGAIN) open = false;
      }
      if (fds[0].revents) break;
    }
    ::close(pidfd);
    if (open) {  // what is left in the pipe; a grandchild may hold it open, so never wait for EOF
      ssize_t n;
      while ((n = ::read(errorPipe, buffer, sizeof buffer)) > 0) TakeOutput(tail, buffer, static_cast<std::size_t>(n));
    }
  } else if (errorPipe >= 0) {
    ssize_t n;
    while ((n = ::read(errorPipe, buffer, sizeof buffer)) > 0) TakeOutput(tail, buffer, static_cast<std::size_t>(n));
  }
  int status = 0;
  // poll only reported the end; this collects the status and frees the pid.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (errorPipe >= 0) ::close(errorPipe);
  Finish(id, status, LastLine(tail));
}

// Takes g_mutex through ProgramsDirectory, so it must not be called with that lock held.
std::string RunnerPath() { return platform::ProgramsDirectory() + "/session-run"; }

// --- children that work for the program itself ---

// Such a child gets SIGKILL from the kernel when the thread that forked it ends, so that it ends
// with the program however the program ends (SIGKILL included). Not SIGTERM: an archiver held
// by Pause would keep it pending, stopped for good. What a killed zip leaves lies in its held
// directory, which the next archive action there removes. Since the signal follows the forking
// thread, not the process, they are all forked by one thread of the layer that lives as long
// as the process: a worker that started an archiver may end before it.
class Spawner {
 public:
  // Runs the call on the spawner thread and waits for it; false when that thread cannot start.
  bool Run(const std::function<void()>& call) {
    try {
      std::call_once(started_, [this] { std::thread([this] { Loop(); }).detach(); });
    } catch (const std::system_error&) {
      return false;
    }
    bool done = false;
    std::unique_lock lock(mutex_);
    calls_.push_back([&] {
      call();
      std::lock_guard doneLock(mutex_);
      done = true;
      finished_.notify_all();
    });
    wake_.notify_one();
    finished_.wait(lock, [&] { return done; });
    return true;
  }

 private:
  [[noreturn]] void Loop() {
    for (;;) {
      std::function<void()> call;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return !calls_.empty(); });
        call = std::move(calls_.front());
        calls_.pop_front();
      }
      call();
    }
  }

  std::once_flag started_;
  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  std::deque<std::function<void()>> calls_;
};

// Never destroyed: its thread runs until the process ends.
Spawner& g_spawner = *new Spawner;

// What the forked child does before it becomes the program; it calls only what is safe between
// fork and exec. -1 handles: input and output from /dev/null, standard error inherited.
struct ForkPlan {
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  const char* directory = nullptr;
  int handles[3] = {-1, -1, -1};
  int report = -1;  // the child writes its errno here when it cannot become the program
  pid_t parent = 0;
};

[[noreturn]] void ChildFail(int report) {
  const int error = errno;
  (void)!::write(report, &error, sizeof error);
  ::_exit(127);
}

[[noreturn]] void BecomeChild(const ForkPlan& plan) {
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction defaults{};
  defaults.sa_handler = SIG_DFL;
  ::sigaction(SIGPIPE, &defaults, nullptr);
  if (::setsid() < 0) ChildFail(plan.report);
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) ChildFail(plan.report);
  if (::getppid() != plan.parent) ::_exit(127);  // the program ended before the signal was armed
  int handles[3] = {plan.handles[0], plan.handles[1], plan.handles[2]};
  for (int& fd : handles)  // above 2 first, so that placing one never overwrites another
    if (fd >= 0 && fd < 3 && (fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 3)) < 0) ChildFail(plan.report);
  for (int target = 0; target < 3; ++target) {
    int fd = handles[target];
    if (fd < 0 && target < 2) {
      fd = ::open("/dev/null", (target == 0 ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
      if (fd < 0) ChildFail(plan.report);
      if (fd == target) {
        if (::fcntl(fd, F_SETFD, 0) != 0) ChildFail(plan.report);
        continue;
      }
    }
    if (fd >= 0 && ::dup2(fd, target) < 0) ChildFail(plan.report);
  }
  if (plan.directory && ::chdir(plan.directory) != 0) ChildFail(plan.report);
  ::execve(plan.argv[0], plan.argv, plan.envp);
  ChildFail(plan.report);
}

// Forks the child on the spawner thread: 0 with its pid, else the error number.
int SpawnEndingWithProgram(ForkPlan plan, pid_t* pid) {
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return errno;
  plan.report = report[1];
  plan.parent = ::getpid();
  int rc = 0;
  const bool ran = g_spawner.Run([&] {
    const pid_t child = ::fork();
    if (child == 0) BecomeChild(plan);
    if (child < 0) rc = errno;
    else *pid = child;
  });
  if (!ran) rc = EAGAIN;
  ::close(report[1]);
  int error = 0;
  ssize_t got;
  while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (rc == 0 && got == static_cast<ssize_t>(sizeof error)) {
    int status = 0;
    while (::waitpid(*pid, &status, 0) < 0 && errno == EINTR) {
    }
    rc = error ? error : ENOEXEC;
  }
  return rc;
}

}  // namespace

namespace platform {

// Makes a path fit for a native program's command line. What has no native form just gets its
// backslashes turned.
std::string PathArgument(const std::string& path) {
  if (path.empty()) return path;
  if (IsNativeAbsolute(path)) return path;
  std::string native = NativeOf(path);
  if (!native.empty()) return native;
  std::string relative = path;
  std::replace(relative.begin(), relative.end(), '\\', '/');
  // A leading - or + could be taken for an option: -x.txt becomes ./-x.txt.
  return relative[0] == '-' || relative[0] == '+' ? "./" + relative : relative;
}

std::vector<std::string> SplitArguments(const std::string& inputs) {
  std::vector<std::string> words;
  std::string word;
  // inWord is kept apart from word, because "" is an argument although it is empty. The input a "b
  // c"d "" gives a, then b cd, then an empty word. A quote left open runs to the end.
  bool quoted = false, inWord = false;
  for (char c : inputs) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

std::string ProgramsDirectory() {
  {
    std::lock_guard lock(g_mutex);
    if (!g_programsDirectory.empty()) return g_programsDirectory;
  }
  return ExecutableDirectory() + "/programs";
}

void SetProgramsDirectory(std::string directory) {
  std::lock_guard lock(g_mutex);
  g_programsDirectory = std::move(directory);
}

// A name with a slash, a backslash or a colon is a path and is not searched for. Any other is
// looked for in the programs directory and then along PATH. The answer is empty when nothing
// runnable is found.
std::string ResolveProgram(const std::string& name) {
  if (name.empty()) return "";
  const bool hasPath = name.find_first_of("/\\:") != std::string::npos;
  if (hasPath) {
    const std::string native = NativeOf(name);
    return IsRunnable(native) ? native : "";
  }
  if (const std::string own = ProgramsDirectory() + "/" + name; IsRunnable(own)) return own;
  std::string bare = name;
  if (!IsRunnable(bare)) {
    // Lets a name in the other system's style find a native program: EDIT.EXE is also looked for
    // as edit.
    bare = Lower(name);
    if (EndsWithNoCase(bare, ".exe") || EndsWithNoCase(bare, ".com")) bare.resize(bare.size() - 4);
  }
  const std::string path = EnvironmentValue("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    const std::string dir = path.substr(start, end - start);
    start = end + 1;
    // Empty and relative entries depend on the current directory and are passed over.
    if (dir.empty() || dir[0] != '/') continue;
    // Within a directory the name as given comes first, but an earlier directory wins over both
    // forms.
    for (const std::string& candidate : {dir + "/" + name, dir + "/" + bare})
      if (IsRunnable(candidate)) return candidate;
  }
  return "";
}

std::string TerminalEmulator() {
  // A terminal chosen this way is final: if it is not found the answer is empty, and the names
  // below are not tried.
  if (auto chosen = EnvironmentValue("CORVALIN_TERMINAL"); chosen && !chosen->empty()) return ResolveProgram(*chosen);
  for (const char* name : {"x-terminal-emulator", "xterm"})
    if (std::string found = ResolveProgram(name); !found.empty()) return found;
  return "";
}

}  // namespace platform

namespace {

// Opens the file for reading its head. O_NONBLOCK: opening a FIFO must not wait for a writer;
// anything but a regular file is closed unread (*fd -1) and the native path kept for the caller.
APIRET OpenRegular(const char* path, int* fd, std::string* nativePath = nullptr) {
  *fd = -1;
  const std::string native = NativeOf(path ? path : "");
  if (native.empty()) return ERROR_PATH_NOT_FOUND;
  const int opened = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (opened < 0) return ApiretFromErrno(errno);
  struct stat st{};
  if (::fstat(opened, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(opened);
    // Success with *fd at -1 means that the path exists but is no regular file, so callers have to
    // test both.
    return NO_ERROR;
  }
  *fd = opened;
  if (nativePath) *nativePath = native;
  return NO_ERROR;
}

}  // namespace

APIRET ReadFileHead(const char* path, void* buffer, ULONG size, ULONG* read, bool* regular) {
  if (read) *read = 0;
  if (regular) *regular = false;
  int fd = -1;
  // A directory or a device ends here with success and regular false, which tells it from an empty
  // file.
  if (const APIRET rc = OpenRegular(path, &fd); rc != NO_ERROR || fd < 0) return rc;
  if (regular) *regular = true;
  ssize_t got = 0;
  while ((got = ::read(fd, buffer, size)) < 0 && errno == EINTR) {
  }
  // Kept before close, which may change errno.
  const int readError = got < 0 ? errno : 0;
  ::close(fd);
  if (readError) return ApiretFromErrno(readError);
  if (read) *read = static_cast<ULONG>(got);
  return NO_ERROR;
}

APIRET DosQueryAppType(const char* path, ULONG* type) {
  if (type) *type = 0;
  int fd = -1;
  std::string native;
  if (const APIRET rc = OpenRegular(path, &fd, &native); rc != NO_ERROR) return rc;
  // Unlike in ReadFileHead, something that is not a regular file is an error here.
  if (fd < 0) return ERROR_BAD_EXE_FORMAT;
  unsigned char head[0x40] = {};
  const ssize_t got = ::pread(fd, head, sizeof head, 0);
  APIRET rc = NO_ERROR;
  ULONG result = 0;
  if (got >= 4 && std::memcmp(head, "\x7f" "ELF", 4) == 0) {
    result = LinksGuiToolkit(fd, head[EI_CLASS]) ? APPTYPE_ELF_GUI : APPTYPE_ELF_TEXT;
  } else if (got >= 2 && head[0] == '#' && head[1] == '!') {
    result = APPTYPE_SCRIPT;
  } else if (got >= 2 && head[0] == 'M' && head[1] == 'Z') {
    result = ExecutableType(fd, head, static_cast<std::size_t>(got));
  } else if (EndsWithNoCase(native, ".com") && got > 0) {
    // Reached only when the first bytes show none of the known headers, so the name decides; an
    // empty file is not accepted.
    result = FAPPTYP_DOS;
  } else {
    rc = ERROR_BAD_EXE_FORMAT;
  }
  ::close(fd);
  if (type) *type = result;
  return rc;
}

bool IsSystemProgram(const char* path) {
  const std::string native = NativeOf(path ? path : "");
  // Two conditions: this user may execute the file, and its type is ELF or script.
  if (!IsRunnable(native)) return false;
  ULONG type = 0;
  return DosQueryAppType(path, &type) == NO_ERROR && (type & (FAPPTYP_ELF | FAPPTYP_SCRIPT));
}

APIRET DosStartSession(const STARTDATA* request, ULONG* sessionId, ULONG* processId) {
  if (sessionId) *sessionId = 0;
  if (processId) *processId = 0;
  if (!request) return ERROR_INVALID_PARAMETER;
  const std::string name = request->PgmName ? request->PgmName : "";
  const std::string title = request->PgmTitle ? request->PgmTitle : "";
  std::string program = platform::ResolveProgram(name);
  if (program.empty()) {
    Explain(request, name.empty() ? "no program is named" : "the program was not found");
    return ERROR_FILE_NOT_FOUND;
  }

  std::vector<std::string> argv{program};
  if (request->Arguments)
    argv.insert(argv.end(), request->Arguments->begin(), request->Arguments->end());
  else if (request->PgmInputs) {
    std::vector<std::string> words = platform::SplitArguments(request->PgmInputs);
    argv.insert(argv.end(), words.begin(), words.end());
  }

  // Programs of other systems need their runner.
  const Runner runner = RunnerFor(program);
  switch (runner) {
    case Runner::Direct: break;
    case Runner::Os2:
      Explain(request, "an OS/2 program cannot run here");
      return ERROR_BAD_EXE_FORMAT;
    case Runner::Dos:
    case Runner::Windows: {
      const bool dos = runner == Runner::Dos;
      const std::string found = platform::ResolveProgram(dos ? "dosbox" : "wine");
      if (found.empty()) {
        Explain(request, dos ? "DOS programs need dosbox, which is not installed"
                             : "Windows programs need wine, which is not installed");
        return ERROR_SMG_INVALID_PROGRAM_TYPE;
      }
      argv.insert(argv.begin(), found);
      break;
    }
  }

  // A text-screen session runs inside a terminal; an invisible one gets none.
  const bool invisible = request->PgmControl & SSF_CONTROL_INVISIBLE;
  ULONG type = 0;
  const bool textScreen =
      request->SessionType == SSF_TYPE_FULLSCREEN || request->SessionType == SSF_TYPE_WINDOWABLEVIO ||
      ((request->SessionType == SSF_TYPE_VDM || request->SessionType == SSF_TYPE_WINDOWEDVDM) &&
       BaseName(argv[0]) != "dosbox") ||
      (request->SessionType == SSF_TYPE_DEFAULT && DosQueryAppType(program.c_str(), &type) == NO_ERROR &&
       type == APPTYPE_ELF_TEXT);
  std::string statusFile;
  if (textScreen && !invisible) {
    const std::string terminal = platform::TerminalEmulator();
    if (terminal.empty()) {
      Explain(request, "no terminal emulator found (install xterm)");
      return ERROR_SMG_INVALID_PROGRAM_TYPE;
    }
    if (!IsRunnable(RunnerPath())) {
      Explain(request, "the session runner " + RunnerPath() + " is missing");
      return ERROR_FILE_NOT_FOUND;
    }
    // A directory of the program's own (0700): no one else can plant a link where the runner
    // writes, nor guess a name there. The runner creates the file when the program ends.
    char pattern[] = "/tmp/corvalin-session-XXXXXX";
    if (::mkdtemp(pattern)) statusFile = std::string(pattern) + "/status";
    std::vector<std::string> wrapped{terminal};
    // xterm lets the shell's prompt retitle the window; the title names the session here.
    if (char* real = ::realpath(terminal.c_str(), nullptr)) {
      if (BaseName(real).rfind("xterm", 0) == 0) wrapped.insert(wrapped.end(), {"-xrm", "*allowTitleOps: false"});
      std::free(real);
    }
    wrapped.insert(wrapped.end(), {"-T", title.empty() ? BaseName(name) : title, "-e", RunnerPath()});
    if (!statusFile.empty()) wrapped.insert(wrapped.end(), {"--status", statusFile});
    if (request->PgmControl & SSF_CONTROL_NOAUTOCLOSE) wrapped.push_back("--hold");
    wrapped.push_back("--");
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    argv = std::move(wrapped);
  }

  // Working directory: the caller's, else the current directory the layer keeps.
  std::string directory;
  if (request->WorkingDirectory && *request->WorkingDirectory)
    directory = NativeOf(request->WorkingDirectory);
  else
    directory = NativeOf(".");

  // Environment: inherited, with the caller's values over it.
  std::vector<std::string> environment;
  for (char** e = environ; e && *e; ++e) environment.emplace_back(*e);
  if (request->ExtraEnvironment)
    for (const std::string& value : *request->ExtraEnvironment) {
      const std::string key = value.substr(0, value.find('=') + 1);
      std::erase_if(environment, [&](const std::string& e) { return e.rfind(key, 0) == 0; });
      environment.push_back(value);
    }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int errorPipe[2] = {-1, -1};
  const bool ownError = request->StdErr < 0 && ::pipe2(errorPipe, O_CLOEXEC) == 0;
  if (request->StdIn >= 0) posix_spawn_file_actions_adddup2(&actions, request->StdIn, 0);
  else posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (request->StdOut >= 0) posix_spawn_file_actions_adddup2(&actions, request->StdOut, 1);
  else posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (request->StdErr >= 0) posix_spawn_file_actions_adddup2(&actions, request->StdErr, 2);
  else if (ownError) posix_spawn_file_actions_adddup2(&actions, errorPipe[1], 2);
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> args, envp;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  ForkPlan plan;
  plan.argv = args.data();
  plan.envp = envp.data();
  plan.directory = directory.empty() ? nullptr : directory.c_str();
  plan.handles[0] = request->StdIn;
  plan.handles[1] = request->StdOut;
  plan.handles[2] = request->StdErr >= 0 ? request->StdErr : ownError ? errorPipe[1] : -1;

  pid_t pid = 0;
  ULONG id = 0;
  int rc;
  {
    // The record exists before the child can end, so the watcher always finds it.
    std::lock_guard lock(g_mutex);
    rc = request->EndsWithProgram ? SpawnEndingWithProgram(plan, &pid)
                                  : posix_spawn(&pid, args[0], &actions, &attributes, args.data(), envp.data());
    if (rc == 0) {
      id = g_nextSession++;
      Session& session = g_sessions[id];
      session.pid = pid;
      session.statusFile = statusFile;
      session.end.sessionId = id;
      session.end.program = name;
      session.end.title = title;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (ownError) ::close(errorPipe[1]);
  if (rc != 0) {
    if (ownError) ::close(errorPipe[0]);
    Explain(request, std::string("it could not be started: ") + std::strerror(rc));
    return ApiretFromErrno(rc);
  }
  const HSWITCH entry = WinAddSwitchEntry({title, SWL_VISIBLE, SWL_JUMPABLE, static_cast<ULONG>(pid)});
  {
    std::lock_guard lock(g_mutex);
    g_sessions[id].entry = entry;
  }
  std::thread(Watch, id, pid, ownError ? errorPipe[0] : -1).detach();
  if (sessionId) *sessionId = id;
  if (processId) *processId = static_cast<ULONG>(pid);
  return NO_ERROR;
}

bool DosWaitSession(ULONG sessionId, SessionEnd* end) {
  // The wait takes the record away, so a session can be waited for once. An unknown id, or one
  // that Finish has dropped, gives false.
  std::unique_lock lock(g_mutex);
  auto it = g_sessions.find(sessionId);
  if (it == g_sessions.end()) return false;
  g_ended.wait(lock, [&] {
    auto found = g_sessions.find(sessionId);
    return found == g_sessions.end() || found->second.ended;
  });
  // Searched again, because the wait let go of the lock and another waiter or Finish may have
  // erased the record.
  it = g_sessions.find(sessionId);
  if (it == g_sessions.end()) return false;
  if (end) *end = it->second.end;
  g_sessions.erase(it);
  return true;
}

void SetSessionEndObserver(std::function<void(const SessionEnd&)> observer) {
  // Waits for a running call to return. Afterwards the old observer is not called again, so what
  // it refers to may be destroyed.
  std::lock_guard calling(g_observerMutex);
  std::lock_guard lock(g_mutex);
  g_observer = std::move(observer);
}

APIRET DosStopSession(ULONG sessionId) {
  std::lock_guard lock(g_mutex);
  auto it = g_sessions.find(sessionId);
  if (it == g_sessions.end() || it->second.ended) return ERROR_INVALID_PARAMETER;
  ::kill(-it->second.pid, SIGTERM);
  ::kill(-it->second.pid, SIGCONT);
  return NO_ERROR;
}

APIRET DosHoldSession(ULONG sessionId, bool hold) {
  std::lock_guard lock(g_mutex);
  auto it = g_sessions.find(sessionId);
  if (it == g_sessions.end() || it->second.ended) return ERROR_INVALID_PARAMETER;
  ::kill(-it->second.pid, hold ? SIGSTOP : SIGCONT);
  return NO_ERROR;
}
