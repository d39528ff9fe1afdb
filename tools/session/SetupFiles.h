// Where the tools find the plug-in and put its setup file, and how they
// read and write the files they are given: as start-up reads its setup
// file, a regular file only, never waited on, every write looked at.
#pragma once

#include <string>

#include "sim/Host.h"

namespace zsim {

// The plug-in beside this program, where the tools' install puts it
// (lib/zelvane/64 beside bin/), or in a plug-in folder laid out beside it;
// the first of those that exists.
std::string defaultPluginPath();

// Writes `text` as Zelvane.ini where the plug-in under `root` reads it.
// Returns false, with the reason in `error`, when it cannot.
bool installSetupText(const std::string& root, const std::string& text, std::string& error);
// Writes `text` as the file at `path` in a session's own root, its folders
// made; what stands there is replaced, never written through.
bool writeRootFile(const std::string& path, const std::string& text, std::string& error);
bool setupFileInstalled(const std::string& root);
// The sample Zelvane.ini built into the program.
bool installSampleSetup(const std::string& root, std::string& error);
// A file's bytes, read as start-up reads the setup file: only from a
// regular file (opened without waiting, asked of the opened file), and no
// more than one byte past `limit`. False, with the reason in `error` (which
// names the file as `what`, "script"), when it is no regular file or a read
// fails.
bool readRegularFile(const std::string& path, const std::string& what, long limit, std::string& text,
                     std::string& error);
// A setup file's bytes, as the plug-in will read them: only from a regular
// file, and no more than one byte past the most the plug-in reads.
bool readSetupFile(const std::string& path, std::string& text, std::string& error);
// A script's bounds: far past any session, short of what would take the
// machine's memory.
const long kScriptLimit = 1024L * 1024L;
const std::size_t kScriptLineLimit = 4096;
// Whether the file at `path` may be handed to the loader: a regular file,
// or nothing there (the loader then says so). A FIFO, a device or a folder
// is refused, with the reason in `error`, rather than waited on.
bool pluginFileLoadable(const std::string& path, std::string& error);
// Whether `root` is a folder to read a simulator's files from.
bool rootReadable(const std::string& root, std::string& error);
// Puts into the host's own root what the plug-in would read from the root
// `given`: its setup file, copied under the setup file's rules, or none
// where the plug-in would find none. Writes nothing in `given`.
bool mirrorRootSetup(const std::string& given, Host& host, std::string& error);
// Writes `text` into the file at `path`, a regular file or a new one,
// never waiting on it; false, with the reason in `error`, when any of the
// write fails.
bool writeOutputFile(const std::string& path, const std::string& text, std::string& error);
// Where the plug-in under `root` reads its setup file.
std::string setupFilePath(const std::string& root);

}  // namespace zsim
