// Where the setup file lives: the host's root folder, then the plug-in's own
// folder inside the host's plugins folder, then "Zelvane.ini"; and, where
// that folder holds none, the folder the plug-in was loaded from, so that an
// aircraft can carry its own.
#ifndef ZLV_SETUPPATH_H
#define ZLV_SETUPPATH_H

#include "setup/ZLV_SetupSource.h"

// How the path is spelled; one is picked per build. The Windows, Linux and
// 64-bit Mac forms ask the host for native paths (UTF-8, "/" between
// folders) and use its path as it comes; without them Windows and Linux take
// the host's older forms (Windows: the ANSI code page and backslashes), and
// the 64-bit Mac form reads no setup file. The Mac form (the 32-bit Mac
// plug-in's) takes the host's colon-separated path and converts it to a
// POSIX path with Core Foundation.
#define ZLV_PATH_FORM_WINDOWS 1
#define ZLV_PATH_FORM_MAC 2
#define ZLV_PATH_FORM_LINUX 3
#define ZLV_PATH_FORM_MAC64 4

#ifndef ZLV_PATH_FORM
#if defined(_WIN32)
#define ZLV_PATH_FORM ZLV_PATH_FORM_WINDOWS
#elif defined(__APPLE__) && defined(__LP64__)
#define ZLV_PATH_FORM ZLV_PATH_FORM_MAC64
#elif defined(__APPLE__)
#define ZLV_PATH_FORM ZLV_PATH_FORM_MAC
#else
#define ZLV_PATH_FORM ZLV_PATH_FORM_LINUX
#endif
#endif

#if ZLV_PATH_FORM != ZLV_PATH_FORM_WINDOWS && ZLV_PATH_FORM != ZLV_PATH_FORM_MAC && \
    ZLV_PATH_FORM != ZLV_PATH_FORM_LINUX && ZLV_PATH_FORM != ZLV_PATH_FORM_MAC64
#error "ZLV_PATH_FORM must be ZLV_PATH_FORM_WINDOWS, ZLV_PATH_FORM_MAC, ZLV_PATH_FORM_LINUX or ZLV_PATH_FORM_MAC64"
#endif

// The host writes its root path, NUL included, into a buffer of this size,
// and the whole setup-file path has to fit in one as well.
enum { ZLV_SETUP_PATH_SIZE = 512 };

// The setup file's full path; empty when the host's root path leaves no room
// for the rest of it (or, in the 64-bit Mac form, gives no native path).
extern char ZLV_PluginINIFile[ZLV_SETUP_PATH_SIZE];

// Whether ZLV_PluginINIFile is UTF-8, which it is whenever the host gave a
// native path; otherwise it is in the host's older encoding (on Windows the
// ANSI code page).
extern bool ZLV_PluginINIFileIsUTF8;

// The encoding ZLV_PluginINIFile is opened in, from ZLV_PluginINIFileIsUTF8.
inline ZLV_PathEncoding ZLV_PluginINIFileEncoding()
{
    return ZLV_PluginINIFileIsUTF8 ? ZLV_PathUTF8 : ZLV_PathSystem;
}

// Fills ZLV_PluginINIFile; called at start-up and at every reload, before
// the setup file is read, and first enables native paths where the form asks for them. Logs
// one line when the path is too long, when the 64-bit Mac form gets no native
// path, or when the Mac form cannot convert it (the colon-separated path is
// then kept).
void ZLV_BuildSetupFilePath();

// Where ZLV_PluginINIFile names no file, looks in the plug-in's own folder
// (see ZLV_PluginFolder) and, when a Zelvane.ini is there and that folder is
// not the one already tried, puts its path in ZLV_PluginINIFile. Called at
// start-up and at every reload, after ZLV_BuildSetupFilePath; the 64-bit Mac
// form without native paths looks nowhere.
void ZLV_FindSetupFile();

// True once ZLV_FindSetupFile has chosen the file beside the plug-in.
extern bool ZLV_SetupFileBesidePlugin;

// Writes "Zelvane - setup file FILE" when the file read is the one beside
// the plug-in; nothing otherwise. Comes before every read of the file.
void ZLV_LogSetupFileLocation();

// The plug-in folder of the plug-in file at pluginPath (a path in the form
// the host's root comes in, converted as it is), ending in its separator: the folder holding the
// file, or that folder's parent when it is one of the fat plug-in layout's
// folders ("32", "64", "win_x64", "mac_x64", "lin_x64"). False when the path
// has no such folder or the folder does not fit folderSize.
bool ZLV_PluginFolder(const char* pluginPath, char* folder, int folderSize);

// Whether two folders, each ending in its separator, are the same folder as
// this platform names them: on Windows either separator and either case.
bool ZLV_SameFolder(const char* a, const char* b);

// Whether a regular file that can be opened is at path, a path in the
// encoding ZLV_PluginINIFile has; a folder, a FIFO or a device is none.
bool ZLV_SetupFileExists(const char* path);

#if ZLV_PATH_FORM == ZLV_PATH_FORM_MAC
// Converts a full HFS (colon-separated) path to a POSIX path of at most
// destinationSize bytes, NUL included. Returns 0 on success, -1 on failure.
int ZLV_ConvertPath(const char* source, char* destination, int destinationSize);
#endif

#endif
