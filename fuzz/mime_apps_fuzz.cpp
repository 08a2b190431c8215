// The editing of the user's mimeapps.list (a desktop-entry key file) over
// arbitrary text: GLib's reading of it, the lines registering adds and the
// exact undoing of them, and the note kept between the two.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/mime_apps.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The input is the file's text; its last byte chooses how many lines are added.
  const std::string text(reinterpret_cast<const char*>(data), size);
  (void)posix::TypesWithDefaults(text);

  const std::vector<std::string> all = {"audio/x-wav=player.desktop;", "audio/mpeg=player.desktop;",
                                        "audio/vnd.wave=other.desktop;"};
  const size_t n = size > 0 ? 1 + data[size - 1] % all.size() : 1;
  const std::vector<std::string> lines(all.begin(), all.begin() + static_cast<long>(n));

  posix::AddedDefaults added;
  added.file = "/home/u/.config/mimeapps.list";
  const std::string with = posix::AddDefaultLines(text, lines, added);
  Check(added.lines == lines);
  // Every added line reads as written, and taking them out gives the text back.
  Check(posix::LinesStillWritten(with, lines) == lines);
  Check(posix::RemoveDefaultLines(with, added) == text);

  // The note reads back as it was written.
  const posix::AddedDefaults back = posix::ParseAddedDefaults(posix::FormatAddedDefaults(added));
  Check(back.file == added.file && back.lines == added.lines && back.addedSection == added.addedSection &&
        back.addedBlankLine == added.addedBlankLine && back.createdFile == added.createdFile);
  return 0;
}
