// The verb for a standard user: where HKEY_CLASSES_ROOT refuses it, it goes
// under the user's SystemFileAssociations, and unregistering clears both.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "base/error.h"
#include "settings/shell_verb.h"

namespace {

// A registry in memory that can refuse what a standard user is refused.
class Hive : public port::Registry {
 public:
  enum Refusal { None, OpenExisting, Create, Write };
  explicit Hive(Refusal r = None) : refusal(r) {}

  bool OpenKey(const std::string& path, bool create) override {
    refused_ = false;
    const bool exists = values.count(path) != 0;
    if (exists && refusal == OpenExisting) return Refuse();
    if (!exists && (!create || refusal == Create)) return create ? Refuse() : false;
    values.emplace(path, "");
    current = path;
    return true;
  }
  bool LastOpenRefused() const override { return refused_; }
  std::string ReadDefault() override { return values.at(current); }
  void WriteDefault(const std::string& v) override {
    if (refusal == Write) throw base::Error(port::RegistryMessage(port::kRegWriteFail, ""));
    values.at(current) = v;
  }
  void WriteValue(const std::string& name, const std::string& v) override {
    if (refusal == Write) throw base::Error(port::RegistryMessage(port::kRegWriteFail, name));
    named[current + "|" + name] = v;
  }
  void CloseKey() override { current.clear(); }
  void DeleteKeyTree(const std::string& path) override {
    for (auto it = values.begin(); it != values.end();)
      it = it->first == path || it->first.rfind(path + "\\", 0) == 0 ? values.erase(it) : std::next(it);
  }
  std::optional<std::string> Value(const std::string& path) const {
    auto it = values.find(path);
    return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
  }

  std::map<std::string, std::string> values;
  std::map<std::string, std::string> named;  // "key|name"
  std::string current;
  Refusal refusal;

 private:
  bool Refuse() {
    refused_ = true;
    return false;
  }
  bool refused_ = false;
};

const std::string kExe = "C:\\Program Files\\Brimvale\\brimvale.exe";
const std::string kUserWav = "Software\\Classes\\SystemFileAssociations\\.wav\\shell\\BrimvaleEncode";
const std::string kUserMp3 = "Software\\Classes\\SystemFileAssociations\\.mp3\\shell\\BrimvaleEncode";

TEST(UserShellVerb, KeyNamesTheExtensionUnderTheUsersClasses) {
  EXPECT_EQ(settings::UserVerbKey(".wav"), kUserWav);
  EXPECT_EQ(settings::UserVerbKey(".mp3"), kUserMp3);
}

// Each way HKEY_CLASSES_ROOT can refuse a standard user puts the verb under
// the user's key, caption and quoted command; nothing is reported.
TEST(UserShellVerb, EveryRefusalOfTheClassesRootLandsUnderTheUser) {
  for (Hive::Refusal refusal : {Hive::OpenExisting, Hive::Create, Hive::Write}) {
    SCOPED_TRACE(refusal);
    Hive root(refusal), user;
    root.values = {{".wav", "wavfile"}, {".mp3", "mp3file"}};
    ASSERT_NO_THROW(settings::RegisterShellVerb(root, kExe, settings::kVerbCaption, &user));
    for (const std::string& key : {kUserWav, kUserMp3}) {
      EXPECT_EQ(user.Value(key), "&Brimvaleに送る") << key;
      EXPECT_EQ(user.Value(key + "\\command"), "\"" + kExe + "\" \"%1\"") << key;
      EXPECT_EQ(user.named[key + "|MultiSelectModel"], "Player") << key;
    }
    EXPECT_FALSE(root.Value("wavfile\\shell\\BrimvaleEncode\\command").value_or("").size());
  }
}

TEST(UserShellVerb, AnAcceptingClassesRootLeavesTheUserUntouched) {
  Hive root, user;
  root.values = {{".wav", "wavfile"}, {".mp3", "mp3file"}};
  settings::RegisterShellVerb(root, kExe, settings::kVerbCaption, &user);
  EXPECT_EQ(root.Value("mp3file\\shell\\BrimvaleEncode\\command"), "\"" + kExe + "\" \"%1\"");
  EXPECT_TRUE(user.values.empty());
}

// An extension without a file type (no key, or an empty default) has no
// place for the verb under the classes: it goes to the user's place, which
// needs no type, so the switch still does what it says.
TEST(UserShellVerb, AnExtensionWithoutATypeGetsTheUsersPlace) {
  const struct {
    const char* name;
    std::map<std::string, std::string> root;
  } cases[] = {{"no key", {{".wav", "wavfile"}}}, {"empty type", {{".wav", "wavfile"}, {".mp3", ""}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Hive root, user;
    root.values = c.root;
    settings::RegisterShellVerb(root, kExe, settings::kVerbCaption, &user);
    EXPECT_EQ(root.Value("wavfile\\shell\\BrimvaleEncode\\command"), "\"" + kExe + "\" \"%1\"");
    EXPECT_FALSE(user.Value(kUserWav).has_value());
    EXPECT_EQ(user.Value(kUserMp3), "&Brimvaleに送る");
    EXPECT_EQ(user.Value(kUserMp3 + "\\command"), "\"" + kExe + "\" \"%1\"");
    EXPECT_EQ(user.named[kUserMp3 + "|MultiSelectModel"], "Player");
    settings::UnregisterShellVerb(root, &user);
    EXPECT_FALSE(user.Value(kUserMp3).has_value());
  }
}

// The user's own key refusing too is the specified error, so the save says so.
TEST(UserShellVerb, ARefusalInBothPlacesIsTheWriteError) {
  Hive root(Hive::Write), user(Hive::Write);
  root.values = {{".wav", "wavfile"}};
  try {
    settings::RegisterShellVerb(root, kExe, settings::kVerbCaption, &user);
    FAIL() << "no error";
  } catch (const base::Error& e) {
    EXPECT_STREQ(e.what(), "'' の設定に失敗しました");
  }
}

TEST(UserShellVerb, UnregisteringRemovesBothPlacesAndKeepsTheRest) {
  Hive root, user;
  root.values = {{".wav", "wavfile"}, {".mp3", "mp3file"}, {"wavfile\\shell", "play"}};
  settings::RegisterShellVerb(root, kExe, settings::kVerbCaption, &user);
  user.values[kUserWav] = "&Brimvaleに送る";
  user.values[kUserWav + "\\command"] = "x";
  user.values["Software\\Classes\\SystemFileAssociations\\.wav\\shell\\Other"] = "keep";
  settings::UnregisterShellVerb(root, &user);
  EXPECT_FALSE(root.Value("wavfile\\shell\\BrimvaleEncode").has_value());
  EXPECT_FALSE(root.Value("mp3file\\shell\\BrimvaleEncode").has_value());
  EXPECT_EQ(root.Value("wavfile\\shell"), "play");
  EXPECT_FALSE(user.Value(kUserWav).has_value());
  EXPECT_FALSE(user.Value(kUserWav + "\\command").has_value());
  EXPECT_EQ(user.Value("Software\\Classes\\SystemFileAssociations\\.wav\\shell\\Other"), "keep");
}

}  // namespace
