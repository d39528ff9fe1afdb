#include "setup/ZLV_SetupPath.h"

#include <cstdio>
#include <cstring>

#include "XPLMPlugin.h"
#include "XPLMUtilities.h"

#if ZLV_PATH_FORM == ZLV_PATH_FORM_MAC
#include <CoreFoundation/CoreFoundation.h>
#endif

char ZLV_PluginINIFile[ZLV_SETUP_PATH_SIZE];
bool ZLV_PluginINIFileIsUTF8;

// The folder in the form the host's path comes in.
static const char kZLV_NativePluginFolder[] = "Resources/plugins/Zelvane/";
#if ZLV_PATH_FORM == ZLV_PATH_FORM_WINDOWS
static const char kZLV_LegacyPluginFolder[] = "Resources\\plugins\\Zelvane\\";
#elif ZLV_PATH_FORM == ZLV_PATH_FORM_MAC
static const char kZLV_LegacyPluginFolder[] = "Resources:plugins:Zelvane:";
#else
static const char kZLV_LegacyPluginFolder[] = "Resources/plugins/Zelvane/";
#endif

static const char kZLV_SetupFileName[] = "Zelvane.ini";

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
        XPLMDebugString("Zelvane - the simulator gives no native paths; setup file not read\n");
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
        XPLMDebugString("Zelvane - setup file path too long\n");
        return;
    }

#if ZLV_PATH_FORM == ZLV_PATH_FORM_MAC
    // The host speaks HFS paths but the file is opened through the POSIX
    // layer. Left unconverted, the colon path simply fails to open.
    char converted[ZLV_SETUP_PATH_SIZE];
    if (ZLV_ConvertPath(ZLV_PluginINIFile, converted, static_cast<int>(sizeof converted)) == 0) {
        snprintf(ZLV_PluginINIFile, sizeof ZLV_PluginINIFile, "%s", converted);
    } else {
        XPLMDebugString("Zelvane - Unable to convert ZLV_PluginINIFile path\n");
    }
#endif
}
