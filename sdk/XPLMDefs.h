// Zelvane's own declarations of the simulator's plug-in interface: the types,
// constants and linkage the plug-in and our simulated host share. They match
// the simulator's binary interface, so the plug-in sources build unchanged
// against the simulator's own SDK (see ZLV_XPLM_SDK_DIR in CMakeLists.txt).
#ifndef ZLV_SDK_XPLMDEFS_H
#define ZLV_SDK_XPLMDEFS_H

#ifdef __cplusplus
#define ZLV_EXTERN_C extern "C"
#else
#define ZLV_EXTERN_C
#endif

// Entry points the host looks up by name in a plug-in library.
#if defined(_WIN32)
#define PLUGIN_API ZLV_EXTERN_C __declspec(dllexport)
#else
#define PLUGIN_API ZLV_EXTERN_C __attribute__((visibility("default")))
#endif

// Functions the host offers. On Windows they come from the host's SDK
// library; elsewhere the host process itself provides them at load time.
#if defined(_WIN32)
#if defined(XPLM_HOST_BUILD)
#define XPLM_API ZLV_EXTERN_C __declspec(dllexport)
#else
#define XPLM_API ZLV_EXTERN_C __declspec(dllimport)
#endif
#else
#define XPLM_API ZLV_EXTERN_C __attribute__((visibility("default")))
#endif

typedef int XPLMPluginID;
#define XPLM_NO_PLUGIN_ID (-1)
#define XPLM_PLUGIN_XPLANE (0)

// Modifier bits that go with a virtual key.
typedef int XPLMKeyFlags;
enum {
    xplm_ShiftFlag = 1,
    xplm_OptionAltFlag = 2,
    xplm_ControlFlag = 4,
    xplm_DownFlag = 8,
    xplm_UpFlag = 16
};

// Virtual-key codes (the subset with fixed values the plug-in and host use).
#define XPLM_VK_BACK 0x08
#define XPLM_VK_TAB 0x09
#define XPLM_VK_CLEAR 0x0C
#define XPLM_VK_RETURN 0x0D
#define XPLM_VK_ESCAPE 0x1B
#define XPLM_VK_SPACE 0x20
#define XPLM_VK_0 0x30
#define XPLM_VK_A 0x41
#define XPLM_VK_NUMPAD0 0x60
#define XPLM_VK_F1 0x70
#define XPLM_VK_EQUAL 0xB0
#define XPLM_VK_NUMPAD_EQ 0xBD

#endif
