#pragma once
// Moving what a private directory holds into its real place, name by name through directory
// handles (openat, mkdirat, renameat2): never through a symbolic link, never outside the target,
// never over an existing entry unless the rules say so. A file arrives whole under its name in
// one rename, or not at all. Paths in drive form.
#include <string>
#include <vector>

#include "platform/dos_errors.h"
#include "platform/os2types.h"

namespace platform {

enum class PlaceReplace {
  Never,    // an existing entry stays
  Always,   // an existing file or link is replaced (a directory never is)
  IfNewer,  // only by a newer one (last write)
};
struct PlaceRules {
  PlaceReplace replace = PlaceReplace::Never;
  bool onlyExisting = false;  // a file that is not there already stays out (and no directory is made)
};

enum class PlaceWhy {
  Exists,        // an entry of that name is there and stays
  NotNewer,      // IfNewer: what is there is as new or newer
  NotThere,      // onlyExisting: nothing of that name was there
  LinkInTheWay,  // a symbolic link (or no directory) holds the name of a directory on its way
  LinkLeadsOut,  // a symbolic link whose target lies outside the target directory
  NotPlaceable,  // neither a file, a link nor a directory
  Failed,        // the system refused (code)
};
struct PlaceStayed {
  std::string name;  // below the private directory, '/' between the names
  PlaceWhy why = PlaceWhy::Failed;
  APIRET code = NO_ERROR;
};
struct PlaceResult {
  std::vector<std::string> placed;  // files and links now under their real names
  std::vector<PlaceStayed> stayed;  // every file or link that did not go, and why
};

// Moves the entries of the directory staged into the directory target (both on one file system)
// and merges the directories below: a directory missing in the target is made, one that is
// there is entered, a link or anything else in its place keeps everything below out. A link is
// placed only when it leads, by its text alone, to a name inside target. What stays is left in
// staged. Answers the error of opening either top, else NO_ERROR (what stayed is in result).
APIRET PlaceBranch(const char* staged, const char* target, const PlaceRules& rules, PlaceResult& result);

// Whether the text of a link at the name (relative, '/' between names) leads to a name inside
// the directory it is relative to, ".." taken by the names alone: never an absolute text.
bool LinkStaysInside(const std::string& name, const std::string& text);

}  // namespace platform
