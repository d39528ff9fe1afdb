/* A small stand-in for the part of Core Foundation that the plug-in's Mac
 * path conversion uses, so that conversion builds and runs off the Mac.
 * Names, types and call shapes are those of the Mac framework; only the
 * behaviour the plug-in relies on is modelled:
 *   - strings made from and copied out as Mac Roman or UTF-8 text;
 *   - file-system URLs made from full HFS (colon-separated) or POSIX paths,
 *     and their POSIX path copied back out;
 *   - CFRelease of what those calls made.
 * Everything else of the framework is absent. The ZLVCF_ hooks at the end are
 * ours, for tests, and do not exist on a Mac. */
#ifndef ZLV_COREFOUNDATION_STANDIN_H
#define ZLV_COREFOUNDATION_STANDIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned char Boolean;
typedef long CFIndex;
typedef uint32_t CFStringEncoding;

typedef const void* CFTypeRef;
typedef const struct ZLVCF_Allocator* CFAllocatorRef;
typedef const struct ZLVCF_String* CFStringRef;
typedef const struct ZLVCF_URL* CFURLRef;

/* The only allocator: a null reference, as on the Mac. A file that calls the
 * Mac's own framework through these declarations (the 32-bit mac.xpl built
 * off the Mac) defines ZLVCF_DEFAULT_ALLOCATOR_IS_NULL and gets the null
 * constant itself, which is what the framework's kCFAllocatorDefault holds:
 * so the file reads no data of the framework's, which its linker could not
 * bind. */
#ifdef ZLVCF_DEFAULT_ALLOCATOR_IS_NULL
#define kCFAllocatorDefault ((CFAllocatorRef)0)
#else
extern const CFAllocatorRef kCFAllocatorDefault;
#endif

enum {
    kCFStringEncodingMacRoman = 0,
    kCFStringEncodingUTF8 = 0x08000100
};

typedef CFIndex CFURLPathStyle;
enum {
    kCFURLPOSIXPathStyle = 0,
    kCFURLHFSPathStyle = 1
};

/* Makes a string from NUL-terminated text in the given encoding; NULL when
 * the text is not valid in it or the encoding is not one of the two above. */
CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* cStr, CFStringEncoding encoding);

/* Makes a file URL from a path in the given style. HFS paths must be full
 * ("Volume:folder:file"); an empty path, a relative HFS path (no colon, or
 * a leading colon) or a parent step ("::") gives NULL. */
CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef allocator, CFStringRef filePath,
                                       CFURLPathStyle pathStyle, Boolean isDirectory);

/* The URL's path as a new string; only the POSIX style is offered, any other
 * gives NULL. */
CFStringRef CFURLCopyFileSystemPath(CFURLRef anURL, CFURLPathStyle pathStyle);

/* Copies the text and its NUL into buffer; false, with buffer untouched,
 * when they do not fit in bufferSize bytes or a character has no code in
 * the encoding. */
Boolean CFStringGetCString(CFStringRef theString, char* buffer, CFIndex bufferSize, CFStringEncoding encoding);

/* Ends an object made by one of the calls above. Releasing NULL or anything
 * not live aborts, as a double release would on the Mac sooner or later. */
void CFRelease(CFTypeRef cf);

/* Test hooks. */

/* Objects made and not yet released. */
long ZLVCF_LiveObjectCount(void);

/* HFS name of the startup volume, as UTF-8 text; its paths map to "/", those
 * of every other volume to "/Volumes/NAME". NULL restores "Macintosh HD". */
void ZLVCF_SetStartupVolume(const char* name);

/* Makes the creation call n + 1 from now (counting CFStringCreateWithCString,
 * CFURLCreateWithFileSystemPath and CFURLCopyFileSystemPath) return NULL,
 * once; -1 switches this off. */
void ZLVCF_FailCreationAfter(int n);

#ifdef __cplusplus
}
#endif

#endif
