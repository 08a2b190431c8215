// The platform services the program runs on: the form layer's application
// object, the ports, the platform's text and path rules, and the arguments.
//
// A main names each port in a ServicePorts and makes Services from it; the
// optional members keep their defaults unless the main sets them:
//
//   app::ServicePorts ports;
//   ports.app = &app;
//   ports.encoder = &encoder;
//   ...
//   app::Services services(ports, encode::Traits::Posix());
//   services.newDecoder = posix::NewMp3Decoder;
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "encode/command_line.h"
#include "media/decoder.h"
#include "media/tags.h"
#include "port/file_system.h"
#include "port/folder_browser.h"
#include "port/process.h"
#include "port/run_care.h"
#include "port/settings_store.h"
#include "port/shell_verb.h"
#include "ui/ui.h"

namespace app {

// The ports the program cannot run without, each named where it is set.
struct ServicePorts {
  ui::App* app = nullptr;
  port::Process* encoder = nullptr;  // EncoderProcess
  port::FileSystem* fs = nullptr;
  port::SettingsStore* settings = nullptr;
  port::ShellVerb* verb = nullptr;
  port::FolderBrowser* folders = nullptr;  // the browser behind the output-folder dialog
};

// The port, or a logic error that names the member a main left unset.
template <typename T>
T& NamedPort(T* port, const char* name) {
  if (!port) throw std::logic_error(std::string("app::ServicePorts::") + name + " is not set");
  return *port;
}

struct Services {
  // Throws std::logic_error naming the first port that ports leaves unset.
  Services(const ServicePorts& p, const encode::Traits& t)
      : app(NamedPort(p.app, "app")),
        encoder(NamedPort(p.encoder, "encoder")),
        fs(NamedPort(p.fs, "fs")),
        settings(NamedPort(p.settings, "settings")),
        verb(NamedPort(p.verb, "verb")),
        folders(NamedPort(p.folders, "folders")),
        traits(t) {}

  ui::App& app;
  port::Process& encoder;  // EncoderProcess
  port::FileSystem& fs;
  port::SettingsStore& settings;
  port::ShellVerb& verb;
  port::FolderBrowser& folders;  // the browser behind the output-folder dialog
  encode::Traits traits;
  std::vector<std::string> args;  // command-line arguments after the program's own name
  // The platform's MP3 decoder; none: every source goes to the encoder as it is.
  std::function<std::unique_ptr<media::Decoder>()> newDecoder = nullptr;
  // How tags are read: CP932 in frames marked Latin-1, and the converter.
  media::TagReadOptions tagOptions = {};
  // Makes a further encoder process record, for runs with several encoders at
  // once; none: every run uses `encoder` alone.
  std::function<std::unique_ptr<port::Process>()> newProcess = nullptr;
  // Keeps the system awake during a run and tells of its end; none: nothing is asked.
  port::RunCare* care = nullptr;
};

}  // namespace app
