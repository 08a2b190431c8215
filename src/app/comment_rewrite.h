// The comments an encoder's options cannot carry (a cover, an album artist,
// a disc number…) written into its finished output: the file is copied into
// a second file with its comment header rewritten, on a thread of its own so
// that the window never waits on it.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "media/ogg.h"
#include "port/file_system.h"

namespace app {

class CommentRewrite {
 public:
  // Starts copying from into to (a file that exists, empty) with the comments
  // added; done is called on the work's thread once it is Ready.
  CommentRewrite(port::FileSystem& fs, std::string from, std::string to, std::vector<std::string> comments,
                 std::function<void()> done);
  // Cancels the work and waits for its thread.
  ~CommentRewrite();
  CommentRewrite(const CommentRewrite&) = delete;
  CommentRewrite& operator=(const CommentRewrite&) = delete;

  bool Ready() const { return ready_; }
  // How it went, once Ready (waits for it otherwise). Only Done leaves a
  // whole file at to.
  media::Rewrite Result();

 private:
  void Work();

  port::FileSystem& fs_;
  const std::string from_, to_;
  const std::vector<std::string> comments_;
  const std::function<void()> done_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> ready_{false};
  media::Rewrite result_ = media::Rewrite::Failed;
  std::thread thread_;
};

}  // namespace app
