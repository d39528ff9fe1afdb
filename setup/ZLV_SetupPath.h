// Where the setup file lives: the host's root folder, then the plug-in's own
// folder inside the host's plugins folder, then "Zelvane.ini".
#ifndef ZLV_SETUPPATH_H
#define ZLV_SETUPPATH_H

// How the path is spelled; one is picked per build. The Mac form (the 32-bit
// Mac plug-in's) is the host's colon-separated path, converted to a POSIX
// path before use; the 64-bit Mac form is the POSIX path itself.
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
// for the rest of it.
extern char ZLV_PluginINIFile[ZLV_SETUP_PATH_SIZE];

// Fills ZLV_PluginINIFile; called once at start-up, before the setup file is
// read. Logs one line when the path is too long or, on the Mac, cannot be
// converted (the colon-separated path is then kept).
void ZLV_BuildSetupFilePath();

#if ZLV_PATH_FORM == ZLV_PATH_FORM_MAC
// Converts a full HFS (colon-separated) path to a POSIX path of at most
// destinationSize bytes, NUL included. Returns 0 on success, -1 on failure.
int ZLV_ConvertPath(const char* source, char* destination, int destinationSize);
#endif

#endif
