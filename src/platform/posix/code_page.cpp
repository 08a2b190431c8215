/*
 * Converts CP932 bytes to UTF-8 in a single iconv call, into a buffer sized for the worst case,
 * then trims it to what was written.
 */
#include "platform/posix/code_page.h"

#include <iconv.h>

namespace posix {

std::optional<std::string> Cp932ToUtf8(std::string_view bytes) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(bytes.size() * 3 + 4, '\0');  // a CP932 character takes at most 3 bytes of UTF-8
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* o = out.data();
  size_t outLeft = out.size();
  const size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  // Invalid or cut-off input stops iconv early, so leftover input yields nothing.
  if (r == static_cast<size_t>(-1) || inLeft != 0) return std::nullopt;
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace posix
