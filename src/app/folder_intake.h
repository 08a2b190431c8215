// Folders that enter the list become the audio files below them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "port/file_system.h"

namespace app {

// Whether the name ends in one of the audio extensions the list takes from a
// folder: .wav .mp3 .flac .aif .aiff, in any case.
bool IsAudioName(std::string_view name);

// Name order as people count: runs of digits compare by their value ("2.wav"
// before "10.wav"), letters without regard to ASCII case, and names equal so
// far by their bytes.
bool NaturalLess(std::string_view a, std::string_view b);

struct Intake {
  std::vector<std::string> names;         // the files, and each folder's audio files in its place
  std::vector<std::string> emptyFolders;  // folders that held no audio file
};

// Each name that is a folder is replaced by the audio files below it,
// subfolders included, in name order, each marked where the folder's own name
// begins (encode::KeptPartStart); other names stay as they are, without marks. A folder
// reached again through a link (one that leads back up, or a second way to
// the same folder) is not gone through twice.
Intake ExpandFolders(port::FileSystem& fs, const text::PathRules& rules, const std::vector<std::string>& names);

}  // namespace app
