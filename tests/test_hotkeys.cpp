// Hotkey binding and presses, with the plug-in's code in the simulated host.
// The records are filled here as the setup file would fill them, then bound
// the way start-up binds them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "LinkedPlugin.h"
#include "items/ZLV_Hotkeys.h"
#include "setup/ZLV_KeyTables.h"

namespace {

// Codes as the key table numbers them: F1 is 112, so F5 is 112 + 4 = 116. EQUAL, at 176, lies
// above 127, so a signed 8-bit char would carry it as 176 - 256 = -80.
const int kF5 = 116, kEqual = 176;

// In exact frames: what a key's messages do is counted here to the frame
// and the repeat (a hold's 45 repeats, a step three frames on); the
// transcripts press keys in the varying frames.
class Hotkeys : public LinkedPlugin {
protected:
    Hotkeys() : LinkedPlugin(60, zsim::FrameTiming::Exact) {}
    void SetUp() override
    {
        for (TransitItem& it : ZLV_TransitItems)
            it.TransitTime = 0.05f;
        start();
    }

    // Writes the record directly and binds nothing by itself. Pass 0 for `configured` to leave a
    // record that holds flags but no key.
    void configure(int item, int key, int flags, int configured = 1)
    {
        ZLV_Hotkeys[item].VirtualKey = key;
        ZLV_Hotkeys[item].KeyFlags = flags;
        ZLV_Hotkeys[item].Configured = configured;
    }

    // Call it after the last configure(): registration works from what the records hold at that
    // moment.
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
    // "F25" translates to 0, yet Configured stays 1. That field, not the key code, decides whether
    // a part is bound.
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
    // "09" is the first index past the last part, 08. The arrays are writable because the callback
    // takes a plain char pointer.
    char texts[][12] = {"09", "-1", "99", "-2147483"};
    for (char* text : texts)
        ZLV_HotKeyCallback(text);
    for (const TransitItem& it : ZLV_TransitItems) {
        EXPECT_EQ(it.LoopEnabled, 0);
        EXPECT_EQ(it.TransitToggle, 0);
    }
    // A valid reference must still work, which shows that the zeros above come from the range
    // check and not from a callback that does nothing.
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
    // Only configured records are cleared at stop, so the flags of this never bound part survive.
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

// A binding's modifier text from the setup file, what the plug-in registers
// for it, and what the simulator's messages then do: a tap (down, a frame,
// up), a hold (down, two seconds of repeats, up) and a release.
struct ModifierCase {
    const char* text;   // as HOTKEYMODIFIERS gives it
    int registered;     // the flags the binding is registered with
    int held;           // the modifiers the pilot holds with the key
    const char* fires;  // "press", "release" or "never"
    friend void PrintTo(const ModifierCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
};

const ModifierCase kModifierCases[] = {
    {"", xplm_DownFlag, 0, "press"},
    {"SHIFT", xplm_ShiftFlag | xplm_DownFlag, xplm_ShiftFlag, "press"},
    {"SHIFT+DOWN", xplm_ShiftFlag | xplm_DownFlag, xplm_ShiftFlag, "press"},
    {"UP", xplm_UpFlag, 0, "release"},
    {"DOWN+UP", xplm_DownFlag | xplm_UpFlag, 0, "never"},
    {"CONTROL+ALT", xplm_ControlFlag | xplm_OptionAltFlag | xplm_DownFlag,
     xplm_ControlFlag | xplm_OptionAltFlag, "press"},
};

class HotkeyModifiers : public Hotkeys, public ::testing::WithParamInterface<ModifierCase> {
protected:
    void configureFromText(const char* text)
    {
        char modifiers[ZLV_HotkeyTextSize];
        std::snprintf(modifiers, sizeof modifiers, "%s", text);
        configure(kTailstairs, kF5, ZLV_TranslateHotKeyModifier(modifiers));
    }

    int toggle() const { return ZLV_TransitItems[kTailstairs].TransitToggle; }
    bool moving() const { return ZLV_TransitItems[kTailstairs].LoopEnabled != 0; }
};

TEST_P(HotkeyModifiers, RegisterAndFireAsTheKeysMessagesCome)
{
    const ModifierCase& c = GetParam();
    const bool onPress = std::string(c.fires) == "press", onRelease = std::string(c.fires) == "release";
    configureFromText(c.text);
    bind();
    const std::vector<const zsim::Hotkey*> keys = host.hotkeys().liveOf(id);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0]->flags, c.registered);
    EXPECT_EQ(keys[0]->description, "00");
    // The record keeps the flags the file gave.
    char modifiers[ZLV_HotkeyTextSize];
    std::snprintf(modifiers, sizeof modifiers, "%s", c.text);
    EXPECT_EQ(ZLV_Hotkeys[kTailstairs].KeyFlags, ZLV_TranslateHotKeyModifier(modifiers));

    // A tap moves the part once: on the down message, or on the up.
    host.keyDown(kF5, c.held);
    EXPECT_EQ(moving(), onPress);
    host.runFrames(1);
    const zsim::KeyStroke tap = host.keyUp(kF5);
    EXPECT_EQ(tap.down.size(), onPress ? 1u : 0u);
    EXPECT_EQ(tap.up.size(), onRelease ? 1u : 0u);
    EXPECT_EQ(moving(), onPress || onRelease);
    EXPECT_EQ(toggle(), onPress || onRelease ? 1 : 0);

    // Held for two seconds, with the part well out: it turns the part round
    // once (at the press, or at the release), and its 45 repeats do nothing.
    host.runSeconds(2);
    host.keyDown(kF5, c.held);
    const int atPress = onPress ? 0 : onRelease ? 1 : 0;
    EXPECT_EQ(toggle(), atPress) << "at the press";
    int turns = 0;
    for (int frame = 0; frame < 120; ++frame) {
        const int before = toggle();
        host.runFrames(1);
        turns += toggle() != before;
    }
    EXPECT_EQ(turns, 0) << "turned round while held";
    const zsim::KeyStroke hold = host.keyUp(kF5);
    EXPECT_EQ(hold.repeats, 45);
    EXPECT_EQ(hold.repeatCalls, 0);
    EXPECT_EQ(toggle(), 0) << "after the release";
    if (onPress || onRelease) {
        EXPECT_EQ(ZLV_TransitItems[kTailstairs].Mode, ZLV_ModeDown);
    } else {
        EXPECT_FALSE(moving());
        EXPECT_EQ(position(kTailstairs), 0);
    }

    // The same key without the modifiers held moves nothing.
    if (c.held != 0) {
        EXPECT_EQ(host.holdKey(kF5, 0, 1).calls(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, HotkeyModifiers, ::testing::ValuesIn(kModifierCases), [](const auto& info) {
    std::string name = *info.param.text ? info.param.text : "none";
    for (char& ch : name)
        if (ch == '+')
            ch = '_';
    return name;
});

// The binding as the file gives it, registered without the down flag: the
// registration the plug-in makes no more. Against the keys the simulator
// sends, a tap does nothing and a held key turns the part round on every
// repeat.
TEST_F(Hotkeys, RegisteredWithoutTheDownFlagATapDoesNothingAndAHoldToggles)
{
    std::snprintf(ZLV_TempBuffer[kTailstairs], sizeof ZLV_TempBuffer[kTailstairs], "%02d", kTailstairs);
    XPLMHotKeyID raw = XPLMRegisterHotKey(static_cast<char>(kF5), 0, ZLV_TempBuffer[kTailstairs],
                                          ZLV_HotKeyCallback, ZLV_TempBuffer[kTailstairs]);
    EXPECT_EQ(host.tap(kF5).calls(), 0);
    host.runSeconds(1);
    EXPECT_EQ(position(kTailstairs), 0);
    EXPECT_EQ(host.holdKey(kF5, 0, 2).repeatCalls, 45);
    EXPECT_EQ(ZLV_TransitItems[kTailstairs].TransitToggle, 1);  // 45 turns
    XPLMUnregisterHotKey(raw);
}

}  // namespace
