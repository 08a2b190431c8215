#include "app/instances.h"

#include <thread>

#include "base/text.h"

namespace app {

const char* const kInstanceNotAnswering = "起動中のBrimvaleが応答しません。";

std::string PackNames(const std::vector<std::string>& names) {
  std::string m = text::Decimal(static_cast<long long>(names.size()));
  m += '\0';
  for (const std::string& n : names) {
    m += n;
    m += '\0';
  }
  return m;
}

bool UnpackNames(const std::string& message, std::vector<std::string>& names) {
  names.clear();
  size_t at = message.find('\0');
  if (at == std::string::npos || at == 0 || at > 9) return false;
  size_t count = 0;
  for (size_t i = 0; i < at; ++i) {
    if (message[i] < '0' || message[i] > '9') return false;
    count = count * 10 + static_cast<size_t>(message[i] - '0');
  }
  ++at;
  while (at < message.size()) {
    const size_t end = message.find('\0', at);
    if (end == std::string::npos) return false;
    names.push_back(message.substr(at, end - at));
    at = end + 1;
  }
  if (names.size() == count) return true;
  names.clear();
  return false;
}

StartRole ClaimOrHandOver(port::InstanceChannel& channel, const std::string& message, const HandOverTiming& timing) {
  if (channel.Claim()) return StartRole::First;
  const auto deadline = std::chrono::steady_clock::now() + timing.total;
  for (;;) {
    if (channel.Send(message)) return StartRole::HandedOver;
    // The holder may have ended since: then this start is the first.
    if (channel.Claim()) return StartRole::First;
    if (std::chrono::steady_clock::now() >= deadline) return StartRole::Unanswered;
    std::this_thread::sleep_for(timing.retry);
  }
}

}  // namespace app
