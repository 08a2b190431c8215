#include "app/services.h"

#include <stdexcept>

namespace app {
namespace {

// The port, or a logic error that names the member a main forgot.
template <typename T>
T& Named(T* port, const char* name) {
  if (!port) throw std::logic_error(std::string("app::ServicePorts::") + name + " is not set");
  return *port;
}

}  // namespace

Services::Services(const ServicePorts& p, const encode::Traits& t)
    : app(Named(p.app, "app")),
      encoder(Named(p.encoder, "encoder")),
      fs(Named(p.fs, "fs")),
      settings(Named(p.settings, "settings")),
      verb(Named(p.verb, "verb")),
      folders(Named(p.folders, "folders")),
      traits(t) {}

}  // namespace app
