// Port: the settings file as a whole, read and replaced atomically.
#pragma once

#include <optional>
#include <string>

namespace port {

// The settings file: its full path, its whole content, and an atomic replace.
class SettingsStore {
 public:
  enum class ReadResult { Ok, Missing, Unreadable };
  virtual ~SettingsStore() = default;
  virtual std::string Path() const = 0;
  // Ok and the content; Missing when no such file exists; Unreadable for every
  // other failure (no permission, a lock, an I/O error, a folder in its place).
  virtual ReadResult ReadContent(std::string& content) = 0;
  // The content, or nothing when it could not be read for whatever reason.
  std::optional<std::string> Read() {
    std::string content;
    if (ReadContent(content) != ReadResult::Ok) return std::nullopt;
    return content;
  }
  // Replaces the file's content at once; false when the write was refused.
  virtual bool Write(const std::string& content) = 0;

  // Where the file's text is kept in the system's 8-bit code page (Windows):
  // a value of the file as UTF-8, and a value to write from UTF-8, none when
  // the code page cannot hold it exactly. Elsewhere the file's text is the
  // program's own.
  virtual std::string FromCodePage(const std::string& bytes) const { return bytes; }
  virtual std::optional<std::string> ToCodePage(const std::string& utf8) const { return utf8; }
};

}  // namespace port
