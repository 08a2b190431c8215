// The program's own path and arguments on Windows (UTF-8, read through the
// wide functions), and the Windows text rules.
#pragma once

#include <string>
#include <vector>

#include "encode/command_line.h"

namespace win32 {

// The Windows traits with the text rules of the program's UTF-8 text.
encode::Traits WindowsTraits();

// The executable's full path (GetModuleFileNameA, any length).
std::string ModulePath();
// The arguments after the program's own name, split as the program splits them.
std::vector<std::string> CommandLineArguments();

}  // namespace win32
