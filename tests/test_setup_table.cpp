// The entry table after a parse is what clearing all of it first would
// leave, though a parse clears only the rows the one before it wrote: the
// entries read, each text padded with zeros to its 256 bytes, and every
// other row all zero. A file that cannot be opened changes nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "items/ZLV_Hotkeys.h"
#include "items/ZLV_Items.h"
#include "sim/Host.h"
#include "setup/ZLV_SetupFile.h"

namespace fs = std::filesystem;

namespace {

bool AllZero(const void* bytes, std::size_t size)
{
    const unsigned char* b = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < size; ++i)
        if (b[i] != 0)
            return false;
    return true;
}

// A text of the table as it must be: its characters, then zeros to the end.
void ExpectText(const char (&text)[ZLV_SetupTextSize], const std::string& want)
{
    EXPECT_EQ(std::string(text), want);
    EXPECT_TRUE(AllZero(text + want.size(), ZLV_SetupTextSize - want.size())) << want;
}

class SetupTable : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& text)
    {
        const fs::path path = fs::path(host.root()) / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    zsim::Host host;
};

TEST_F(SetupTable, HoldsTheLastParseAloneWhateverCameBefore)
{
    std::string big = "[CONFIG]\n";
    for (int i = 0; i < 750; ++i)
        big += "Spare Door 3 Hot Key = F" + std::to_string(1 + i % 24) + "\n; a comment\n";
    // 750 entries fill rows 0 to 749.
    ASSERT_EQ(ZLV_ParseSetupFile(write("big.ini", big).c_str()), ZLV_SetupApplied);
    ASSERT_NE(ZLV_IniSectionData[749].Section[0], '\0');
    ASSERT_EQ(ZLV_IniSectionData[750].Section[0], '\0');

    const std::string small =
        write("small.ini", "[con fig]\nTail Stairs HotKey = f5\nTAILSTAIRSTRANSITTIME = 0.05\n");
    ASSERT_EQ(ZLV_ParseSetupFile(small.c_str()), ZLV_SetupApplied);
    ExpectText(ZLV_IniSectionData[0].Section, "CONFIG");
    ExpectText(ZLV_IniSectionData[0].Key, "TAILSTAIRSHOTKEY");
    ExpectText(ZLV_IniSectionData[0].Value, "F5");
    ExpectText(ZLV_IniSectionData[1].Key, "TAILSTAIRSTRANSITTIME");
    ExpectText(ZLV_IniSectionData[1].Value, "0.05");
    EXPECT_TRUE(AllZero(&ZLV_IniSectionData[2], sizeof(SetupEntry) * (ZLV_SetupEntryCount - 2)));

    // Nothing to open: the table stays as the last parse left it.
    SetupEntry before[2];
    std::memcpy(before, ZLV_IniSectionData, sizeof before);
    EXPECT_EQ(ZLV_ParseSetupFile((host.root() + "missing.ini").c_str()), ZLV_SetupNoFile);
    EXPECT_EQ(std::memcmp(before, ZLV_IniSectionData, sizeof before), 0);

    ASSERT_EQ(ZLV_ParseSetupFile(write("empty.ini", "").c_str()), ZLV_SetupApplied);
    EXPECT_TRUE(AllZero(ZLV_IniSectionData, sizeof ZLV_IniSectionData));
}

const char* const kStems[] = {
#define ZLV_PART(Name, stem, name, words) stem,
#include "items/ZLV_Parts.def"
#undef ZLV_PART
};

// Every part's three keys set what they name, written in any case and with
// blanks; a key one character short or long of one, a stem or a suffix
// alone, and keys longer than every key that start as one, are none; the
// section is CONFIG exactly.
TEST_F(SetupTable, KnowsEveryKeyAndNothingElse)
{
    for (int item = 0; item < ZLV_ItemCount; ++item) {
        const std::string stem = kStems[item];
        const std::string transit = stem + "TRANSITTIME", key = stem + "HOTKEY", mods = key + "MODIFIERS";
        SCOPED_TRACE(stem);
        ASSERT_EQ(ZLV_ParseSetupFile(write("keys.ini", "[config]\n" + transit + " = 2.5\n" + key +
                                                           " = F5\n" + mods + " = shift\n")
                                         .c_str()),
                  ZLV_SetupApplied);
        EXPECT_EQ(ZLV_TransitItems[item].TransitTime, 2.5f);
        EXPECT_EQ(ZLV_Hotkeys[item].Configured, 1);
        EXPECT_EQ(ZLV_Hotkeys[item].KeyFlags, 1);
        ASSERT_EQ(ZLV_ParseSetupFile(write("keys.ini", "[CONFIG]\n" + std::string(1, stem[0]) + " " +
                                                           mods.substr(1) + " = UP\n")
                                         .c_str()),
                  ZLV_SetupApplied);
        EXPECT_EQ(ZLV_Hotkeys[item].KeyFlags, 16);
        std::vector<std::string> none = {stem, "HOTKEY", transit.substr(0, transit.size() - 1), key + "S",
                                         mods + "X", mods.substr(1), "X" + key};
        for (std::string longer = mods; longer.size() < 48; longer += "X")
            none.push_back(longer + "X");
        for (const std::string& wrong : none)
            EXPECT_EQ(ZLV_ParseSetupFile(write("keys.ini", "[CONFIG]\n" + wrong + " = 1\n").c_str()),
                      ZLV_SetupBadKey)
                << wrong;
    }
    for (const std::string section : {"CONFI", "CONFIGX", "XCONFIG", "CONFIG\x01"}) {
        const std::string path = write("keys.ini", "[" + section + "]\nTAILSTAIRSHOTKEY = F5\n");
        EXPECT_EQ(ZLV_ParseSetupFile(path.c_str()), ZLV_SetupBadSection) << section;
    }
}

}  // namespace
