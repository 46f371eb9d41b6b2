// hlpc: builds the help library CORVALIN.HLP from the panel sources.
//
//   hlpc <panel source directory> <output file>
//
// Each source is one panel: a file "<number>-<name>.md" whose first line is "# <title>" and
// whose rest is the panel's Markdown text. Links to other panels are written "(panel:<number>)".
// The build fails when a panel the help table or the program names has no source, when a link
// leads to no panel, or when a source is malformed.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/help_manager.h"
#include "resources/help_table.h"

namespace fs = std::filesystem;

namespace {

// Counts every reported problem. The checks on the panels go on after an error and main looks at
// the count once they are done, so one run can list several faults.
int errors = 0;

void Error(const std::string& where, const std::string& what) {
  std::fprintf(stderr, "hlpc: %s: %s\n", where.c_str(), what.c_str());
  ++errors;
}

// The panel is filled only after all checks have passed. On false the reason has already been
// reported, and the caller just skips the file.
bool ReadPanel(const fs::path& file, HelpLibraryPanel& panel) {
  const std::string name = file.filename().string();
  // Exactly five digits are required, so std::stoul below cannot fail: "00042-intro.md" gives 42.
  static const std::regex kName(R"(^(\d{5})-[A-Za-z0-9_-]+\.md$)");
  std::smatch m;
  if (!std::regex_match(name, m, kName)) {
    Error(name, "the name must be <5-digit panel number>-<name>.md");
    return false;
  }
  const unsigned long number = std::stoul(m[1].str());
  // Five digits reach 99999 but a panel number is a USHORT. Without this check 70000 would be cut
  // to 4464 by the cast further down.
  if (number == 0 || number > 65535) {
    Error(name, "panel number out of range");
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  std::string text = content.str();
  // Dropping carriage returns gives the same panel for either style of line ending.
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  if (text.rfind("# ", 0) != 0) {
    Error(name, "the first line must be \"# <title>\"");
    return false;
  }
  auto eol = text.find('\n');
  // For "# Title\nText" the line ends at 7, so 5 characters are taken from position 2. A file
  // without a line break is all title and fails later for lack of text.
  std::string title = text.substr(2, eol == std::string::npos ? std::string::npos : eol - 2);
  while (!title.empty() && title.back() == ' ') title.pop_back();
  if (title.empty()) {
    Error(name, "empty title");
    return false;
  }
  std::string body = eol == std::string::npos ? std::string() : text.substr(eol + 1);
  // Blank lines after the title are dropped. If nothing else follows, the search gives npos and
  // the whole body is erased.
  body.erase(0, body.find_first_not_of('\n'));
  if (body.find_first_not_of(" \n\t") == std::string::npos) {
    Error(name, "the panel has no text");
    return false;
  }
  panel.number = static_cast<USHORT>(number);
  panel.title = title;
  panel.text = body;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: hlpc <panel source directory> <output file>\n");
    return 2;
  }
  const fs::path sources = argv[1];
  const fs::path output = argv[2];
  std::error_code ec;
  if (!fs::is_directory(sources, ec)) {
    Error(sources.string(), "not a directory");
    return 1;
  }

  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(sources, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".md") files.push_back(entry.path());
  // Directory order is unspecified. Sorting fixes the order of the messages and which of two files
  // with the same number is kept: the first by path.
  std::sort(files.begin(), files.end());

  std::map<USHORT, HelpLibraryPanel> panels;
  std::map<USHORT, std::string> origin;
  for (const fs::path& file : files) {
    HelpLibraryPanel p;
    if (!ReadPanel(file, p)) continue;
    if (panels.count(p.number)) {
      Error(file.filename().string(), "panel " + std::to_string(p.number) + " is also in " + origin[p.number]);
      continue;
    }
    origin[p.number] = file.filename().string();
    panels.emplace(p.number, std::move(p));
  }

  for (USHORT required : RequiredHelpPanels())
    if (!panels.count(required)) Error(sources.string(), "no source for panel " + std::to_string(required));

  // Only a link target directly after "](" counts; a bare "(panel:5)" in the text is not checked.
  static const std::regex kLink(R"(\]\(panel:(\d+)\))");
  for (const auto& [number, p] : panels) {
    for (auto it = std::sregex_iterator(p.text.begin(), p.text.end(), kLink); it != std::sregex_iterator(); ++it) {
      const unsigned long target = std::stoul((*it)[1].str());
      // The range is tested before the cast, since 65537 would otherwise wrap to 1 and might match
      // a real panel.
      if (target > 65535 || !panels.count(static_cast<USHORT>(target)))
        Error(origin[number], "link to panel " + (*it)[1].str() + ", which does not exist");
    }
  }
  // Nothing has been written up to here, so a failed check leaves an earlier library untouched.
  if (errors) return 1;

  std::vector<HelpLibraryPanel> list;
  // The map is ordered by number, so the panels enter the library in ascending order.
  for (auto& [number, p] : panels) list.push_back(p);
  const std::string bytes = EncodeHelpLibrary(list);
  std::vector<HelpLibraryPanel> check;
  if (DecodeHelpLibrary(bytes, check) != HelpLibraryStatus::Ok || check.size() != list.size()) {
    Error(output.string(), "the library does not read back");
    return 1;
  }
  // The library is written beside its destination and then renamed over it, so the output name
  // does not refer to a half-written file. The inner block closes the stream before the rename.
  const fs::path temporary = output.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      Error(temporary.string(), "cannot write");
      return 1;
    }
  }
  fs::rename(temporary, output, ec);
  if (ec) {
    Error(output.string(), ec.message());
    return 1;
  }
  std::printf("hlpc: %zu panels written to %s\n", list.size(), output.string().c_str());
  return 0;
}
