// What another program (or this one) offers on a drop, over any bytes: a file URI decodes to a
// native path that encodes back to itself; an offer of the program's own type or of a URI list
// never names a file outside the drives, a directory or a path that is not its directory and
// name joined; and the names of a drag come back from either type exactly as they went.
#include <sys/stat.h>

#include <QMimeData>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_job.h"
#include "dragdrop/drag_data.h"
#include "fuzz_support.h"
#include "platform/drive_map.h"

namespace {

constexpr std::int64_t kProcess = 4242;
std::string g_root;  // C:

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void CheckOffer(const DragOffer& offer) {
  if (offer.refusal != OfferRefusal::None) return;
  Check(!offer.files.empty());
  for (const DragFile& file : offer.files) {
    std::string joined;
    Check(platform::JoinPath(file.directory, file.name, joined, platform::kMaxLongPath) == NO_ERROR && joined == file.path);
    std::string native;
    Check(platform::ToNativePathUnprobed(file.path, native) == NO_ERROR);
    Check(native.rfind(g_root + "/", 0) == 0);  // the only drive
    struct stat st{};
    Check(::lstat(native.c_str(), &st) == 0 && !S_ISDIR(st.st_mode));
  }
}

// The usable names of a drag, one per line of the input.
std::vector<std::string> NamesOf(std::string_view text) {
  std::vector<std::string> names;
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string name(text.substr(at, end - at));
    std::string path;
    if (platform::JoinPath("C:\\DIR", name, path) == NO_ERROR) names.push_back(name);
    at = end + 1;
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string base = fuzz_support::ScratchDirectory();
  g_root = base + "/driveC";
  ::mkdir(g_root.c_str(), 0755);
  ::mkdir((g_root + "/DIR").c_str(), 0755);
  ::mkdir((g_root + "/DIR/sub").c_str(), 0755);
  std::ofstream(g_root + "/DIR/a.txt") << "a";
  std::ofstream(g_root + "/DIR/b c.txt") << "b";
  std::ofstream(base + "/outside.txt") << "outside";
  setenv("CORVALIN_DRIVES", ("C=" + g_root).c_str(), 1);
  platform::ReloadDriveMap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned mode = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  // A URI and a native path.
  std::string native;
  if (NativePathOfUri(text, native)) {
    Check(platform::IsNativeAbsolute(native) && native.find('\0') == std::string::npos);
    std::string again;
    Check(NativePathOfUri(FileUriOf(native), again) && again == native);
  }
  if (text.find('\0') == std::string_view::npos) {
    const std::string path = "/" + std::string(text);
    std::string back;
    Check(NativePathOfUri(FileUriOf(path), back) && back == path);
  }

  // The bytes as an offer: the own type (as this process's, or as they stand), a URI list, or both.
  {
    QMimeData mime;
    if (mode & 1) {
      QByteArray own;
      if (mode & 4) own.append("1\0" + QByteArray::number(qint64(kProcess)) + '\0');
      own.append(text.data(), qsizetype(text.size()));
      mime.setData(kDragFilesType, own);
    }
    if (mode & 2) mime.setData(kUriListType, QByteArray(text.data(), qsizetype(text.size())));
    const DragOffer offer = ReadDragOffer(mime, kProcess);
    CheckOffer(offer);
    if (offer.own) Check(mode & 1);
  }

  // A drag of these names out of C:\DIR comes back with the same names from either type.
  if (mode & 8) {
    DragSource source;
    source.process = kProcess;
    source.window = 1 + (mode >> 7);
    source.directory = "C:\\DIR";
    source.names = NamesOf(text);
    source.removable = mode & 16;
    QMimeData* mime = MakeDragMimeData(source);
    const DragOffer own = ReadDragOffer(*mime, kProcess);
    CheckOffer(own);
    Check(own.own && own.window == source.window && own.directory == source.directory &&
          own.removable == source.removable && own.files.size() == source.names.size());
    for (std::size_t i = 0; i < own.files.size(); ++i) Check(own.files[i].name == source.names[i]);
    // Another process's drag: only the URI list counts.
    const DragOffer other = ReadDragOffer(*mime, kProcess + 1);
    CheckOffer(other);
    Check(!other.own);
    if (source.names.empty()) {
      Check(other.refusal == OfferRefusal::NoFiles);
    } else {
      Check(other.refusal == OfferRefusal::None || other.refusal == OfferRefusal::Unreadable ||
            other.refusal == OfferRefusal::NotAFile);
      Check(other.files.size() == source.names.size());
      for (std::size_t i = 0; i < other.files.size(); ++i)
        Check(other.files[i].name == source.names[i] && other.files[i].directory == "C:\\DIR");
    }
    delete mime;
  }
  return 0;
}
