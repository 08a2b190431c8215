// Recording stand-ins for the ports the program needs, for tests and benchmarks.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/services.h"

namespace testdoubles {

// The settings file in memory; refuse makes every write fail.
class MemoryStore : public port::SettingsStore {
 public:
  std::string Path() const override { return "/cfg/brimvale.ini"; }
  ReadResult ReadContent(std::string& c) override {
    if (unreadable) return ReadResult::Unreadable;
    if (!content) return ReadResult::Missing;
    c = *content;
    return ReadResult::Ok;
  }
  bool Write(const std::string& c) override {
    ++writes;
    if (refuse) return false;
    content = c;
    return true;
  }
  std::optional<std::string> content;
  bool refuse = false;
  bool unreadable = false;  // every read fails as a file that exists but cannot be read
  int writes = 0;
};

// Records what a run asked of the desktop: "awake", "asleep", "ended: <summary>".
class RecordingCare : public port::RunCare {
 public:
  void KeepAwake(bool on) override { calls.push_back(on ? "awake" : "asleep"); }
  void RunEnded(const std::string& summary) override { calls.push_back("ended: " + summary); }
  std::vector<std::string> calls;
};

// Records which of the two verb operations each save called.
class RecordingVerb : public port::ShellVerb {
 public:
  void Register() override { calls.push_back("register"); }
  void Unregister() override { calls.push_back("unregister"); }
  std::vector<std::string> calls;
};

// A folder browser that opens, moves its selection once and ends as told.
class ScriptedBrowser : public port::FolderBrowser {
 public:
  bool Available() override { return true; }
  bool Browse(const Request& r, Callback& cb, std::string& chosen) override {
    requests.push_back(r);
    cb.Notice(9, port::BFFM_INITIALIZED, nullptr);
    if (answer) cb.Notice(9, port::BFFM_SELCHANGED, &*answer);
    chosen = answer.value_or("");
    return answer.has_value();
  }
  void SetSelection(intptr_t, const std::string&) override {}
  void SetStatusText(intptr_t, const std::string&) override {}
  std::optional<std::string> answer;
  std::vector<Request> requests;
};

// A folder browser that is always cancelled.
class NoFolders : public port::FolderBrowser {
 public:
  bool Available() override { return true; }
  bool Browse(const Request&, Callback&, std::string&) override { return false; }
  void SetSelection(intptr_t, const std::string&) override {}
  void SetStatusText(intptr_t, const std::string&) override {}
};

// One stand-in for each port of app::ServicePorts. FillIn gives every port
// that a harness leaves unset its stand-in here, so that a new port reaches
// every harness through this one place.
class Fakes {
 public:
  void FillIn(app::ServicePorts& ports) {
    if (!ports.settings) ports.settings = &store;
    if (!ports.verb) ports.verb = &verb;
    if (!ports.folders) ports.folders = &folders;
  }
  MemoryStore store;
  RecordingVerb verb;
  NoFolders folders;
};

}  // namespace testdoubles
