#include "settings/settings_file.h"

#include <algorithm>
#include <functional>
#include <map>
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
      {"Option", "Quality", &Values::quality, kDefaultQuality},
      {"Option", "IfExists", &Values::ifExists, 0},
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

namespace {

// The three forms the file may have: the system's code page (as the profile
// functions write it), UTF-8 after its byte-order mark, UTF-16 LE after its
// byte-order mark (as the wide profile functions write a file that holds
// what the code page cannot).
enum class Form { CodePage, Utf8, Utf16 };

Form FormOf(const std::string& bytes) {
  if (bytes.compare(0, 2, "\xFF\xFE") == 0) return Form::Utf16;
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return Form::Utf8;
  return Form::CodePage;
}

// The text the profile reads: the bytes as they are, a UTF-16 file as UTF-8
// without its byte-order mark.
std::string ProfileText(const std::string& bytes, Form form) {
  if (form != Form::Utf16) return bytes;
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    units +=
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
  return text::Utf16ToUtf8(units);
}

std::string Utf16File(const std::string& utf8) {
  std::string out = "\xFF\xFE";
  const std::u16string units = text::Utf8ToUtf16(utf8);
  out.reserve(2 + units.size() * 2);
  for (char16_t u : units) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out;
}

// What a read gives for a missing key: no value holds a line break.
const char* const kMissing = "\n";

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
  const Form form = FormOf(content);
  // A UTF-16 file is read as the wide profile functions read it: a value is
  // cut after as many UTF-16 units as the narrow ones cut bytes.
  const Profile ini(ProfileText(content, form), form == Form::Utf16 ? std::string::npos : maxValue_);
  const auto readText = [&](const Key& k, const std::string& key, const std::string& def) {
    const std::string v = ini.ReadString(k.section, key, kMissing);
    if (v == kMissing) return def;
    if (form == Form::CodePage) return store_.FromCodePage(v);
    if (form == Form::Utf16) return std::string(text::Utf8PrefixOfUnits(v, maxValue_));
    return v;
  };
  Values& v = r.values;
  for (const Key& k : Keys()) {
    if (auto str = std::get_if<std::string Values::*>(&k.field)) {
      v.*(*str) = readText(k, k.name, held.*(*str));
    } else if (auto number = std::get_if<int Values::*>(&k.field)) {
      v.*(*number) = ini.ReadInteger(k.section, k.name, k.fallback.value_or(held.*(*number)));
    } else if (auto flag = std::get_if<bool Values::*>(&k.field)) {
      v.*(*flag) = ini.ReadInteger(k.section, k.name, k.fallback.value_or(held.*(*flag))) != 0;
    } else if (auto list = std::get_if<std::vector<std::string> Values::*>(&k.field)) {
      r.listCount = ReadCount(ini, k);
      const int32_t n = static_cast<int32_t>(std::min<int64_t>(r.listCount, kMaxListCount));
      std::vector<std::string>& entries = v.*(*list);
      entries.clear();
      for (int32_t i = 0; i < n; ++i) entries.push_back(readText(k, text::Decimal(i), ""));
    }
  }
  v.jobs = std::clamp(v.jobs, kMinJobs, kMaxJobs);
  v.quality = std::clamp(v.quality, kDefaultQuality, kMaxQuality);
  // Only 1 skips; anything else keeps today's overwriting.
  v.ifExists = v.ifExists == 1 ? 1 : 0;
  return r;
}

namespace {

bool IsList(const Key& k) { return std::holds_alternative<std::vector<std::string> Values::*>(k.field); }

// Writes the keys that hold a list, or the others, in the table's order, each
// text as the file holds it (text). A value with a line break would split its
// key: the profile refuses it, so such a path never reaches the file.
void Write(Profile& ini, const Values& values, bool lists, const std::function<std::string(const std::string&)>& text) {
  for (const Key& k : Keys()) {
    if (IsList(k) != lists) continue;
    if (auto str = std::get_if<std::string Values::*>(&k.field)) {
      ini.WriteString(k.section, k.name, text(values.*(*str)));
    } else if (auto number = std::get_if<int Values::*>(&k.field)) {
      ini.WriteInteger(k.section, k.name, values.*(*number));
    } else if (auto flag = std::get_if<bool Values::*>(&k.field)) {
      ini.WriteInteger(k.section, k.name, values.*(*flag) ? 1 : 0);
    } else if (auto list = std::get_if<std::vector<std::string> Values::*>(&k.field)) {
      const std::vector<std::string>& entries = values.*(*list);
      ini.WriteInteger(k.section, k.name, static_cast<int64_t>(entries.size()));
      for (size_t i = 0; i < entries.size(); ++i)
        ini.WriteString(k.section, text::Decimal(static_cast<long long>(i)), text(entries[i]));
    }
  }
}

// Every text the save writes.
std::vector<const std::string*> Texts(const Values& values) {
  std::vector<const std::string*> texts;
  for (const Key& k : Keys()) {
    if (auto str = std::get_if<std::string Values::*>(&k.field)) texts.push_back(&(values.*(*str)));
    if (auto list = std::get_if<std::vector<std::string> Values::*>(&k.field))
      for (const std::string& e : values.*(*list)) texts.push_back(&e);
  }
  return texts;
}

}  // namespace

void SettingsFile::Save(const Values& values, port::ShellVerb& verb) {
  const auto refused = [&] { return base::Error(shown_(store_.Path()) + " に書き込めません"); };
  // The file is rewritten whole, so keys this program does not write stay; a
  // file that cannot be read is never replaced by one that lacks them.
  std::string content;
  if (unreadable_ || store_.ReadContent(content) == port::SettingsStore::ReadResult::Unreadable) throw refused();
  // The file keeps its form. One in the code page stays so, byte for byte,
  // while the code page holds every text; one that must hold more becomes
  // UTF-16, which holds every name whole and which the system's own profile
  // functions read as well.
  Form form = FormOf(content);
  std::string profileText = ProfileText(content, form);
  std::map<const std::string*, std::string> inCodePage;
  if (form == Form::CodePage) {
    for (const std::string* t : Texts(values)) {
      std::optional<std::string> held = store_.ToCodePage(*t);
      if (!held) {
        form = Form::Utf16;
        profileText = store_.FromCodePage(content);
        inCodePage.clear();
        break;
      }
      inCodePage[t] = std::move(*held);
    }
  }
  const std::function<std::string(const std::string&)> text = [&](const std::string& t) {
    return form == Form::CodePage ? inCodePage.at(&t) : t;
  };
  Profile ini(std::move(profileText), maxValue_);
  auto commit = [&] {
    const std::string serialized = ini.Serialize(newline_);
    if (!store_.Write(form == Form::Utf16 ? Utf16File(serialized) : serialized)) throw refused();
  };
  // The verb step stands between the options and the list.
  Write(ini, values, false, text);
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
  Write(ini, values, true, text);
  commit();
}

}  // namespace settings
