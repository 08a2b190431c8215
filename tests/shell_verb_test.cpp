/*
 * Tests adding and removing an Explorer context verb against an in-memory registry. Registering
 * reads each extension's default value as a file type and writes the verb under that type's shell
 * key. Unregistering removes the verb's whole subtree. Extensions with an empty or absent type
 * cause no writes. A read-only registry causes no writes and no exception, while a non-string
 * value raises base::Error.
 */
#include <gtest/gtest.h>

#include <optional>

#include "settings/shell_verb.h"
#include "support/memory_registry.h"
#include "ui/ui.h"

namespace {

using testdoubles::MemoryRegistry;

const std::string kExe = "C:\\Program Files\\Tools\\brimvale.exe";

TEST(ShellVerb, RegistersUnderTheTypeOfEachExtensionThatHasOne) {
  MemoryRegistry reg;
  reg.Put(".wav", "wavfile");
  reg.Put("wavfile\\shell", "play");
  settings::RegisterShellVerb(reg, kExe);
  EXPECT_EQ(reg.Value("wavfile\\shell\\BrimvaleEncode"), "&Brimvaleに送る");
  EXPECT_EQ(reg.Value("wavfile\\shell\\BrimvaleEncode\\command"), "\"C:\\Program Files\\Tools\\brimvale.exe\" \"%1\"");
  // Explorer hides a verb without it once more than 15 files are selected.
  EXPECT_EQ(reg.Named("wavfile\\shell\\BrimvaleEncode", "MultiSelectModel"), "Player");
  EXPECT_EQ(reg.Value("wavfile\\shell"), "play") << "the type's default verb is untouched";
  EXPECT_FALSE(reg.Has(".mp3")) << "an extension without a key is only read";
  EXPECT_EQ(reg.writes, 3);

  // A subkey placed under the verb shows that unregistering removes the whole subtree; the second
  // call shows that removing an absent verb changes nothing.
  reg.Put("wavfile\\shell\\BrimvaleEncode\\extra", "x");
  settings::UnregisterShellVerb(reg);
  EXPECT_FALSE(reg.Has("wavfile\\shell\\BrimvaleEncode"));
  EXPECT_FALSE(reg.Has("wavfile\\shell\\BrimvaleEncode\\extra"));
  EXPECT_TRUE(reg.Has("wavfile\\shell"));
  const auto before = reg.keys.size();
  settings::UnregisterShellVerb(reg);
  EXPECT_EQ(reg.keys.size(), before);
}

TEST(ShellVerb, SharedTypesEmptyTypesAndMissingRights) {
  MemoryRegistry shared;
  shared.Put(".wav", "audio");
  shared.Put(".MP3", "AUDIO");
  settings::RegisterShellVerb(shared, "C:\\b.exe");
  // The two types differ only in case, and six writes are twice the three for one type; the
  // lowercase lookup finds the value the double holds.
  EXPECT_EQ(shared.writes, 6);
  EXPECT_EQ(shared.Value("audio\\shell\\brimvaleencode\\command"), "\"C:\\b.exe\" \"%1\"");

  MemoryRegistry empty;
  empty.Put(".wav", "");
  empty.Put(".mp3", std::nullopt);
  settings::RegisterShellVerb(empty, kExe);
  EXPECT_EQ(empty.writes, 0);

  MemoryRegistry locked;
  locked.Put(".wav", "wavfile");
  locked.readOnly = true;
  EXPECT_NO_THROW(settings::RegisterShellVerb(locked, kExe));
  EXPECT_EQ(locked.writes, 0);
}

TEST(ShellVerb, AValueOfTheWrongTypeIsAnError) {
  MemoryRegistry reg;
  reg.Put(".wav", "x", /*stringType=*/false);
  try {
    settings::RegisterShellVerb(reg, kExe);
    FAIL() << "no error";
  } catch (const base::Error& e) {
    EXPECT_STREQ(e.what(), "'' のﾃﾞｰﾀ型が不正です");
  }
  EXPECT_TRUE(reg.current.empty()) << "the key was closed";
}

}  // namespace
