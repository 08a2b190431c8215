/*
 * Hands a start's names to the running instance, or claims the instance when none holds it.
 * PackNames writes the count in decimal and then each name, every part ended by a zero byte;
 * UnpackNames accepts only that form. SplitNames cuts the names into runs of consecutive names
 * whose packed size stays within `longest`. ClaimOrHandOver sends those messages in order,
 * claiming again after each failed send, and returns the names not yet delivered.
 */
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
  // The count needs one to nine digits, so it stays well within size_t.
  if (at == std::string::npos || at == 0 || at > 9) return false;
  size_t count = 0;
  for (size_t i = 0; i < at; ++i) {
    if (message[i] < '0' || message[i] > '9') return false;
    count = count * 10 + static_cast<size_t>(message[i] - '0');
  }
  ++at;
  // Each name must end in a zero byte; trailing bytes without one make the message invalid.
  while (at < message.size()) {
    const size_t end = message.find('\0', at);
    if (end == std::string::npos) return false;
    names.push_back(message.substr(at, end - at));
    at = end + 1;
  }
  // For example, "2\0a\0b\0" yields two names, which match the count of 2.
  if (names.size() == count) return true;
  names.clear();
  return false;
}

std::vector<NameMessage> SplitNames(const std::vector<std::string>& names, size_t longest,
                                    std::vector<std::string>& unsent) {
  std::vector<NameMessage> out;
  unsent.clear();
  std::vector<std::string> part;
  size_t first = 0, bytes = 0;
  const auto flush = [&] {
    if (!part.empty()) out.push_back({PackNames(part), first, part.size()});
    part.clear();
    bytes = 0;
  };
  // The size of PackNames(part) once the name is added to it.
  const auto sizeWith = [&](const std::string& n) {
    // With part holding "a" (bytes 2), adding "bc" gives 1 + 1 + 2 + 2 + 1 = 7, the length of
    // "2\0a\0bc\0".
    return text::Decimal(static_cast<long long>(part.size() + 1)).size() + 1 + bytes + n.size() + 1;
  };
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& n = names[i];
    // The 3 counts the digit "1" and the two zero bytes.
    if (n.size() + 3 > longest) {  // not even "1\0<name>\0" fits
      flush();
      unsent.push_back(n);
      continue;
    }
    // The run is closed before the name that would overflow it, so that name starts the next
    // message.
    if (!part.empty() && sizeWith(n) > longest) flush();
    if (part.empty()) first = i;
    part.push_back(n);
    bytes += n.size() + 1;
  }
  flush();
  // No names give the single message "0\0", which brings the running window to the front.
  if (names.empty()) out.push_back({PackNames({}), 0, 0});
  return out;
}

std::string NotHandedOver(size_t files) {
  return "ファイル " + text::Decimal(static_cast<long long>(files)) + " 個を渡せませんでした。";
}

HandOver ClaimOrHandOver(port::InstanceChannel& channel, const std::vector<std::string>& names,
                         const HandOverTiming& timing, size_t longest) {
  switch (channel.Claim()) {
    case port::ClaimResult::Held:
      return {StartRole::First, names};
    case port::ClaimResult::OtherUser:
      return {StartRole::Alone, names};
    case port::ClaimResult::HeldElsewhere:
      break;
  }
  std::vector<std::string> unsent;
  const std::vector<NameMessage> messages = SplitNames(names, longest, unsent);
  // What is left once messages up to `next` have been taken: the names of the
  // later messages, and those too long for any message, in their order.
  const auto left = [&](size_t next) {
    std::vector<bool> taken(names.size(), false);
    for (size_t m = 0; m < next; ++m)
      for (size_t i = 0; i < messages[m].count; ++i) taken[messages[m].first + i] = true;
    std::vector<std::string> kept;
    for (size_t i = 0; i < names.size(); ++i)
      if (!taken[i]) kept.push_back(names[i]);
    return kept;
  };
  // One deadline covers all messages together, not each one separately.
  const auto deadline = std::chrono::steady_clock::now() + timing.total;
  for (size_t m = 0; m < messages.size(); ++m) {
    for (;;) {
      const port::SendResult sent = channel.Send(messages[m].message);
      if (sent == port::SendResult::Delivered) break;
      // Another user's listener is never waited for, nor handed anything.
      if (sent == port::SendResult::OtherUser) return {StartRole::Alone, left(m)};
      // The holder may have ended since: then this start is the first.
      switch (channel.Claim()) {
        case port::ClaimResult::Held:
          return {StartRole::First, left(m)};
        case port::ClaimResult::OtherUser:
          return {StartRole::Alone, left(m)};
        case port::ClaimResult::HeldElsewhere:
          break;
      }
      // The deadline is checked only after the new claim, so a holder that ended late still lets
      // this start become First.
      if (std::chrono::steady_clock::now() >= deadline) return {StartRole::Unanswered, left(m)};
      std::this_thread::sleep_for(timing.retry);
    }
  }
  // Every message was delivered, so only names too long for any message remain.
  return {StartRole::HandedOver, unsent};
}

}  // namespace app
