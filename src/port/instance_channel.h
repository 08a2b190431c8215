// Port: the channel between the starts of the program by one user, so that
// later starts hand their files to the window of the first.
#pragma once

#include <cstdint>
#include <string>

namespace port {

// The side of the first instance that the channel talks to.
class InstanceReceiver {
 public:
  virtual ~InstanceReceiver() = default;
  // Whether messages are taken now; a refused sender tries again.
  virtual bool Accepting() const = 0;
  // A message handed over by another start; its sender has already been
  // told that it arrived. Called on the user-interface thread.
  virtual void Receive(const std::string& message) = 0;
};

class InstanceChannel {
 public:
  virtual ~InstanceChannel() = default;
  // Takes the user's claim to be the one running instance; true when this
  // start holds it. May be asked again: it succeeds once the holder has ended.
  virtual bool Claim() = 0;
  // One attempt to hand the message to the instance that holds the claim;
  // true once that instance acknowledged it, false when it does not listen
  // yet, refused it, or is gone.
  virtual bool Send(const std::string& message) = 0;
  // The holder of the claim starts taking messages for its main window
  // (window: the native handle, 0 where there is none).
  virtual void Listen(InstanceReceiver& receiver, intptr_t window) = 0;
};

}  // namespace port
