// The user's mimeapps.list as the file-manager entry edits it: which types it
// names a default application for, and the lines registering adds there so
// that the entry leaves every default as it was, which unregistering takes
// out again exactly.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace posix {

// The keys (MIME types, as written) of the [Default Applications] section that
// name at least one application; nullopt when GLib cannot read the text as a
// key file (it then ignores the whole file).
std::optional<std::vector<std::string>> TypesWithDefaults(const std::string& text);

// What registering added to the user's mimeapps.list, so that unregistering
// takes out exactly that.
struct AddedDefaults {
  std::string file;                // the mimeapps.list they went into
  bool createdFile = false;        // the file did not exist before
  bool addedSection = false;       // the [Default Applications] header was ours
  bool addedBlankLine = false;     // and the blank line between it and the user's text
  std::vector<std::string> lines;  // "type=id;" as written
  bool empty() const { return lines.empty(); }
};

// mimeapps.list text with the lines added to its [Default Applications]
// section (which is put at the top when missing); records what was added.
std::string AddDefaultLines(const std::string& text, const std::vector<std::string>& lines, AddedDefaults& added);
// The text with the recorded lines taken out where they still read as written,
// and the section header and blank line that were added with them when nothing
// else has come into the section since.
std::string RemoveDefaultLines(const std::string& text, const AddedDefaults& added);
// The recorded lines that the text still holds as written.
std::vector<std::string> LinesStillWritten(const std::string& text, const std::vector<std::string>& lines);

// The record kept between registering and unregistering.
std::string FormatAddedDefaults(const AddedDefaults& added);
AddedDefaults ParseAddedDefaults(const std::string& text);

}  // namespace posix
