// Port: the platform's modal folder browser behind TFolderDialog.
#pragma once

#include <cstdint>
#include <string>

namespace port {

// Browser notices; the numbers are the Windows ones.
constexpr int BFFM_INITIALIZED = 1;
constexpr int BFFM_SELCHANGED = 2;

class FolderBrowser {
 public:
  struct Request {
    intptr_t owner = 0;   // the owner window
    std::string rootDir;  // empty: the desktop
    std::string title;    // text above the tree
    unsigned flags = 0;   // BIF_* values
  };
  // Receives the browser's notices on the calling thread while it is open.
  class Callback {
   public:
    virtual ~Callback() = default;
    // BFFM_INITIALIZED with no path; BFFM_SELCHANGED with the new selection's
    // file-system path, or nullptr for an item without one.
    virtual void Notice(intptr_t window, int notice, const std::string* path) = 0;
  };
  virtual ~FolderBrowser() = default;
  // False when the browser cannot run at all (no shell allocator).
  virtual bool Available() = 0;
  // Runs the browser modally. True when a folder was chosen, with its path in
  // chosen (empty for an item without a file-system path); false on cancel.
  virtual bool Browse(const Request& request, Callback& callback, std::string& chosen) = 0;
  virtual void SetSelection(intptr_t window, const std::string& path) = 0;
  virtual void SetStatusText(intptr_t window, const std::string& text) = 0;
  // After a Browse that chose a folder of the file system whose path is longer
  // than the program's paths can be: that path (UTF-8, for a message), with
  // chosen left empty. Empty in every other case.
  virtual std::string ChosenPathTooLong() const { return {}; }
};

}  // namespace port
