// win.xpl's version resource, read back as Windows reads it for the file's
// properties: the numbers and the names come from the project's one version.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

// Loads the plug-in file's version block into memory and queries it in two ways: by text name for
// the strings, and at its root for the binary numbers. Both are compared with ZLV_VERSION. Query
// results point into the loaded block, so each test keeps the vector alive while it reads them. A
// failed load gives an empty vector, which the tests check before they query.
std::vector<char> versionInfo()
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(ZLV_WIN_PLUGIN_PATH, &ignored);
    std::vector<char> info(size);
    // A size of 0 means there is no resource to read, so the second call is skipped.
    if (size == 0 || !GetFileVersionInfoA(ZLV_WIN_PLUGIN_PATH, 0, size, info.data()))
        info.clear();
    return info;
}

// Major, minor and patch of a version's two words, as project() names them.
std::string dotted(DWORD high, DWORD low)
{
    // Each word holds two 16-bit numbers: 0x00010002 and 0x00030000 give "1.2.3". The low half of
    // the second word, the fourth number, is left out here and checked on its own.
    return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." +
           std::to_string(HIWORD(low));
}

struct VersionText {
    const char* name;
    const char* value;
    friend void PrintTo(const VersionText& c, std::ostream* os) { *os << c.name; }
};

class VersionResourceText : public ::testing::TestWithParam<VersionText> {};

TEST_P(VersionResourceText, HoldsTheProjectsValue)
{
    std::vector<char> info = versionInfo();
    ASSERT_FALSE(info.empty()) << ZLV_WIN_PLUGIN_PATH << " has no version resource";
    // The strings are filed under a language and code page in hexadecimal: 0409 is US English and
    // 04B0 is Unicode. A resource built with another pair would not be found under this key.
    const std::string key = std::string("\\StringFileInfo\\040904B0\\") + GetParam().name;
    char* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &length)) << key;
    EXPECT_EQ(std::string(value), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Names, VersionResourceText,
                         ::testing::Values(VersionText{"FileVersion", ZLV_VERSION},
                                           VersionText{"ProductVersion", ZLV_VERSION},
                                           VersionText{"ProductName", "Zelvane"},
                                           VersionText{"OriginalFilename", "win.xpl"}));

TEST(VersionResourceNumbers, AreTheProjectsVersion)
{
    std::vector<char> info = versionInfo();
    ASSERT_FALSE(info.empty()) << ZLV_WIN_PLUGIN_PATH << " has no version resource";
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    // Makes sure the block holds the whole structure before its fields are read.
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(dotted(fixed->dwFileVersionMS, fixed->dwFileVersionLS), ZLV_VERSION);
    EXPECT_EQ(dotted(fixed->dwProductVersionMS, fixed->dwProductVersionLS), ZLV_VERSION);
    EXPECT_EQ(LOWORD(fixed->dwFileVersionLS), 0u);
}

}  // namespace
