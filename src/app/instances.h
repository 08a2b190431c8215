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

// The names as one message: their number in decimal, then each name, every
// part ended by a zero byte (no name holds one). No names at all asks the
// running window to come to the front.
std::string PackNames(const std::vector<std::string>& names);
// The names of a message that PackNames made; false for anything else.
bool UnpackNames(const std::string& message, std::vector<std::string>& names);

struct HandOverTiming {
  // How long a start waits for a first instance that is still being created.
  std::chrono::milliseconds total{10000};
  std::chrono::milliseconds retry{100};
};

enum class StartRole {
  First,       // this start holds the claim and opens the window
  HandedOver,  // the running instance took the message; this start ends
  Unanswered,  // an instance runs but took nothing in time
};

// Claims the instance, or hands the message to the one holding the claim,
// trying again while it is not listening yet; takes the claim over when the
// holder ends meanwhile.
StartRole ClaimOrHandOver(port::InstanceChannel& channel, const std::string& message,
                          const HandOverTiming& timing = {});

}  // namespace app
