// One window for many starts: a start while another instance of the same
// user runs hands its files to that instance's window and ends.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "port/instance_channel.h"

namespace app {

// Shown by a start that the running instance did not answer in time; when
// files were given, followed by how many could not be handed over.
extern const char* const kInstanceNotAnswering;  // "起動中のBrimvaleが応答しません。"
// "ファイル N 個を渡せませんでした。"
std::string NotHandedOver(size_t files);

// The names as one message: their number in decimal, then each name, every
// part ended by a zero byte (no name holds one). No names at all asks the
// running window to come to the front.
std::string PackNames(const std::vector<std::string>& names);
// The names of a message that PackNames made; false for anything else.
bool UnpackNames(const std::string& message, std::vector<std::string>& names);

// The names as messages of at most `longest` bytes each (PackNames of a run
// of consecutive names), in order; no names give one message of none. A name
// too long for a message of its own is in no message: it goes to `unsent`.
struct NameMessage {
  std::string message;
  size_t first = 0, count = 0;  // the names it holds
};
std::vector<NameMessage> SplitNames(const std::vector<std::string>& names, size_t longest,
                                    std::vector<std::string>& unsent);

struct HandOverTiming {
  // How long a start waits for a first instance that is still being created.
  std::chrono::milliseconds total{10000};
  std::chrono::milliseconds retry{100};
};

enum class StartRole {
  First,       // this start holds the claim and opens the window
  Alone,       // another user holds the instance's name: this start opens a window that takes nothing from others
  HandedOver,  // the running instance took every message; this start ends
  Unanswered,  // an instance runs but did not take everything in time
};

struct HandOver {
  StartRole role = StartRole::First;
  // The names this start did not hand over: its window's (First, Alone), or
  // those it could not hand over (HandedOver, Unanswered). A name handed over
  // is never among them, and one among them was never taken by the running window.
  std::vector<std::string> kept;
};

// Claims the instance, or hands the names to the one holding the claim in
// messages of at most `longest` bytes, trying each again while it is not
// listening yet; takes the claim over when the holder ends meanwhile.
HandOver ClaimOrHandOver(port::InstanceChannel& channel, const std::vector<std::string>& names,
                         const HandOverTiming& timing = {}, size_t longest = port::kLongestInstanceMessage);

}  // namespace app
