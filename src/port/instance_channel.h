// Port: the channel between the starts of the program by one user, so that
// later starts hand their files to the window of the first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace port {

// The longest message a channel carries; a receiver drops a longer one unread,
// and a start with more names than fit sends several messages.
constexpr size_t kLongestInstanceMessage = size_t{1} << 20;

// Who holds the user's claim to be the one running instance.
enum class ClaimResult {
  Held,           // this start holds it now
  HeldElsewhere,  // another start of this user holds it
  OtherUser,      // a process of another user holds the name: never hand it anything
};

enum class SendResult {
  Delivered,     // the running window took the message
  NotDelivered,  // nothing was taken: not listening yet, refused, gone, or no answer in time
  OtherUser,     // the listener runs as another user: nothing was sent
};

// The side of the first instance that the channel talks to.
class InstanceReceiver {
 public:
  virtual ~InstanceReceiver() = default;
  // Whether messages are taken now; a refused sender tries again.
  virtual bool Accepting() const = 0;
  // A message handed over by another start, taken only while that start
  // still waited for the answer, so that a start which gave up has handed
  // over nothing. Called on the user-interface thread, inside the channel's
  // handler: it must not open a modal window there.
  virtual void Receive(const std::string& message) = 0;
};

class InstanceChannel {
 public:
  virtual ~InstanceChannel() = default;
  // Takes the user's claim to be the one running instance. May be asked
  // again: it succeeds once the holder has ended.
  virtual ClaimResult Claim() = 0;
  // One attempt to hand the message (at most kLongestInstanceMessage bytes)
  // to the instance that holds the claim.
  virtual SendResult Send(const std::string& message) = 0;
  // The holder of the claim starts taking messages for its main window
  // (window: the native handle, 0 where there is none).
  virtual void Listen(InstanceReceiver& receiver, intptr_t window) = 0;
  // Decides every message whose sender was told it will be taken but has not
  // confirmed yet: taken now if the confirmation has arrived, else never (its
  // sender then reports that it handed nothing over). The window calls this
  // before it stops taking names to save its list for a close.
  virtual void Settle() {}
};

}  // namespace port
