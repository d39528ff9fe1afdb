// Where the setup file lives: the host's root folder, then the plug-in's own
// folder inside the host's plugins folder, then "Zelvane.ini".
#ifndef ZLV_SETUPPATH_H
#define ZLV_SETUPPATH_H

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

// Fills ZLV_PluginINIFile; called once at start-up, before the setup file is
// read, and first enables native paths where the form asks for them. Logs
// one line when the path is too long, when the 64-bit Mac form gets no native
// path, or when the Mac form cannot convert it (the colon-separated path is
// then kept).
void ZLV_BuildSetupFilePath();

#if ZLV_PATH_FORM == ZLV_PATH_FORM_MAC
// Converts a full HFS (colon-separated) path to a POSIX path of at most
// destinationSize bytes, NUL included. Returns 0 on success, -1 on failure.
int ZLV_ConvertPath(const char* source, char* destination, int destinationSize);
#endif

#endif
