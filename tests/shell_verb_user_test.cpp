// The verb for a standard user: where HKEY_CLASSES_ROOT refuses it, it goes
// under the user's SystemFileAssociations, and unregistering clears both.
#include <gtest/gtest.h>

#include <optional>

#include "base/error.h"
#include "settings/shell_verb.h"
#include "support/memory_registry.h"

namespace {

using Hive = testdoubles::MemoryRegistry;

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
    root.Put(".wav", "wavfile");
    root.Put(".mp3", "mp3file");
    ASSERT_NO_THROW(settings::RegisterShellVerb(root, kExe, settings::kVerbCaption, &user));
    for (const std::string& key : {kUserWav, kUserMp3}) {
      EXPECT_EQ(user.Value(key), "&Brimvaleに送る") << key;
      EXPECT_EQ(user.Value(key + "\\command"), "\"" + kExe + "\" \"%1\"") << key;
      EXPECT_EQ(user.Named(key, "MultiSelectModel"), "Player") << key;
    }
    EXPECT_FALSE(root.Value("wavfile\\shell\\BrimvaleEncode\\command").value_or("").size());
  }
}

TEST(UserShellVerb, AnAcceptingClassesRootLeavesTheUserUntouched) {
  Hive root, user;
  root.Put(".wav", "wavfile");
  root.Put(".mp3", "mp3file");
  settings::RegisterShellVerb(root, kExe, settings::kVerbCaption, &user);
  EXPECT_EQ(root.Value("mp3file\\shell\\BrimvaleEncode\\command"), "\"" + kExe + "\" \"%1\"");
  EXPECT_TRUE(user.keys.empty());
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
    for (const auto& [key, type] : c.root) root.Put(key, type);
    settings::RegisterShellVerb(root, kExe, settings::kVerbCaption, &user);
    EXPECT_EQ(root.Value("wavfile\\shell\\BrimvaleEncode\\command"), "\"" + kExe + "\" \"%1\"");
    EXPECT_FALSE(user.Value(kUserWav).has_value());
    EXPECT_EQ(user.Value(kUserMp3), "&Brimvaleに送る");
    EXPECT_EQ(user.Value(kUserMp3 + "\\command"), "\"" + kExe + "\" \"%1\"");
    EXPECT_EQ(user.Named(kUserMp3, "MultiSelectModel"), "Player");
    settings::UnregisterShellVerb(root, &user);
    EXPECT_FALSE(user.Value(kUserMp3).has_value());
  }
}

// The user's own key refusing too is the write error, so the save says so.
TEST(UserShellVerb, ARefusalInBothPlacesIsTheWriteError) {
  Hive root(Hive::Write), user(Hive::Write);
  root.Put(".wav", "wavfile");
  try {
    settings::RegisterShellVerb(root, kExe, settings::kVerbCaption, &user);
    FAIL() << "no error";
  } catch (const base::Error& e) {
    EXPECT_STREQ(e.what(), "'' の設定に失敗しました");
  }
}

TEST(UserShellVerb, UnregisteringRemovesBothPlacesAndKeepsTheRest) {
  Hive root, user;
  root.Put(".wav", "wavfile");
  root.Put(".mp3", "mp3file");
  root.Put("wavfile\\shell", "play");
  settings::RegisterShellVerb(root, kExe, settings::kVerbCaption, &user);
  user.Put(kUserWav, "&Brimvaleに送る");
  user.Put(kUserWav + "\\command", "x");
  user.Put("Software\\Classes\\SystemFileAssociations\\.wav\\shell\\Other", "keep");
  settings::UnregisterShellVerb(root, &user);
  EXPECT_FALSE(root.Value("wavfile\\shell\\BrimvaleEncode").has_value());
  EXPECT_FALSE(root.Value("mp3file\\shell\\BrimvaleEncode").has_value());
  EXPECT_EQ(root.Value("wavfile\\shell"), "play");
  EXPECT_FALSE(user.Value(kUserWav).has_value());
  EXPECT_FALSE(user.Value(kUserWav + "\\command").has_value());
  EXPECT_EQ(user.Value("Software\\Classes\\SystemFileAssociations\\.wav\\shell\\Other"), "keep");
}

}  // namespace
