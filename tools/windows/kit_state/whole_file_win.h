#pragma once
#include <string>

// The whole content of a file; false when it cannot be read.
bool ReadWholeFile(const std::wstring& path, std::string& bytes);
// Writes beside the name, flushes, then moves the file over the name: the
// name holds either its old content or the whole new one.
bool WriteWholeFile(const std::wstring& path, const std::string& bytes);
