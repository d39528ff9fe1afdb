// libSystem as a Mac plug-in sees it, on Linux: one row a name the plug-in
// may import, each translating exactly what Darwin does differently (its
// open flags, its struct stat, its errno numbers, its arm64 variadic
// calls). A name with no row is an import nothing provides, and the load
// fails naming it, so a new libSystem call in the plug-in shows here first.
#pragma once

#include <string>

namespace zsim {

// The shim for a Mach-O symbol name of this CPU's slices ("_open",
// "_fstat$INODE64", "___error"), or null.
void* libSystemShim(const std::string& machOName);

// Core Foundation's names the 32-bit file imports ("_CFRelease"), served
// by our stand-in; null for a name it lacks.
void* coreFoundationShim(const std::string& machOName);

// Darwin's open flags as Linux's; false for a flag with no translation.
bool darwinOpenFlags(int darwin, int& linuxFlags);

// Linux's errno number as Darwin numbers it.
int darwinErrno(int linuxErrno);

}  // namespace zsim
