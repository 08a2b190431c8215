// Whole files for tests and benchmarks: read, write, and whether a path exists.
#pragma once

#include <set>
#include <string>

namespace testsupport {

// The bytes of a file; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// Writes the bytes, creating the folders on the way.
void WriteFile(const std::string& path, const std::string& content);

// Whether the path names a file or folder (links followed).
bool Exists(const std::string& path);

// Whether anything is at the path, a dangling link included.
bool PathExists(const std::string& path);

// The names in a folder ("." and ".." left out); empty when it cannot be read.
std::set<std::string> FolderNames(const std::string& dir);

}  // namespace testsupport
