#include "settings/settings_file.h"

#include <algorithm>
#include <utility>

#include "base/error.h"
#include "base/text.h"
#include "settings/profile.h"

namespace settings {

const std::vector<Key>& Keys() {
  static const std::vector<Key> keys = {
      {"Setting", "OggPath", &Values::encoderPath, std::nullopt},
      {"Option", "BitRate", &Values::bitRateIndex, 1},
      {"Option", "RawMode", &Values::rawMode, 0},
      {"Option", "HideConsole", &Values::hideConsole, 1},
      {"Option", "ShellExt", &Values::shellExt, std::nullopt},
      {"Option", "Jobs", &Values::jobs, 1},
      {"List", "Count", &Values::list, 0},
  };
  return keys;
}

SettingsFile::SettingsFile(port::SettingsStore& store, size_t maxValue, std::string newline,
                           std::function<std::string(const std::string&)> shown)
    : store_(store), maxValue_(maxValue), newline_(std::move(newline)), shown_(std::move(shown)) {}

namespace {

// The list's Count: a number of decimal digits too large for 32 bits is a
// count beyond reason too, which reads the entries that are there up to the
// bound, rather than none.
int64_t ReadCount(const Profile& ini, const Key& k) {
  const std::string text = ini.ReadString(k.section, k.name, "");
  size_t i = text.find_first_not_of(' ');
  if (i != std::string::npos && text[i] == '+') ++i;
  if (i != std::string::npos && i < text.size() && text.find_first_not_of("0123456789", i) == std::string::npos &&
      !text::ParseProfileInt(text)) {
    const std::string digits =
        text.substr(text.find_first_not_of('0', i) == std::string::npos ? text.size() : text.find_first_not_of('0', i));
    return digits.size() > 18 ? INT64_MAX : std::stoll(digits);
  }
  return ini.ReadInteger(k.section, k.name, k.fallback.value_or(0));
}

}  // namespace

SettingsFile::LoadResult SettingsFile::Load(const Values& held) {
  loaded_ = true;
  LoadResult r;
  std::string content;
  if (store_.ReadContent(content) == port::SettingsStore::ReadResult::Unreadable) {
    // A file that is there but cannot be read keeps its list: the program
    // starts with the defaults and never saves over it.
    unreadable_ = true;
    r.unreadable = true;
    content.clear();
  }
  const Profile ini(std::move(content), maxValue_);
  Values& v = r.values;
  for (const Key& k : Keys()) {
    if (auto str = std::get_if<std::string Values::*>(&k.field)) {
      v.*(*str) = ini.ReadString(k.section, k.name, held.*(*str));
    } else if (auto number = std::get_if<int Values::*>(&k.field)) {
      v.*(*number) = ini.ReadInteger(k.section, k.name, k.fallback.value_or(held.*(*number)));
    } else if (auto flag = std::get_if<bool Values::*>(&k.field)) {
      v.*(*flag) = ini.ReadInteger(k.section, k.name, k.fallback.value_or(held.*(*flag))) != 0;
    } else if (auto list = std::get_if<std::vector<std::string> Values::*>(&k.field)) {
      r.listCount = ReadCount(ini, k);
      const int32_t n = static_cast<int32_t>(std::min<int64_t>(r.listCount, kMaxListCount));
      std::vector<std::string>& entries = v.*(*list);
      entries.clear();
      for (int32_t i = 0; i < n; ++i) entries.push_back(ini.ReadString(k.section, text::Decimal(i), ""));
    }
  }
  v.jobs = std::clamp(v.jobs, kMinJobs, kMaxJobs);
  return r;
}

namespace {

bool IsList(const Key& k) { return std::holds_alternative<std::vector<std::string> Values::*>(k.field); }

// Writes the keys that hold a list, or the others, in the table's order. A
// value with a line break would split its key: the profile refuses it, so
// such a path never reaches the file.
void Write(Profile& ini, const Values& values, bool lists) {
  for (const Key& k : Keys()) {
    if (IsList(k) != lists) continue;
    if (auto str = std::get_if<std::string Values::*>(&k.field)) {
      ini.WriteString(k.section, k.name, values.*(*str));
    } else if (auto number = std::get_if<int Values::*>(&k.field)) {
      ini.WriteInteger(k.section, k.name, values.*(*number));
    } else if (auto flag = std::get_if<bool Values::*>(&k.field)) {
      ini.WriteInteger(k.section, k.name, values.*(*flag) ? 1 : 0);
    } else if (auto list = std::get_if<std::vector<std::string> Values::*>(&k.field)) {
      const std::vector<std::string>& entries = values.*(*list);
      ini.WriteInteger(k.section, k.name, static_cast<int64_t>(entries.size()));
      for (size_t i = 0; i < entries.size(); ++i)
        ini.WriteString(k.section, text::Decimal(static_cast<long long>(i)), entries[i]);
    }
  }
}

}  // namespace

void SettingsFile::Save(const Values& values, port::ShellVerb& verb) {
  const auto refused = [&] { return base::Error(shown_(store_.Path()) + " に書き込めません"); };
  // The file is rewritten whole, so keys this program does not write stay; a
  // file that cannot be read is never replaced by one that lacks them.
  std::string content;
  if (unreadable_ || store_.ReadContent(content) == port::SettingsStore::ReadResult::Unreadable) throw refused();
  Profile ini(std::move(content), maxValue_);
  auto commit = [&] {
    if (!store_.Write(ini.Serialize(newline_))) throw refused();
  };
  // The verb step stands between the options and the list.
  Write(ini, values, false);
  try {
    if (values.shellExt)
      verb.Register();
    else
      verb.Unregister();
  } catch (const base::Error&) {
    // The keys before the verb step are kept; the list is not written.
    commit();
    throw;
  }
  Write(ini, values, true);
  commit();
}

}  // namespace settings
