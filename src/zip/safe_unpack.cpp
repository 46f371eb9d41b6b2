/*
 * Has unzip write into a private directory and moves the files to their real names only once unzip
 * has ended well. SafeUnpack splits the user's switches between the two steps: PrivateRunSwitches
 * passes on those that shape the output, while f, u, n and o become the rules for placing. The
 * names noted from unzip's output during the run tell what did not arrive if it fails; after a
 * good run AddStayed words what the placing left behind. The private directory is held from before
 * the run until the placing is over.
 */
#include "zip/safe_unpack.h"

#include <string_view>

#include "platform/dos.h"
#include "platform/dos_place.h"
#include "platform/held_directory.h"
#include "platform/session.h"

namespace {

// Looks for the letter anywhere after the dash, so "-jo" holds o just as "-o" does; a word without
// a dash never counts.
bool Has(const std::vector<std::string>& words, char letter) {
  for (const std::string& word : words)
    if (word.size() > 1 && word[0] == '-' && word.find(letter, 1) != std::string::npos) return true;
  return false;
}

// unzip names each entry as it begins it: "  inflating: a/b.txt", "    linking: a  -> x".
bool NoteBegun(std::string_view line, std::vector<std::string>& begun) {
  for (std::string_view verb : {"inflating: ", "extracting: ", "linking: "}) {
    const std::size_t at = line.find(verb);
    // The verb has to be the first thing after the leading blanks, so a verb that is merely part
    // of a member's name begins no entry.
    if (at == std::string_view::npos || line.find_first_not_of(' ') != at) continue;
    std::string name(line.substr(at + verb.size()));
    // Cuts off where the link leads: "a  -> x" becomes "a ", which the trim below makes "a".
    // Without an arrow find gives npos and the name stays whole.
    if (verb == "linking: ") name = name.substr(0, name.find(" -> "));
    name = TrimBlanks(name);
    // The cap limits only the names kept; past 10000 the answer is still true, so the caller's
    // count keeps moving.
    if (!name.empty() && begun.size() < 10000) begun.push_back(name);
    return true;
  }
  return false;
}

}  // namespace

std::string PlaceCause(APIRET rc) {
  switch (rc) {
    case ERROR_WRITE_PROTECT: return "the drive is read-only";
    case ERROR_ACCESS_DENIED: return "access denied";
    case ERROR_DISK_FULL: return "the disk is full";
    case ERROR_NOT_SAME_DEVICE: return "another file system is mounted on its way";
    default: return "error " + std::to_string(rc);
  }
}

void AddStayed(const platform::PlaceResult& placed, const std::string& verb, bool keep,
               std::vector<std::string>& lines) {
  for (const platform::PlaceStayed& stayed : placed.stayed) {
    std::string why;
    // A continue in here goes on to the next stayed entry and skips the push_back below; a case
    // that breaks must have set why.
    switch (stayed.why) {
      case platform::PlaceWhy::NotNewer:
      case platform::PlaceWhy::NotThere: continue;  // what freshening leaves alone
      case platform::PlaceWhy::Exists:
        if (keep) continue;
        why = "Not " + verb + ", a file of that name is there: ";
        break;
      case platform::PlaceWhy::LinkInTheWay: why = "Not " + verb + ", a link or file is in the way of its directory: "; break;
      case platform::PlaceWhy::LinkLeadsOut: why = "Not " + verb + ", the link leads outside the target: "; break;
      case platform::PlaceWhy::NotPlaceable: why = "Not " + verb + ", not a file: "; break;
      case platform::PlaceWhy::Failed: why = "Not " + verb + " (" + PlaceCause(stayed.code) + "): "; break;
    }
    lines.push_back(why + stayed.name);
  }
}

std::string UnzipCause(const ArchiverResult& result) {
  const std::vector<std::string> lines = result.ErrorLines();
  // All lines are searched for a write error before the last line is considered, so one that other
  // messages follow is still the cause given.
  for (const std::string& line : lines) {
    const std::size_t at = line.find("write error");
    if (at == std::string::npos) continue;
    return TrimBlanks(line.substr(0, line.find("Continue?")));
  }
  // Backwards past blank lines to the last one with words; an indented one is joined to the line
  // before it, giving "error:  cannot create a: Read-only file system".
  for (std::size_t i = lines.size(); i-- > 0;) {
    std::string last = TrimBlanks(lines[i]);
    if (last.empty()) continue;
    // "error:  cannot create a" and, indented below it, "Read-only file system".
    if (i > 0 && !lines[i].empty() && (lines[i][0] == ' ' || lines[i][0] == '\t'))
      last = TrimBlanks(lines[i - 1]) + ": " + last;
    return last;
  }
  return "";
}

std::vector<std::string> PrivateRunSwitches(const std::string& switches) {
  std::vector<std::string> out;
  for (const std::string& word : platform::SplitArguments(switches)) {
    // "-fjq -o" comes out as "-j", "-o": the first word loses f and q, the second is left a bare
    // dash and dropped, and the last line of the method adds its own -o.
    if (word.size() < 2 || word[0] != '-') continue;
    std::string kept = "-";
    // q as well: the output goes to a pipe, and it names what unzip began.
    for (char c : word.substr(1))
      if (c != 'f' && c != 'u' && c != 'n' && c != 'o' && c != 'q') kept += c;
    if (kept.size() > 1) out.push_back(kept);
  }
  // Keeps unzip from prompting when two members come to the same name, as -j can cause.
  out.push_back("-o");
  return out;
}

SafeUnpackResult SafeUnpack(const SafeUnpackRequest& request) {
  SafeUnpackResult result;
  // Held while unzip runs, so that what a run that died left here is told from a live run's
  // and from the user's own directories, and goes at the next unzip into this target.
  platform::RemoveUnheldDirectories(request.target.c_str(), kUnzipStagingPrefix);
  platform::HeldDirectory held;
  if (APIRET rc = held.Make(request.target.c_str(), kUnzipStagingPrefix)) {
    result.refused = "Cannot unzip into " + request.target + ": " + PlaceCause(rc) + ".";
    return result;
  }
  const std::string staging = held.Path();
  const std::vector<std::string> given = platform::SplitArguments(request.switches);
  ArchiverRun run;
  run.program = request.program;
  // The archive must follow the switches and the members the archive, the order unzip reads its
  // arguments in.
  run.arguments = PrivateRunSwitches(request.switches);
  run.arguments.push_back(request.archive);
  run.arguments.insert(run.arguments.end(), request.members.begin(), request.members.end());
  run.title = request.title;
  // No -d is added, so the working directory alone is what sends the output into the private
  // directory.
  run.workingDirectory = staging;
  run.cancelled = request.cancelled;
  run.pauseRequested = request.pauseRequested;
  run.whilePaused = request.whilePaused;
  std::vector<std::string> begun;
  run.line = [&](std::string_view line) {
    if (NoteBegun(line, begun) && request.begun) request.begun();
  };
  result.run = RunArchiver(run);
  result.ran = true;
  // Exit code 1 is unzip's warning, with the files still extracted. A cancelled run counts as
  // failed whatever code it ended with.
  const bool ended = result.run.Started() && !result.run.cancelled && result.run.exited &&
                     (result.run.code == 0 || result.run.code == 1);
  if (ended) {
    platform::PlaceRules rules;
    // Read from the user's own switches, since the run's list has lost these letters. f and u
    // outrank o, so "-uo" replaces only older files; n outranks o, so "-no" leaves the default
    // rule.
    if (Has(given, 'f') || Has(given, 'u')) {
      rules.replace = platform::PlaceReplace::IfNewer;
      rules.onlyExisting = Has(given, 'f');
    } else if (Has(given, 'o') && !Has(given, 'n')) {
      rules.replace = platform::PlaceReplace::Always;
    }
    const bool quietKeep = Has(given, 'n');  // unzip -n keeps what is there without a word
    platform::PlaceResult placed;
    const APIRET rc = platform::PlaceBranch(staging.c_str(), request.target.c_str(), rules, placed);
    if (rc != NO_ERROR) result.notArrived.push_back("Nothing unzipped into " + request.target + ": " + PlaceCause(rc) + ".");
    result.unpacked = rc == NO_ERROR;
    result.placed = static_cast<unsigned>(placed.placed.size());
    AddStayed(placed, "unzipped", quietKeep, result.notArrived);
  } else {
    // Nothing of a failed run reaches a real name, a file cut short least of all.
    for (const std::string& name : begun) result.notArrived.push_back("Not unzipped: " + name);
  }
  constexpr std::size_t kNamed = 20;
  // A list of 21 stays whole, as cutting it would save no line; 25 become 20 names and "... and 5
  // more not unzipped."
  if (result.notArrived.size() > kNamed + 1) {
    const std::size_t more = result.notArrived.size() - kNamed;
    result.notArrived.resize(kNamed);
    result.notArrived.push_back("... and " + std::to_string(more) + " more not unzipped.");
  }
  // Only after the placing, which takes the files from here. A failed removal is reported in left
  // and does not change the outcome of the unzip.
  if (held.Remove() != NO_ERROR) result.left = staging;
  return result;
}
