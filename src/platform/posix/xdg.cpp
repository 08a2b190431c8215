#include "platform/posix/xdg.h"

#include <gio/gio.h>

#include <algorithm>

#include "platform/posix/files.h"

namespace posix {
namespace {

void AddUnique(std::vector<std::string>& v, const std::string& s) {
  if (std::find(v.begin(), v.end(), s) == v.end()) v.push_back(s);
}

// The ids of a list of applications, in its order; frees the list.
std::vector<std::string> Ids(GList* apps) {
  std::vector<std::string> ids;
  for (GList* l = apps; l; l = l->next)
    if (const char* id = g_app_info_get_id(G_APP_INFO(l->data))) ids.push_back(id);
  g_list_free_full(apps, g_object_unref);
  return ids;
}

// Every name in the alias lists of the MIME databases. GLib resolves an
// alias but lists none, and a file manager may know a type by any name.
std::vector<std::string> AliasListNames() {
  std::vector<std::string> names;
  for (const gchar* const* dir = g_content_type_get_mime_dirs(); *dir; ++dir) {
    const std::string text = ReadWholeFile(std::string(*dir) + "/aliases").value_or("");
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(start, end - start);
      start = end + 1;
      // "alias type"
      const size_t sp = line.find(' ');
      if (line.empty() || line[0] == '#' || sp == std::string::npos) continue;
      names.push_back(line.substr(0, sp));
      names.push_back(line.substr(sp + 1));
    }
  }
  return names;
}

// GLib's MIME reader, started before anyone asked for its folders, starts
// over once they are asked for and leaks what it had read: they are asked for
// first.
void SetUpMimeReader() { g_content_type_get_mime_dirs(); }

}  // namespace

std::string UserDataDir() { return g_get_user_data_dir(); }

std::string UserConfigDir() { return g_get_user_config_dir(); }

std::vector<std::string> DataDirs() {
  std::vector<std::string> dirs{UserDataDir()};
  for (const gchar* const* dir = g_get_system_data_dirs(); *dir; ++dir) AddUnique(dirs, *dir);
  return dirs;
}

std::vector<std::string> MimeTypesOf(const std::vector<std::string>& extensions) {
  SetUpMimeReader();
  std::vector<std::string> types;
  for (const std::string& extension : extensions) {
    gchar* type = g_content_type_guess(("a" + extension).c_str(), nullptr, 0, nullptr);
    if (!g_content_type_is_unknown(type)) AddUnique(types, type);
    g_free(type);
  }
  // Older databases call .wav audio/x-wav, newer ones audio/vnd.wave: list both.
  std::vector<std::string> withAliases;
  const std::vector<std::string> names = types.empty() ? std::vector<std::string>{} : AliasListNames();
  for (const std::string& type : types) {
    AddUnique(withAliases, type);
    for (const std::string& name : names)
      if (SameMimeType(name, type)) AddUnique(withAliases, name);
  }
  return withAliases;
}

bool SameMimeType(const std::string& a, const std::string& b) {
  SetUpMimeReader();
  return g_content_type_equals(a.c_str(), b.c_str());
}

std::string DefaultApplication(const std::string& type, const std::string& ignoredId) {
  SetUpMimeReader();
  GAppInfo* app = g_app_info_get_default_for_type(type.c_str(), FALSE);
  const std::string id = app && g_app_info_get_id(app) ? g_app_info_get_id(app) : "";
  g_clear_object(&app);
  if (id.empty() || id != ignoredId) return id;
  // GLib took the application to pass over from the type's associations (no
  // default it lists is installed): the next it would try follows it there,
  // then come those of the parent types.
  std::vector<std::string> next = Ids(g_app_info_get_recommended_for_type(type.c_str()));
  const std::vector<std::string> fallback = Ids(g_app_info_get_fallback_for_type(type.c_str()));
  next.insert(next.end(), fallback.begin(), fallback.end());
  for (const std::string& other : next)
    if (other != ignoredId) return other;
  return "";
}

}  // namespace posix
