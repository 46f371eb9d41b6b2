#include "platform/font_warmup.h"

#ifdef CORVALIN_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace platform {

FontWarmup::FontWarmup() {
#ifdef CORVALIN_HAVE_FONTCONFIG
  try {
    thread_ = std::thread([] { FcInit(); });
  } catch (const std::system_error&) {
    // Without a thread the toolkit reads the configuration itself, later.
  }
#endif
}

FontWarmup::~FontWarmup() { Join(); }

void FontWarmup::Join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace platform
