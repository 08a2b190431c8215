// MP3 decoding on Windows (Media Foundation's source reader, ACM where Media
// Foundation is missing).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "media/decoder.h"

namespace win32 {

// Which of the system's decoders NewMp3Decoder uses. Automatic takes Media
// Foundation where its DLLs load (not on N editions) and ACM otherwise; tests
// choose one.
enum class Mp3Backend { Automatic, MediaFoundation, Acm };
void SetMp3Backend(Mp3Backend backend);

// Media Foundation's DLLs and entry points could be loaded.
bool MediaFoundationAvailable();

// A decoder that decodes the file once to count its samples (the system's
// durations are estimates) and then again to stream them. Paths are UTF-8.
// Open may run on any thread: it joins COM's multithreaded
// apartment for the call only, where the thread is in none, and Cancel ends
// the count at its next piece.
std::unique_ptr<media::Decoder> NewMp3Decoder();

}  // namespace win32
