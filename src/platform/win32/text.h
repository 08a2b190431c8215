// Text at the boundary to Windows: the program's text is UTF-8 throughout and
// meets the system as UTF-16 (the W functions); the ANSI code page is used
// only where a name is handed to a program that reads it there.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/text.h"

namespace win32 {

// The lead bytes of the system's ANSI code page (GetACP, IsDBCSLeadByteEx).
text::CodePage SystemCodePage();

// UTF-16 for the W functions from the program's text, and back. A lone
// surrogate in a file name survives the way there and back.
std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);
std::string Utf8(const wchar_t* wide);

// The program's text in the ANSI code page, exactly: none when the code page
// lacks a character (no look-alike, no "?"). And code-page text as UTF-8.
std::optional<std::string> InCodePage(const std::string& utf8);
std::string FromCodePage(const std::string& ansi);

// UTF-16 from text in the given code page, and back.
std::wstring Widen(const std::string& text, unsigned codePage);
std::string Narrow(const std::wstring& text, unsigned codePage);

// Text for the A functions: every stretch that is valid multi-byte UTF-8 is
// read as UTF-8 and the rest as ANSI (text of older files may be either).
std::string ToAnsi(const std::string& text);

// Replaces each '|' with a zero and ends the text with two zeros: the filter
// form of the open-file dialog.
std::wstring FilterForDialog(const std::string& filter);

// The names an Explorer-style multiple-choice open-file dialog returned in its
// buffer: one full path, or a folder followed by names, each ended by a zero
// and the whole by a second zero. The result is full paths, in UTF-8.
std::vector<std::string> ParseOpenFileResult(const wchar_t* buffer, size_t size);

// Index after the last backslash or colon of a UTF-8 path (the file-name part's start).
size_t FileNameStart(const std::string& path);

}  // namespace win32
