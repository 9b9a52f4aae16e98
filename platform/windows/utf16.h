// UTF-8, the program's own text, to and from UTF-16, the text of every Win32 call, and Win32's
// error codes as the errno values the program reads.
#pragma once

#include <string>
#include <string_view>

std::wstring Utf16(std::string_view utf8);
std::string Utf8(std::wstring_view utf16);
// A Win32 path made the program's: forward slashes, and without the \\?\ that
// GetFinalPathNameByHandleW puts in front.
std::string ProgramPath(std::wstring_view path);
// The errno for GetLastError()'s `error`.
int ErrnoFor(unsigned long error);
// Sets errno from GetLastError() and returns -1, for the calls that fail that way.
int FailFromLastError();
