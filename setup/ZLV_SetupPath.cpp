#include "setup/ZLV_SetupPath.h"

#include <cstdio>
#include <cstring>

#include "XPLMPlugin.h"
#include "XPLMUtilities.h"
#include "items/ZLV_Parts.def"
#include "setup/ZLV_LogTexts.h"
#include "setup/ZLV_SetupSource.h"

#if ZLV_PATH_FORM == ZLV_PATH_FORM_MAC
#include <CoreFoundation/CoreFoundation.h>
#endif

char ZLV_PluginINIFile[ZLV_SETUP_PATH_SIZE];
bool ZLV_PluginINIFileIsUTF8;
bool ZLV_SetupFileBesidePlugin;

// The folder in the form the host's path comes in.
static const char kZLV_NativePluginFolder[] = "Resources/plugins/" ZLV_SETUP_FOLDER "/";
#if ZLV_PATH_FORM == ZLV_PATH_FORM_WINDOWS
static const char kZLV_LegacyPluginFolder[] = "Resources\\plugins\\" ZLV_SETUP_FOLDER "\\";
#elif ZLV_PATH_FORM == ZLV_PATH_FORM_MAC
static const char kZLV_LegacyPluginFolder[] = "Resources:plugins:" ZLV_SETUP_FOLDER ":";
#else
static const char kZLV_LegacyPluginFolder[] = "Resources/plugins/" ZLV_SETUP_FOLDER "/";
#endif

static const char kZLV_SetupFileName[] = ZLV_SETUP_FILE_NAME;

#if ZLV_PATH_FORM == ZLV_PATH_FORM_MAC
int ZLV_ConvertPath(const char* source, char* destination, int destinationSize)
{
    CFStringRef hfsPath = CFStringCreateWithCString(kCFAllocatorDefault, source, kCFStringEncodingMacRoman);
    if (hfsPath == nullptr) {
        return -1;
    }

    int result = -1;
    CFURLRef url = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, hfsPath, kCFURLHFSPathStyle, false);
    if (url != nullptr) {
        CFStringRef posixPath = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
        if (posixPath != nullptr) {
            if (CFStringGetCString(posixPath, destination, destinationSize, kCFStringEncodingMacRoman)) {
                result = 0;
            }
            CFRelease(posixPath);
        }
        CFRelease(url);
    }
    CFRelease(hfsPath);
    return result;
}
#endif

// Asks the host to name files natively, which it then does for this plug-in
// from the next call on. The 32-bit Mac form predates the feature and keeps
// the colon path.
static bool ZLV_EnableNativePaths()
{
#if ZLV_PATH_FORM == ZLV_PATH_FORM_MAC
    return false;
#else
    if (!XPLMHasFeature("XPLM_USE_NATIVE_PATHS"))
        return false;
    XPLMEnableFeature("XPLM_USE_NATIVE_PATHS", 1);
    return true;
#endif
}

void ZLV_BuildSetupFilePath()
{
    const bool nativePaths = ZLV_EnableNativePaths();
    ZLV_PluginINIFileIsUTF8 = nativePaths;
#if ZLV_PATH_FORM == ZLV_PATH_FORM_MAC64
    // Without native paths the host gives a colon path, which this form has
    // no Core Foundation to convert.
    if (!nativePaths) {
        ZLV_PluginINIFile[0] = '\0';
        XPLMDebugString(ZLV_LOG_NO_NATIVE_PATHS "\n");
        return;
    }
#endif
    const char* folder = nativePaths ? kZLV_NativePluginFolder : kZLV_LegacyPluginFolder;

    // The host may fill the whole buffer; a root with no NUL inside it is
    // longer than any path we can hold.
    char root[ZLV_SETUP_PATH_SIZE];
    root[0] = '\0';
    XPLMGetSystemPath(root);
    bool rootFits = memchr(root, '\0', sizeof root) != nullptr;

    // A cut path would name some other file, so a path that does not fit is
    // dropped whole; opening "" then fails and the file is reported missing.
    int length = -1;
    if (rootFits) {
        length = snprintf(ZLV_PluginINIFile, sizeof ZLV_PluginINIFile, "%s%s%s", root, folder,
                          kZLV_SetupFileName);
    }
    if (length < 0 || length >= static_cast<int>(sizeof ZLV_PluginINIFile)) {
        ZLV_PluginINIFile[0] = '\0';
        XPLMDebugString(ZLV_LOG_PATH_TOO_LONG "\n");
        return;
    }

#if ZLV_PATH_FORM == ZLV_PATH_FORM_MAC
    // The host speaks HFS paths but the file is opened through the POSIX
    // layer. Left unconverted, the colon path simply fails to open.
    char converted[ZLV_SETUP_PATH_SIZE];
    if (ZLV_ConvertPath(ZLV_PluginINIFile, converted, static_cast<int>(sizeof converted)) == 0) {
        snprintf(ZLV_PluginINIFile, sizeof ZLV_PluginINIFile, "%s", converted);
    } else {
        XPLMDebugString(ZLV_LOG_PATH_NOT_CONVERTED "\n");
    }
#endif
}

// The host fills each text of XPLMGetPluginInfo into 256 bytes.
static const int kZLV_HostTextSize = 256;

static bool ZLV_IsSeparator(char c)
{
#if ZLV_PATH_FORM == ZLV_PATH_FORM_WINDOWS
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
}

// The folders of the fat plug-in layout, one per platform and word size,
// inside the plug-in's own folder.
static const char* const kZLV_FatFolders[] = {"32", "64", "win_x64", "mac_x64", "lin_x64"};

static bool ZLV_IsFatFolder(const char* name, size_t length)
{
    for (const char* fat : kZLV_FatFolders)
        if (strlen(fat) == length && strncmp(fat, name, length) == 0)
            return true;
    return false;
}

bool ZLV_PluginFolder(const char* pluginPath, char* folder, int folderSize)
{
    // The folder ends just after the last separator; no separator, no folder.
    size_t end = 0;
    for (size_t i = 0; pluginPath[i] != '\0'; ++i)
        if (ZLV_IsSeparator(pluginPath[i]))
            end = i + 1;
    if (end == 0)
        return false;

    // The folder's own name runs from the separator before it.
    size_t start = end - 1;
    while (start > 0 && !ZLV_IsSeparator(pluginPath[start - 1]))
        --start;
    if (ZLV_IsFatFolder(pluginPath + start, end - 1 - start)) {
        if (start == 0)
            return false;  // "64/lin.xpl": the plug-in folder is not named
        end = start;
    }
    if (folderSize <= 0 || end >= static_cast<size_t>(folderSize))
        return false;
    memcpy(folder, pluginPath, end);
    folder[end] = '\0';
    return true;
}

bool ZLV_SameFolder(const char* a, const char* b)
{
    for (;; ++a, ++b) {
#if ZLV_PATH_FORM == ZLV_PATH_FORM_WINDOWS
        if (ZLV_IsSeparator(*a) && ZLV_IsSeparator(*b))
            continue;
        const char ca = (*a >= 'a' && *a <= 'z') ? static_cast<char>(*a - 'a' + 'A') : *a;
        const char cb = (*b >= 'a' && *b <= 'z') ? static_cast<char>(*b - 'a' + 'A') : *b;
#else
        const char ca = *a, cb = *b;
#endif
        if (ca != cb)
            return false;
        if (ca == '\0')
            return true;
    }
}

bool ZLV_SetupFileExists(const char* path)
{
    // Opened as the read will open it (on Windows through the wide API, in
    // the encoding the host's paths come in), with no FILE and so no heap.
    const ZLV_FileHandle file =
        ZLV_OpenRegularFile(path, ZLV_PluginINIFileEncoding());
    if (file == ZLV_NoFile)
        return false;
    ZLV_CloseFile(file);
    return true;
}

// The plug-in's own file in the form the setup file's path has (the host
// names it as it names its root), or false when the host's answer cannot be
// trusted whole.
static bool ZLV_PluginFilePath(char* path, int pathSize)
{
    char hostPath[kZLV_HostTextSize * 2];
    memset(hostPath, 0, sizeof hostPath);
    XPLMGetPluginInfo(XPLMGetMyID(), nullptr, hostPath, nullptr, nullptr);
    // A path the host had to cut at its 256 bytes would name some other
    // file; 255 characters may be such a cut.
    const void* end = memchr(hostPath, '\0', kZLV_HostTextSize - 1);
    if (end == nullptr || hostPath[0] == '\0')
        return false;
#if ZLV_PATH_FORM == ZLV_PATH_FORM_MAC
    // The host names its files as it names its root: the colon form.
    return ZLV_ConvertPath(hostPath, path, pathSize) == 0;
#else
    const int length = snprintf(path, static_cast<size_t>(pathSize), "%s", hostPath);
    return length >= 0 && length < pathSize;
#endif
}

void ZLV_FindSetupFile()
{
    ZLV_SetupFileBesidePlugin = false;
    // The simulator's file, when it is there, comes first, and then the
    // host is not even asked where the plug-in lies.
    if (ZLV_PluginINIFile[0] != '\0' && ZLV_SetupFileExists(ZLV_PluginINIFile))
        return;
#if ZLV_PATH_FORM == ZLV_PATH_FORM_MAC64
    // Without native paths the plug-in's own path comes in the colon form
    // too, which this form cannot convert.
    if (!ZLV_PluginINIFileIsUTF8)
        return;
#endif

    char pluginPath[ZLV_SETUP_PATH_SIZE];
    char folder[ZLV_SETUP_PATH_SIZE];
    if (!ZLV_PluginFilePath(pluginPath, static_cast<int>(sizeof pluginPath)) ||
        !ZLV_PluginFolder(pluginPath, folder, static_cast<int>(sizeof folder)))
        return;
    // Loaded from the simulator's own plugins folder, the plug-in has looked
    // where it stands already; there is nothing more to try.
    char triedFolder[ZLV_SETUP_PATH_SIZE];
    if (ZLV_PluginFolder(ZLV_PluginINIFile, triedFolder, static_cast<int>(sizeof triedFolder)) &&
        ZLV_SameFolder(folder, triedFolder))
        return;

    char beside[ZLV_SETUP_PATH_SIZE];
    const int length = snprintf(beside, sizeof beside, "%s%s", folder, kZLV_SetupFileName);
    if (length < 0 || length >= static_cast<int>(sizeof beside) || !ZLV_SetupFileExists(beside))
        return;
    // The simulator's path is given up only for a file that is there, so
    // that without either the log says, as ever, that none was found.
    snprintf(ZLV_PluginINIFile, sizeof ZLV_PluginINIFile, "%s", beside);
    ZLV_SetupFileBesidePlugin = true;
}

void ZLV_LogSetupFileLocation()
{
    if (!ZLV_SetupFileBesidePlugin)
        return;
    char line[ZLV_SETUP_PATH_SIZE + 32];
    snprintf(line, sizeof line, "%s%s\n", ZLV_LOG_SETUP_FILE, ZLV_PluginINIFile);
    XPLMDebugString(line);
}
