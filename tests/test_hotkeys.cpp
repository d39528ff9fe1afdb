// Hotkey binding and presses, with the plug-in's code in the simulated host.
// The records are filled here as the setup file would fill them, then bound
// the way start-up binds them.
#include <gtest/gtest.h>

#include <cstring>

#include "LinkedPlugin.h"
#include "items/ZLV_Hotkeys.h"
#include "setup/ZLV_KeyTables.h"

namespace {

const int kF5 = 116, kEqual = 176;

class Hotkeys : public LinkedPlugin {
protected:
    void SetUp() override
    {
        for (TransitItem& it : ZLV_TransitItems)
            it.TransitTime = 0.05f;
        start();
    }

    void configure(int item, int key, int flags, int configured = 1)
    {
        ZLV_Hotkeys[item].VirtualKey = key;
        ZLV_Hotkeys[item].KeyFlags = flags;
        ZLV_Hotkeys[item].Configured = configured;
    }

    void bind() { ZLV_RegisterHotkeys(); }
};

TEST_F(Hotkeys, BindsEachConfiguredPartDescribedByItsIndex)
{
    configure(kBoardingDoor, kF5, xplm_ShiftFlag);
    configure(kSpareDoor3, kEqual, 0);
    bind();
    std::vector<const zsim::Hotkey*> keys = host.hotkeys().liveOf(id);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0]->key, kF5);
    EXPECT_EQ(keys[0]->flags, xplm_ShiftFlag | xplm_DownFlag);
    EXPECT_EQ(ZLV_Hotkeys[kBoardingDoor].KeyFlags, xplm_ShiftFlag);  // the record keeps the file's
    EXPECT_EQ(keys[0]->description, "02");
    EXPECT_EQ(keys[0]->refcon, ZLV_TempBuffer[kBoardingDoor]);
    // 176 travels as the 8-bit char with that bit pattern.
    EXPECT_EQ(keys[1]->key, kEqual);
    EXPECT_EQ(keys[1]->description, "08");
}

TEST_F(Hotkeys, PressesAlternateDirectionWhereverThePartStands)
{
    configure(kTailstairs, kF5, 0);
    bind();
    ASSERT_EQ(host.tap(kF5, 0).calls(), 1);
    host.runSeconds(10);
    EXPECT_EQ(position(kTailstairs), 99);

    host.tap(kF5, 0);  // second press: down
    host.runSeconds(1);
    const int partWay = position(kTailstairs);
    EXPECT_LT(partWay, 99);
    EXPECT_GT(partWay, 0);

    host.tap(kF5, 0);  // third press: up again, from where it stands
    host.runFrames(3);
    EXPECT_EQ(position(kTailstairs), partWay + 1);
    host.runSeconds(10);
    EXPECT_EQ(position(kTailstairs), 99);
}

TEST_F(Hotkeys, TwoPressesBeforeTheFirstStepLeaveThePartAtStart)
{
    configure(kCargoBayDoor, 'C', xplm_ControlFlag);
    bind();
    host.tap('C', xplm_ControlFlag);
    host.tap('C', xplm_ControlFlag);
    EXPECT_EQ(ZLV_TransitItems[kCargoBayDoor].Mode, ZLV_ModeDown);
    host.runSeconds(2);
    EXPECT_EQ(position(kCargoBayDoor), 0);
    EXPECT_EQ(ZLV_TransitItems[kCargoBayDoor].LoopEnabled, 0);
}

TEST_F(Hotkeys, OnlyTheExactKeyAndFlagsMoveAPart)
{
    configure(kEngineNacelle1, kF5, xplm_ShiftFlag | xplm_ControlFlag);
    bind();
    EXPECT_EQ(host.tap(kF5, 0).calls(), 0);
    EXPECT_EQ(host.tap(kF5, xplm_ShiftFlag).calls(), 0);
    EXPECT_EQ(host.tap(kF5 + 1, xplm_ShiftFlag | xplm_ControlFlag).calls(), 0);
    host.runSeconds(1);
    EXPECT_EQ(position(kEngineNacelle1), 0);
    EXPECT_EQ(host.tap(kF5, xplm_ShiftFlag | xplm_ControlFlag).calls(), 1);
    host.runSeconds(1);
    EXPECT_GT(position(kEngineNacelle1), 0);
}

TEST_F(Hotkeys, FlagsWithoutAKeyBindNothing)
{
    configure(kSpareDoor1, 0, xplm_ShiftFlag, 0);
    bind();
    EXPECT_TRUE(host.hotkeys().liveOf(id).empty());
}

TEST_F(Hotkeys, AnUnknownKeyNameStillBindsCodeZero)
{
    configure(kSpareDoor2, ZLV_TranslateHotKey("F25"), 0);
    bind();
    std::vector<const zsim::Hotkey*> keys = host.hotkeys().liveOf(id);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0]->key, 0);
}

TEST_F(Hotkeys, TwoPartsOnOneKeyBothMove)
{
    configure(kEngineNacelle1, 'N', 0);
    configure(kEngineNacelle2, 'N', 0);
    bind();
    EXPECT_EQ(host.tap('N', 0).calls(), 2);
    host.runSeconds(1);
    EXPECT_GT(position(kEngineNacelle1), 0);
    EXPECT_EQ(position(kEngineNacelle1), position(kEngineNacelle2));
}

TEST_F(Hotkeys, ReferencesOutsideThePartsAreIgnored)
{
    char texts[][12] = {"09", "-1", "99", "-2147483"};
    for (char* text : texts)
        ZLV_HotKeyCallback(text);
    for (const TransitItem& it : ZLV_TransitItems) {
        EXPECT_EQ(it.LoopEnabled, 0);
        EXPECT_EQ(it.TransitToggle, 0);
    }
    char boardingDoor[] = "02";
    ZLV_HotKeyCallback(boardingDoor);
    EXPECT_EQ(ZLV_TransitItems[kBoardingDoor].LoopEnabled, 1);
}

TEST_F(Hotkeys, StopUnbindsAndZeroesTheRecords)
{
    configure(kTailstairs, kF5, 0);
    configure(kSpareDoor3, 'Z', xplm_OptionAltFlag);
    configure(kSpareDoor1, 0, xplm_ShiftFlag, 0);  // flags only: left as it is
    bind();
    host.stop(id);
    EXPECT_TRUE(host.hotkeys().liveOf(id).empty());
    EXPECT_EQ(host.registrationsOf(id).total(), 0u);
    for (int item : {kTailstairs, kSpareDoor3}) {
        EXPECT_EQ(ZLV_Hotkeys[item].VirtualKey, 0);
        EXPECT_EQ(ZLV_Hotkeys[item].KeyFlags, 0);
        EXPECT_EQ(ZLV_Hotkeys[item].Configured, 0);
    }
    EXPECT_EQ(ZLV_Hotkeys[kSpareDoor1].KeyFlags, xplm_ShiftFlag);
    // Unbinding went through handles the host knew.
    EXPECT_EQ(host.log().text().find("not registered"), std::string::npos) << host.log().text();
}

TEST_F(Hotkeys, LiveBindingsDescribeThemselvesInWords)
{
    configure(kTailstairs, kEqual, xplm_ShiftFlag | xplm_ControlFlag);
    configure(kBoardingDoor, ZLV_TranslateHotKey("NUMPAD_ENT"), 0);
    bind();
    char key[11], mods[26];
    ZLV_GetHotKeyValues(kTailstairs, key, sizeof key, mods, sizeof mods);
    EXPECT_STREQ(key, "EQUAL");
    EXPECT_STREQ(mods, "SHIFT+CONTROL+DOWN");
    ZLV_GetHotKeyValues(kBoardingDoor, key, sizeof key, mods, sizeof mods);
    EXPECT_STREQ(key, "NUMPAD_ENT");
    EXPECT_STREQ(mods, "DOWN");

    // An unbound part: empty words, and the host is not asked about a
    // handle that was never written.
    std::strcpy(key, "x");
    std::strcpy(mods, "y");
    ZLV_GetHotKeyValues(kCargoBayDoor, key, sizeof key, mods, sizeof mods);
    EXPECT_STREQ(key, "");
    EXPECT_STREQ(mods, "");
    EXPECT_EQ(host.log().text().find("not registered"), std::string::npos) << host.log().text();
}

}  // namespace
