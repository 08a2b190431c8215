// CP932 text (the tags of Japanese MP3s) in UTF-8, whatever the system's code page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace win32 {

// CP932 bytes in UTF-8 (MultiByteToWideChar with code page 932, strict), or
// nothing when they are not valid CP932.
std::optional<std::string> Cp932ToUtf8(std::string_view bytes);

}  // namespace win32
