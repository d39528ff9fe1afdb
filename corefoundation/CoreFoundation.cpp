// Stand-in for the few Core Foundation calls of the plug-in's Mac path
// conversion. Strings hold Unicode code points; URLs hold their POSIX path.
#include "CoreFoundation/CoreFoundation.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// Only this file defines the layout. Callers hold a pointer to an incomplete type, so they can
// pass a string around but not read it.
struct ZLVCF_String {
    std::u32string text;
};

struct ZLVCF_URL {
    std::u32string posixPath;
};

extern "C" const CFAllocatorRef kCFAllocatorDefault = nullptr;

namespace {

enum class Kind { String, URL };

// Every object made and not yet released, so misuse (a stale or foreign
// reference) is caught at once instead of corrupting memory.
std::map<const void*, Kind>& LiveObjects()
{
    // Built at the first call, so the map is ready even for a creation call made while other
    // files' globals are still being set up.
    static std::map<const void*, Kind> live;
    return live;
}

// Empty until a test names another startup volume, so a conversion with the
// default one leaves no heap behind, as Core Foundation would not.
std::u32string& StartupVolumeOverride()
{
    static std::u32string name;
    return name;
}

bool IsStartupVolume(const std::u32string& name)
{
    const std::u32string& other = StartupVolumeOverride();
    // The match is exact, case included. Once another name is set, "Macintosh HD" is an ordinary
    // volume and maps to "/Volumes/Macintosh HD".
    return other.empty() ? name == U"Macintosh HD" : name == other;
}

// Negative means the hook is off, 0 means the next creation call fails, and a positive n lets n
// calls through first.
int gCreationsBeforeFailure = -1;

[[noreturn]] void Misuse(const char* call, const char* what)
{
    std::fprintf(stderr, "CoreFoundation stand-in: %s: %s\n", call, what);
    std::abort();
}

// Applies the test hook to one creation call; false means this call fails.
bool CreationAllowed()
{
    // With the count set to 2, two calls pass (2 to 1, 1 to 0) and the third fails. It also resets
    // the count to -1, so later calls pass again.
    if (gCreationsBeforeFailure == 0) {
        gCreationsBeforeFailure = -1;
        return false;
    }
    if (gCreationsBeforeFailure > 0) {
        --gCreationsBeforeFailure;
    }
    return true;
}

// Looks the address up before anything reads through it, so a released reference is not
// dereferenced. Null is never in the map and aborts here as well, and the kind test stops a URL
// from being read as a string.
const ZLVCF_String* LiveString(CFStringRef ref, const char* call)
{
    auto it = LiveObjects().find(ref);
    if (it == LiveObjects().end() || it->second != Kind::String) {
        Misuse(call, "argument is not a live string");
    }
    return ref;
}

const ZLVCF_URL* LiveURL(CFURLRef ref, const char* call)
{
    auto it = LiveObjects().find(ref);
    if (it == LiveObjects().end() || it->second != Kind::URL) {
        Misuse(call, "argument is not a live URL");
    }
    return ref;
}

// Registers the object as it is made, since the other calls accept only what the map holds. The
// caller owns the result and must end it with CFRelease.
CFStringRef NewString(std::u32string text)
{
    ZLVCF_String* s = new ZLVCF_String{std::move(text)};
    LiveObjects()[s] = Kind::String;
    return s;
}

CFURLRef NewURL(std::u32string posixPath)
{
    ZLVCF_URL* u = new ZLVCF_URL{std::move(posixPath)};
    LiveObjects()[u] = Kind::URL;
    return u;
}

// Mac Roman 0x80 to 0xFF; the low half is ASCII.
const char16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,  // 80
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,  // 88
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,  // 90
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,  // 98
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,  // A0
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,  // A8
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,  // B0
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,  // B8
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,  // C0
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,  // C8
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,  // D0
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,  // D8
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,  // E0
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,  // E8
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,  // F0
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,  // F8
};

std::u32string DecodeMacRoman(const unsigned char* bytes)
{
    std::u32string text;
    for (; *bytes != 0; ++bytes) {
        // The bytes must be unsigned for this index to work: 0x8E gives entry 14, U+00E9. Every
        // byte from 0x80 up has an entry, so decoding cannot fail.
        text += *bytes < 0x80 ? char32_t(*bytes) : char32_t(kMacRomanHigh[*bytes - 0x80]);
    }
    return text;
}

// Reverses DecodeMacRoman by searching the table: U+00E9 is found at entry 14 and becomes 0x8E. On
// false, out may already hold the characters before the one without a code, so the caller must
// discard it.
bool EncodeMacRoman(const std::u32string& text, std::string& out)
{
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        int code = -1;
        for (int i = 0; i < 128; ++i) {
            if (kMacRomanHigh[i] == c) {
                code = 0x80 + i;
                break;
            }
        }
        if (code < 0) {
            return false;
        }
        out += static_cast<char>(code);
    }
    return true;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool DecodeUTF8(const unsigned char* bytes, std::u32string& text)
{
    while (*bytes != 0) {
        unsigned char lead = *bytes++;
        if (lead < 0x80) {
            text += char32_t(lead);
            continue;
        }
        int extra = 0;
        if ((lead & 0xE0) == 0xC0) {
            extra = 1;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
        } else {
            return false;
        }
        static const char32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};
        // Keeps the payload bits of the lead byte: five for one extra byte, four for two, three
        // for three. For E2 82 AC, c goes from 2 to 0x82 and then to 0x20AC.
        char32_t c = lead & (0x3F >> extra);
        for (int i = 0; i < extra; ++i) {
            unsigned char next = *bytes;
            if ((next & 0xC0) != 0x80) {
                return false;  // also stops at the NUL of a cut-off sequence
            }
            c = (c << 6) | (next & 0x3F);
            ++bytes;
        }
        // An overlong form decodes to less than the smallest value its length is needed for: C0 80
        // gives 0, below 0x80.
        if (c < kSmallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            return false;
        }
        text += c;
    }
    return true;
}

// Does not check its input. It relies on the strings having come through the decoders, which yield
// no surrogates and nothing past U+10FFFF.
std::string EncodeUTF8(const std::u32string& text)
{
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// A full HFS path names its volume first; the startup volume is mounted at
// "/", every other one under "/Volumes". HFS allows "/" inside a name and
// POSIX allows ":", so the two swap. A trailing colon only marks a folder.
bool HFSToPOSIX(const std::u32string& hfs, std::u32string& posix)
{
    if (hfs.empty() || hfs[0] == U':' || hfs.find(U':') == std::u32string::npos) {
        return false;
    }
    std::u32string body = hfs;
    // Removes one colon only, so "Disk:a::" still ends in an empty name and is refused below. The
    // body cannot become empty, as its first character is not a colon.
    if (body.back() == U':') {
        body.pop_back();
    }

    std::vector<std::u32string> names;
    size_t start = 0;
    for (;;) {
        size_t colon = body.find(U':', start);
        // For the last name colon is npos, and substr cuts the oversized count to what is left.
        names.push_back(body.substr(start, colon - start));
        if (colon == std::u32string::npos) {
            break;
        }
        start = colon + 1;
    }

    // "Macintosh HD:a:b/c:" becomes "/a/b:c" with the default startup volume, and "Disk:a" becomes
    // "/Volumes/Disk/a".
    posix.clear();
    for (size_t i = 0; i < names.size(); ++i) {
        std::u32string name = names[i];
        if (name.empty()) {
            return false;  // a parent step, which this stand-in does not model
        }
        // Only the first name is a volume, so a folder deeper down with the same name is kept. The
        // test comes before the swap because the startup volume is given in its HFS spelling.
        if (i == 0 && IsStartupVolume(name)) {
            continue;
        }
        for (char32_t& c : name) {
            if (c == U'/') {
                c = U':';
            }
        }
        posix += (i == 0 ? U"/Volumes/" : U"/") + name;
    }
    // The startup volume alone, as in "Macintosh HD:", adds nothing in the loop and stands for the
    // root.
    if (posix.empty()) {
        posix.push_back(U'/');
    }
    return true;
}

}  // namespace

extern "C" {

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* cStr, CFStringEncoding encoding)
{
    // The hook is asked first, so a call with a null text still uses up one count.
    if (!CreationAllowed() || cStr == nullptr) {
        return nullptr;
    }
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(cStr);
    std::u32string text;
    if (encoding == kCFStringEncodingMacRoman) {
        text = DecodeMacRoman(bytes);
    } else if (encoding != kCFStringEncodingUTF8 || !DecodeUTF8(bytes, text)) {
        return nullptr;
    }
    return NewString(std::move(text));
}

// A POSIX path is stored as given, relative or not. The directory flag is ignored, so it adds no
// trailing slash.
CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef filePath, CFURLPathStyle pathStyle, Boolean)
{
    const ZLVCF_String* path = LiveString(filePath, "CFURLCreateWithFileSystemPath");
    if (!CreationAllowed() || path->text.empty()) {
        return nullptr;
    }
    std::u32string posix;
    if (pathStyle == kCFURLPOSIXPathStyle) {
        posix = path->text;
    } else if (pathStyle != kCFURLHFSPathStyle || !HFSToPOSIX(path->text, posix)) {
        return nullptr;
    }
    return NewURL(std::move(posix));
}

CFStringRef CFURLCopyFileSystemPath(CFURLRef anURL, CFURLPathStyle pathStyle)
{
    const ZLVCF_URL* url = LiveURL(anURL, "CFURLCopyFileSystemPath");
    if (!CreationAllowed() || pathStyle != kCFURLPOSIXPathStyle) {
        return nullptr;
    }
    // The string gets its own copy of the path, so it outlives the URL and needs its own
    // CFRelease.
    return NewString(url->posixPath);
}

// Encodes the whole text before touching buffer, so a failure leaves no partial copy. It makes no
// object, so the failure hook does not count it.
Boolean CFStringGetCString(CFStringRef theString, char* buffer, CFIndex bufferSize, CFStringEncoding encoding)
{
    const ZLVCF_String* s = LiveString(theString, "CFStringGetCString");
    std::string out;
    if (encoding == kCFStringEncodingMacRoman) {
        if (!EncodeMacRoman(s->text, out)) {
            return false;
        }
    } else if (encoding == kCFStringEncodingUTF8) {
        out = EncodeUTF8(s->text);
    } else {
        return false;
    }
    // Equal sizes fail too, because the NUL needs a byte: four bytes of text need a buffer of
    // five. The test for less than 1 must precede the cast, which would turn a negative size into
    // a huge one.
    if (buffer == nullptr || bufferSize < 1 || out.size() >= static_cast<size_t>(bufferSize)) {
        return false;
    }
    std::memcpy(buffer, out.c_str(), out.size() + 1);
    return true;
}

void CFRelease(CFTypeRef cf)
{
    auto it = LiveObjects().find(cf);
    if (it == LiveObjects().end()) {
        Misuse("CFRelease", cf == nullptr ? "NULL reference" : "object is not live");
    }
    // A void pointer cannot be deleted as such, so the recorded kind picks the type whose
    // destructor frees the text.
    if (it->second == Kind::String) {
        delete static_cast<const ZLVCF_String*>(cf);
    } else {
        delete static_cast<const ZLVCF_URL*>(cf);
    }
    LiveObjects().erase(it);
}

long ZLVCF_LiveObjectCount(void)
{
    return static_cast<long>(LiveObjects().size());
}

// Null leaves the text empty, which IsStartupVolume takes as the default name. URLs made earlier
// keep their path, since the volume is applied when a URL is made.
void ZLVCF_SetStartupVolume(const char* name)
{
    std::u32string text;
    if (name != nullptr && !DecodeUTF8(reinterpret_cast<const unsigned char*>(name), text)) {
        Misuse("ZLVCF_SetStartupVolume", "name is not UTF-8 text");
    }
    StartupVolumeOverride() = text;
}

void ZLVCF_FailCreationAfter(int n)
{
    // Replaces whatever count was still pending. Every negative value is stored as -1.
    gCreationsBeforeFailure = n < 0 ? -1 : n;
}

}  // extern "C"
