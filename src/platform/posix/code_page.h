// CP932 text (the tags of Japanese MP3s) in UTF-8, with iconv.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace posix {

// CP932 bytes in UTF-8, or nothing when they are not valid CP932.
std::optional<std::string> Cp932ToUtf8(std::string_view bytes);

}  // namespace posix
