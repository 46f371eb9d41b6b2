#pragma once
// One unzip run that never writes outside its target nor leaves a partial file under a real
// name: unzip unpacks into a fresh private directory (mode 0700) inside the target, on its file
// system, and only when it ended well is each file moved into place by the layer's no-follow
// placement (platform::PlaceBranch): never through a link, never over an existing file unless
// the switches say so, links kept only when they lead to a name inside the target. The private
// directory goes at the end whatever happened; one that a dead run left goes at the next unzip
// into that target. Runs on a worker.
#include <functional>
#include <string>
#include <vector>

#include "platform/dos_place.h"
#include "zip/archiver.h"

struct SafeUnpackRequest {
  std::string program;               // ArchiverProgram's answer
  std::string archive;               // as the archiver takes it (ArchiverPath)
  std::string target;                // drive form, an existing directory
  std::string switches;              // the user's unzip switches (f, u, n, o, j, q)
  std::vector<std::string> members;  // names as unzip matches them (UnzipLiteral); none: every member
  std::string title;
  std::function<bool()> cancelled;
  // As RunArchiver's: a pause holds unzip itself until whilePaused returns.
  std::function<bool()> pauseRequested;
  std::function<void()> whilePaused;
  // Each file or link unzip begins (a count that moves while it runs).
  std::function<void()> begun;
};

struct SafeUnpackResult {
  std::string refused;     // nothing ran: why, in words
  ArchiverResult run;      // unzip's run, when it ran
  bool ran = false;
  bool unpacked = false;   // unzip ended with 0 or 1 and its files went to placing (notArrived: what stayed)
  unsigned placed = 0;     // files and links now under their real names
  // Each file that did not arrive, in words that name it (the first 20, then how many more).
  std::vector<std::string> notArrived;
  // A private directory that could not be removed (drive form), else empty.
  std::string left;
};

// The private directories' names begin so; one that no live run holds is a dead run's leftover.
inline constexpr char kUnzipStagingPrefix[] = ".corvalin-unzip-";

SafeUnpackResult SafeUnpack(const SafeUnpackRequest& request);

// unzip's own words for why it stopped, from its standard error: a failed write's line without
// its prompt, else its last line (with the line it continues); empty when it said nothing.
std::string UnzipCause(const ArchiverResult& result);

// The switches for the run in the private directory: f, u, n and o taken out (nothing is there
// to freshen or keep) and -o given; the rest as they stand.
std::vector<std::string> PrivateRunSwitches(const std::string& switches);

// What a failed target or private directory means to the user.
std::string PlaceCause(APIRET rc);

// A line for each file placing left where it was: "Not <verb>, ..." with its name. What
// freshening leaves alone goes unnamed, and so, where keep holds, does a file already there.
void AddStayed(const platform::PlaceResult& placed, const std::string& verb, bool keep,
               std::vector<std::string>& lines);
