// TFolderDialog: a reusable component that shows the platform's folder
// browser (the folder-browser port) modally and gives back the chosen folder's path.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/text.h"
#include "port/folder_browser.h"

namespace widgets {

enum TFolderDialogListedFlag : uint8_t {
  lfBrowseForComputer = 0,
  lfBrowseForPrinter = 1,
  lfDontGoBelowDomain = 2,
  lfReturnFSAncestors = 3,
  lfReturnOnlyFSDirs = 4,
  lfStatusText = 5,
};
using TFolderDialogListedFlags = uint8_t;  // bit n for member n
constexpr TFolderDialogListedFlags Flag(TFolderDialogListedFlag f) {
  return static_cast<TFolderDialogListedFlags>(1u << f);
}

// Browser flags (BIF_*) for a set of listed flags.
unsigned BrowseFlags(TFolderDialogListedFlags flags);

// Raised by Execute when the browser's memory allocator cannot be had. It
// carries no text; the message loop's error handler reports it.
class TFolderDialogException {};

// The message for a chosen folder whose path the program cannot take:
// "%s はパスが長すぎるため選択できません", the path in place of %s.
extern const char* const kFolderPathTooLong;

class TFolderDialog : private port::FolderBrowser::Callback {
 public:
  using TNotifyEvent = std::function<void(TFolderDialog& sender)>;

  TFolderDialog(port::FolderBrowser& browser, intptr_t owner, text::PathRules rules);

  // True when a folder was chosen, false on cancel. A chosen folder whose
  // path is too long raises base::Error with kFolderPathTooLong and leaves
  // SelectedDir empty.
  bool Execute();

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& v) { caption_ = v; }
  const std::string& RootDir() const { return rootDir_; }
  void SetRootDir(const std::string& v);
  const std::string& StartDir() const { return startDir_; }
  void SetStartDir(const std::string& v);
  TFolderDialogListedFlags ListedFlags() const { return listedFlags_; }
  void SetListedFlags(TFolderDialogListedFlags v) { listedFlags_ = v; }
  const std::string& StatusText() const { return statusText_; }
  void SetStatusText(const std::string& v);
  const std::string& SelectedDir() const { return selectedDir_; }
  bool Open() const { return open_; }

  TNotifyEvent OnClose, OnShow, OnSelectionChange;

 private:
  void Notice(intptr_t window, int notice, const std::string* path) override;
  std::string DropTrailingSeparator(const std::string& v) const;

  port::FolderBrowser& browser_;
  intptr_t owner_;
  text::PathRules rules_;
  bool open_ = false;
  intptr_t window_ = 0;
  std::string rootDir_, startDir_, caption_, selectedDir_, statusText_;
  TFolderDialogListedFlags listedFlags_ = Flag(lfReturnOnlyFSDirs);
};

}  // namespace widgets
