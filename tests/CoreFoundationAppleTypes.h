// The Core Foundation stand-in's types as Apple's framework has them: the
// 32-bit mac.xpl calls the real framework through the stand-in's header.
// Included by test_corefoundation and, in the maci386 build, compiled for
// the i386 Mac itself (corefoundation_types_i386).
#ifndef ZLV_TESTS_COREFOUNDATIONAPPLETYPES_H
#define ZLV_TESTS_COREFOUNDATIONAPPLETYPES_H

#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>
#include <type_traits>

static_assert(std::is_same_v<CFIndex, long>, "CFIndex is a long on the Mac");
static_assert(std::is_same_v<Boolean, unsigned char>, "Boolean is an unsigned char on the Mac");
static_assert(std::is_same_v<CFURLPathStyle, CFIndex>, "CFURLPathStyle is a CFIndex on the Mac");
static_assert(std::is_same_v<CFStringEncoding, std::uint32_t>, "CFStringEncoding is a UInt32 on the Mac");
static_assert(kCFStringEncodingMacRoman == 0 && kCFStringEncodingUTF8 == 0x08000100,
              "the Mac's codes for Mac Roman and UTF-8");
static_assert(kCFURLPOSIXPathStyle == 0 && kCFURLHFSPathStyle == 1, "the Mac's codes for the path styles");

#endif
