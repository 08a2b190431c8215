#include "encode/command_line.h"

namespace encode {

Traits Traits::Windows() {
  Traits t;
  t.path = text::PathRules::Windows();
  t.defaultEncoder = "oggenc.exe";
  t.oldEncoderNames = {"ogglame.exe"};
  t.maxCommandLine = 32767;
  t.windowsCommandLine = true;
  t.newline = "\r\n";
  t.encoderFilter = "ogglame.exe|ogglame.exe|実行ファイル (*.exe)|*.exe|すべてのファイル (*.*)|*.*";
  t.encoderSearch = "プログラムと同じフォルダと PATH のフォルダ";
  return t;
}

Traits Traits::Posix() {
  Traits t;
  t.path = text::PathRules::Posix();
  t.defaultEncoder = "oggenc";
  t.oldEncoderNames = {"ogglame", "ogglame.exe"};
  t.maxCommandLine = 0;
  t.windowsCommandLine = false;
  t.utf8TagOption = true;
  t.newline = "\n";
  // Linux paths reach 4,096 bytes; a value is read whole up to this length.
  t.maxProfileValue = 65535;
  // oggenc has no extension here: executables first, the encoder by its name, everything.
  t.encoderFilter = "実行ファイル|*|oggenc|oggenc|すべてのファイル|*";
  t.executableFilter = 0;
  t.encoderSearch = "PATH のフォルダ";
  t.shellVerbCaption = "ファイルマネージャの右クリックに追加";
  // An encoder started here has no console of its own: its output is always read.
  t.encoderConsole = false;
  return t;
}

std::string BuildOptionText(int bitRateIndex, bool rawMode, int quality) {
  // Bit rates of the entries 1 to 5 in kb/s; entry 0 leaves the encoder's default quality.
  static const char* const kRates[] = {nullptr, "128", "160", "192", "256", "350"};
  std::string s;
  if (bitRateIndex >= 1 && bitRateIndex <= 5) {
    s += "-b ";
    s += kRates[bitRateIndex];
    s += ' ';
  } else if (bitRateIndex == 0 && quality >= 0 && quality <= 10) {
    s += "-q " + text::Decimal(quality) + " ";
  }
  if (rawMode) s += "-r ";
  return s;
}

std::string PrepareOutputFolder(const std::string& folder, const Traits& traits) {
  std::string s = folder;
  if (text::EndsWithChar(s, traits.path.joiner, traits.path.codePage)) s.pop_back();
  return s;
}

namespace {

bool IsSeparator(char c, const text::PathRules& rules) { return rules.separators.find(c) != std::string_view::npos; }

// The places of the separators of the path, each a whole character.
std::vector<size_t> Separators(std::string_view path, const text::PathRules& rules) {
  std::vector<size_t> at;
  for (size_t i = 0; i < path.size(); ++i) {
    if (rules.codePage.IsLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size()) {
      ++i;
      continue;
    }
    if (IsSeparator(path[i], rules)) at.push_back(i);
  }
  return at;
}

// The markers of the path: the places of the "." each stands on.
std::vector<size_t> Markers(std::string_view path, const text::PathRules& rules) {
  std::vector<size_t> dots;
  const std::vector<size_t> seps = Separators(path, rules);
  for (size_t k = 0; k + 1 < seps.size(); ++k)
    if (seps[k + 1] == seps[k] + 2 && path[seps[k] + 1] == '.' && path[seps[k]] != ':' && path[seps[k + 1]] != ':')
      dots.push_back(seps[k] + 1);
  return dots;
}

}  // namespace

size_t KeptPartStart(std::string_view path, const text::PathRules& rules) {
  const std::vector<size_t> dots = Markers(path, rules);
  return dots.empty() ? std::string::npos : dots.back() + 2;
}

std::string WithoutMarkers(std::string_view path, const text::PathRules& rules) {
  std::string out;
  size_t from = 0;
  for (size_t dot : Markers(path, rules)) {
    if (dot < from) continue;  // "/././": the second shares the first's separator
    out.append(path.substr(from, dot - from));
    from = dot + 2;
  }
  out.append(path.substr(from));
  // What a removal joined anew ("/./." before "/") is looked at again.
  return Markers(out, rules).empty() ? out : WithoutMarkers(out, rules);
}

std::string MarkFolder(std::string_view folder, const text::PathRules& rules) {
  std::string f = WithoutMarkers(folder, rules);
  while (f.size() > 1 && text::EndsWithChar(f, rules.joiner, rules.codePage) && !IsSeparator(f[f.size() - 2], rules))
    f.pop_back();
  const std::vector<size_t> seps = Separators(f, rules);
  // A root ("/", "C:\") or a name without a folder before it has no parent part.
  if (seps.empty() || seps.back() + 1 >= f.size() || f[seps.back()] == ':') return f;
  const size_t cut = seps.back();
  const std::string name = f.substr(cut + 1);
  if (name == "." || name == "..") return f;
  return f.substr(0, cut + 1) + "." + rules.joiner + name;
}

std::string BuildOutputPath(const std::string& source, const std::string* preparedFolder, const Traits& traits) {
  // Only a '.' inside the file-name part starts the extension.
  const size_t sep = text::FindLastOf(source, traits.path.separators, traits.path.codePage);
  const size_t nameStart = sep == std::string::npos ? 0 : sep + 1;
  std::string stem = source;
  const size_t dot = text::FindLastChar(std::string_view(source).substr(nameStart), '.', traits.path.codePage);
  if (dot != std::string::npos) stem.resize(nameStart + dot);
  std::string out = stem + ".ogg";
  if (!preparedFolder) return out;
  // The kept part goes below the folder unless it climbs out of it.
  const size_t kept = KeptPartStart(out, traits.path);
  if (kept != std::string::npos && kept < nameStart) {
    const std::string part = out.substr(kept);
    bool climbs = false;
    size_t from = 0;
    for (size_t at : Separators(part, traits.path)) {
      const std::string segment = part.substr(from, at - from);
      climbs = climbs || segment == ".." || segment.empty();
      from = at + 1;
    }
    if (!climbs) return *preparedFolder + traits.path.joiner + part;
  }
  return *preparedFolder + traits.path.joiner + text::FileNamePart(out, traits.path);
}

std::string BuildCommandLine(const std::string& encoder, const std::string& optionText, const std::string& source,
                             const std::string& output) {
  return "\"" + encoder + "\" " + optionText + " \"" + source + "\" --output=\"" + output + "\"";
}

std::vector<std::string> BuildArgv(const std::string& encoder, const std::string& optionText, const std::string& source,
                                   const std::string& output) {
  std::vector<std::string> argv{encoder};
  size_t i = 0;
  while (i < optionText.size()) {
    while (i < optionText.size() && optionText[i] == ' ') ++i;
    const size_t start = i;
    while (i < optionText.size() && optionText[i] != ' ') ++i;
    if (i > start) argv.push_back(optionText.substr(start, i - start));
  }
  argv.push_back(!source.empty() && source[0] == '-' ? "./" + source : source);
  argv.push_back("--output=" + output);
  return argv;
}

port::EncoderCommand BuildCommand(const std::string& encoder, const std::string& optionText, const std::string& source,
                                  const std::string& output) {
  return {BuildCommandLine(encoder, optionText, source, output), BuildArgv(encoder, optionText, source, output)};
}

port::EncoderCommand BuildPipeCommand(const std::string& encoder, const std::string& optionText,
                                      const std::vector<std::string>& extraArgs, const std::string& output) {
  port::EncoderCommand c;
  std::string extra;
  for (const std::string& a : extraArgs) extra += QuoteArgument(a) + " ";
  c.commandLine = "\"" + encoder + "\" " + optionText + extra + " \"-\" --output=\"" + output + "\"";
  c.argv = BuildArgv(encoder, optionText, "", output);
  // The source's place holds "-": standard input, never an option.
  c.argv[c.argv.size() - 2] = "-";
  c.argv.insert(c.argv.end() - 2, extraArgs.begin(), extraArgs.end());
  return c;
}

std::string QuoteArgument(const std::string& arg) {
  std::string q = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote escape it, so they are doubled and the quote escaped.
    q.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    q += c;
  }
  // Before the closing quote they are doubled as well.
  q.append(backslashes * 2, '\\');
  return q + "\"";
}

size_t CommandLineUnits(const port::EncoderCommand& command) {
  size_t n = 0;
  for (unsigned char b : command.commandLine) {
    if ((b & 0xC0) != 0x80) ++n;  // a character starts
    if (b >= 0xF0) ++n;           // beyond the BMP: a surrogate pair
  }
  return n;
}

Refusal CheckEntry(const std::string& encoder, const std::string& source, const std::string& output,
                   const port::EncoderCommand& command, const Traits& traits) {
  if (text::SamePath(source, output, traits.path)) return Refusal::SourceIsOutput;
  if (traits.windowsCommandLine) {
    // A double quote cannot stand in a Windows file name and would end the quoted item early.
    for (const std::string* s : {&encoder, &source, &output})
      if (s->find('"') != std::string::npos) return Refusal::QuoteInPath;
  }
  if (traits.maxCommandLine && CommandLineUnits(command) + 1 > traits.maxCommandLine) return Refusal::CommandTooLong;
  return Refusal::None;
}

bool IsOldEncoder(const std::string& encoderPath, const Traits& traits) {
  const std::string name = text::FileNamePart(encoderPath, traits.path);
  for (const auto& old : traits.oldEncoderNames)
    if (name == old) return true;
  return false;
}

std::vector<std::string> SplitArguments(const std::string& commandLine) {
  std::vector<std::string> args;
  size_t i = 0;
  const size_t n = commandLine.size();
  while (true) {
    // Anything up to and including the space separates arguments.
    while (i < n && static_cast<unsigned char>(commandLine[i]) <= ' ') ++i;
    if (i >= n) break;
    std::string arg;
    bool quoted = false;
    while (i < n) {
      const char c = commandLine[i];
      if (c == '"') {
        quoted = !quoted;
      } else if (!quoted && static_cast<unsigned char>(c) <= ' ') {
        break;
      } else {
        arg += c;
      }
      ++i;
    }
    args.push_back(arg);
  }
  return args;
}

}  // namespace encode
