// The encoder command line for one file: option text, output path and the
// command itself, in the Windows text form and as a POSIX argv.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "port/process.h"

namespace encode {

// What differs between the platforms the program is built for.
struct Traits {
  text::PathRules path;
  std::string defaultEncoder;                // the Encoder path's initial text
  std::vector<std::string> oldEncoderNames;  // file names that draw the ogglame warning
  size_t maxCommandLine = 0;                 // characters including the terminating zero; 0: no limit
  bool windowsCommandLine = true;            // the encoder reads one quoted command line
  bool utf8TagOption = false;                // tag values are passed as UTF-8 with "--utf8"
  std::string newline = "\r\n";              // line end of the settings file
  size_t maxProfileValue = 1023;             // longest text value read from the settings file
  // The encoder dialog's filters ("caption|pattern|..."), and the index of the
  // one that lists only executable files (-1: none).
  std::string encoderFilter;
  int executableFilter = -1;
  // Where a bare encoder name is looked for, as the start failure says it.
  std::string encoderSearch;
  // The options dialog's switch for the file manager's entry; empty: the form's own caption.
  std::string shellVerbCaption;
  // Whether an encoder can show a console window of its own (the switch that hides it is shown).
  bool encoderConsole = true;

  static Traits Windows();
  static Traits Posix();
};

// "-b <kbps> " for the bit-rate entries 1 to 5; for entry 0 ("指定しない")
// "-q <quality> " when a quality of 0 to 10 is chosen, else nothing; nothing
// for no entry; "-r " appended in raw mode.
std::string BuildOptionText(int bitRateIndex, bool rawMode, int quality = -1);

// The folder text without one trailing separator.
std::string PrepareOutputFolder(const std::string& folder, const Traits& traits);

// An entry that came in as part of a folder holds a marker, a "." between
// two separators ("/./", "\\.\\"), where the part it keeps below the output
// folder begins: the folder's own name. The path names the same file.

// Where the kept part begins (after the last marker); npos when there is none.
size_t KeptPartStart(std::string_view path, const text::PathRules& rules);
// The path without markers: each "<separator>.<separator>" becomes the separator.
std::string WithoutMarkers(std::string_view path, const text::PathRules& rules);
// The folder with a marker before its own name, for the files below it; a
// folder without a parent part (a root, a bare name) as it is.
std::string MarkFolder(std::string_view folder, const text::PathRules& rules);

// The output file: the source with the extension of its file-name part
// replaced by ".ogg", placed in the prepared folder when one is given: below
// it, the source's kept part (when it has one) with its folders.
std::string BuildOutputPath(const std::string& source, const std::string* preparedFolder, const Traits& traits);

// "<encoder>" <options> "<source>" --output="<output>"
std::string BuildCommandLine(const std::string& encoder, const std::string& optionText, const std::string& source,
                             const std::string& output);

// The same parts as an argv: the options split at blanks, a source that
// begins with "-" passed as "./-..." so that it cannot be taken for an option.
std::vector<std::string> BuildArgv(const std::string& encoder, const std::string& optionText, const std::string& source,
                                   const std::string& output);

// Both forms of the command for one file.
port::EncoderCommand BuildCommand(const std::string& encoder, const std::string& optionText, const std::string& source,
                                  const std::string& output);

// The command for a source fed through the encoder's standard input: "-" in
// the source's place and the extra arguments (the tag options, UTF-8) after
// the option text; everything else as BuildCommand makes it.
port::EncoderCommand BuildPipeCommand(const std::string& encoder, const std::string& optionText,
                                      const std::vector<std::string>& extraArgs, const std::string& output);

// One argument quoted for a Windows command line as the C runtime splits it
// (CommandLineToArgvW's rules): in double quotes, a quote inside as \", and
// backslashes doubled where a quote follows them.
std::string QuoteArgument(const std::string& arg);

// Length of the command line (UTF-8) in UTF-16 code units, the unit of Windows' limit.
size_t CommandLineUnits(const port::EncoderCommand& command);

// Why an entry is not handed to the encoder.
enum class Refusal { None, SourceIsOutput, QuoteInPath, CommandTooLong };
Refusal CheckEntry(const std::string& encoder, const std::string& source, const std::string& output,
                   const port::EncoderCommand& command, const Traits& traits);

// The file-name part of the encoder path is one of the old encoder names.
bool IsOldEncoder(const std::string& encoderPath, const Traits& traits);

// Splits a command line into arguments: blanks separate them, a stretch
// between double quotes belongs to one argument and its quotes are dropped.
std::vector<std::string> SplitArguments(const std::string& commandLine);

}  // namespace encode
