// Another run of the program, for the tests that need one beside them: it holds what it made
// until its standard input ends (then lets go as the program's shut-down does), or until it is
// killed. It prints what it made on its first line.
//   run_holder edit <work directory> <archive> <member>   an edit's copy in its part of WORKDIR
//   run_holder scratch <archive> <file name>              zip's temporary directory beside it
//   run_holder held <directory> <prefix>                  a held directory there, a cut file in it
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/drive_map.h"
#include "platform/held_directory.h"
#include "core/program_directory.h"
#include "zip/archive_actions.h"
#include "zip/zip_jobs.h"

namespace {

void WaitForEndOfInput() {
  std::string line;
  while (std::getline(std::cin, line)) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "edit" && argc == 5) {
    MemberCopy copy;
    const ArchiveOutcome outcome = UnpackMember("/usr/bin/unzip", argv[3], argv[4], argv[2], "edit-", copy);
    if (!outcome.done) {
      std::cerr << outcome.failure << "\n";
      return 1;
    }
    std::cout << copy.path << std::endl;
    WaitForEndOfInput();
    RemoveRunWorkDirectory();
    return 0;
  }
  if (mode == "scratch" && argc == 4) {
    std::vector<std::string> arguments;
    const ZipScratch scratch(argv[2]);
    scratch.AddTo(arguments);
    if (arguments.size() != 2) return 1;
    // What a zip run leaves there: its temporary archive.
    std::ofstream(arguments[1] + "/" + argv[3]) << "PK";
    std::cout << arguments[1] << std::endl;
    WaitForEndOfInput();
    return 0;
  }
  if (mode == "held" && argc == 4) {
    platform::HeldDirectory held;
    if (held.Make(argv[2], argv[3]) != NO_ERROR) return 1;
    std::string native = held.Path();
    if (!platform::IsNativeAbsolute(native) && platform::ToNativePath(held.Path(), native) != NO_ERROR) return 1;
    // What a run cut short leaves there: a part of a file.
    std::ofstream(native + "/part") << "cut";
    std::cout << native << std::endl;
    WaitForEndOfInput();
    return 0;
  }
  std::cerr << "run_holder: held <directory> <prefix> | edit <work directory> <archive> <member> | scratch <archive> <file name>\n";
  return 2;
}
