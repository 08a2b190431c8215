// Which application a Linux desktop opens a MIME type with, by the XDG MIME
// applications rules as GLib applies them, and the user's default choices in
// $XDG_CONFIG_HOME/mimeapps.list that the file-manager entry keeps in place.
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace posix {

// $XDG_CONFIG_HOME (or ~/.config), and $XDG_CONFIG_DIRS (or /etc/xdg).
std::string ConfigHome();
std::vector<std::string> ConfigDirs();

// The aliases and parent types of the shared MIME databases under dataDirs.
class MimeDatabase {
 public:
  explicit MimeDatabase(const std::vector<std::string>& dataDirs);
  std::string Unalias(const std::string& type) const;
  // The type unaliased, then its parents and theirs, nearest first.
  std::vector<std::string> WithParents(const std::string& type) const;

 private:
  std::map<std::string, std::string> aliases_;
  std::map<std::string, std::vector<std::string>> parents_;
};

// The desktop file id of the application that opens `type` by default, taking
// the application `ignoredId` as not installed; empty when no installed
// application handles the type. Reads the XDG folders the environment names.
std::string DefaultApplication(const std::string& type, const std::string& ignoredId);

// The [Default Applications] entries of mimeapps.list text, keyed by their
// unaliased type, for the keys that name at least one application; nullopt
// when the text is not a key file (GLib then ignores the whole file).
std::optional<std::map<std::string, std::string>> DefaultEntries(const std::string& text, const MimeDatabase& db);

// The content of a file; nullopt when it does not exist, and also when it
// cannot be read (failed is then set).
std::optional<std::string> ReadTextFile(const std::string& path, bool* failed = nullptr);

// Replaces the file's content at once (a temporary file beside it, renamed
// over it). A symbolic link is written through; mode applies to a new file,
// and also to an existing one when forceMode is set.
bool ReplaceFile(const std::string& path, const std::string& content, mode_t mode, bool forceMode = false);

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
