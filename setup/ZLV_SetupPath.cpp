#include "setup/ZLV_SetupPath.h"

#include <cstdio>
#include <cstring>

#include "XPLMUtilities.h"

#if ZLV_PATH_FORM == ZLV_PATH_FORM_MAC
#include <CoreFoundation/CoreFoundation.h>
#endif

char ZLV_PluginINIFile[ZLV_SETUP_PATH_SIZE];

#if ZLV_PATH_FORM == ZLV_PATH_FORM_WINDOWS
static const char kZLV_PluginFolder[] = "Resources\\plugins\\Zelvane\\";
#elif ZLV_PATH_FORM == ZLV_PATH_FORM_MAC
static const char kZLV_PluginFolder[] = "Resources:plugins:Zelvane:";
#else
static const char kZLV_PluginFolder[] = "Resources/plugins/Zelvane/";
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

void ZLV_BuildSetupFilePath()
{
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
        length = snprintf(ZLV_PluginINIFile, sizeof ZLV_PluginINIFile, "%s%s%s", root, kZLV_PluginFolder,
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
