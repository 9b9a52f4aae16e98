// The keystroke table against the PC keyboard's basic read: the codes keypaint acts on, the
// characters that alias scan codes, and the cells that are easy to get wrong (Ctrl-2, Ctrl-Break,
// F11, the keypad with and without NumLock).
#include "platform/device/keymap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace {

// A keystroke written as a key script writes it: "Shift-F4", "Ctrl-B", "r", "?", "Kp7".
std::optional<std::pair<Key, Modifiers>> Parse(std::string_view word, std::string_view locks) {
    Modifiers mods;
    mods.NumLock = locks.find("Num") != std::string_view::npos;
    mods.CapsLock = locks.find("Caps") != std::string_view::npos;
    for (;;) {
        if (word.size() > 6 && word.starts_with("Shift-")) {
            mods.Shift = true;
            word.remove_prefix(6);
        } else if (word.size() > 5 && word.starts_with("Ctrl-")) {
            mods.Ctrl = true;
            word.remove_prefix(5);
        } else if (word.size() > 4 && word.starts_with("Alt-")) {
            mods.Alt = true;
            word.remove_prefix(4);
        } else {
            break;
        }
    }
    if (word.size() == 1) {
        const auto typed = KeyForCharacter(word[0]);
        if (!typed) return std::nullopt;
        mods.Shift = mods.Shift || typed->Shift;
        return std::pair{typed->key, mods};
    }
    const auto key = KeyByName(word);
    if (!key) return std::nullopt;
    return std::pair{*key, mods};
}

std::string Hex(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    for (const std::uint8_t b : bytes) {
        char cell[4];
        std::snprintf(cell, sizeof cell, "%02X", b);
        if (!out.empty()) out += ' ';
        out += cell;
    }
    return out;
}

TEST(Keymap, BasicReadBytes) {
    const struct {
        const char* keystroke;
        const char* locks;
        const char* bytes;  // "" for a keystroke the basic read does not deliver
    } rows[] = {
        // The codes the program acts on.
        {"Home", "", "00 47"},
        {"Up", "", "00 48"},
        {"PgUp", "", "00 49"},
        {"Left", "", "00 4B"},
        {"Right", "", "00 4D"},
        {"End", "", "00 4F"},
        {"Down", "", "00 50"},
        {"PgDn", "", "00 51"},
        {"F1", "", "00 3B"},
        {"F2", "", "00 3C"},
        {"F4", "", "00 3E"},
        {"F5", "", "00 3F"},
        {"F6", "", "00 40"},
        {"F7", "", "00 41"},
        {"F10", "", "00 44"},
        {"Shift-F4", "", "00 57"},
        {"Shift-F5", "", "00 58"},
        {"Delete", "", "00 53"},
        {"Alt-Minus", "", "00 82"},
        {"Alt-=", "", "00 83"},
        {"Alt-Equals", "", "00 83"},
        {"Backspace", "", "08"},
        {"Esc", "", "1B"},
        {"+", "", "2B"},
        {"-", "", "2D"},
        {"=", "", "3D"},
        {"_", "", "5F"},
        {"x", "", "78"},
        {"Minus", "", "2D"},
        {"Equals", "", "3D"},
        {"KpPlus", "", "2B"},
        {"KpMinus", "", "2D"},
        // Colour letters and their Ctrl codes.
        {"b", "", "62"},
        {"g", "", "67"},
        {"c", "", "63"},
        {"r", "", "72"},
        {"p", "", "70"},
        {"n", "", "6E"},
        {"l", "", "6C"},
        {"d", "", "64"},
        {"y", "", "79"},
        {"w", "", "77"},
        {"Ctrl-B", "", "02"},
        {"Ctrl-G", "", "07"},
        {"Ctrl-C", "", "03"},
        {"Ctrl-R", "", "12"},
        {"Ctrl-P", "", "10"},
        {"Ctrl-b", "", "02"},
        // Characters whose codes are scan codes the program acts on.
        {"S", "", "53"},
        {"Shift-s", "", "53"},
        {";", "", "3B"},
        {"H", "", "48"},
        {"K", "", "4B"},
        {"M", "", "4D"},
        {"P", "", "50"},
        {"D", "", "44"},
        {"A", "", "41"},
        {"?", "", "3F"},
        // Extended codes that equal the quit dialog's answers.
        {"Shift-F6", "", "00 59"},
        {"Alt-2", "", "00 79"},
        {"Alt-F7", "", "00 6E"},
        // Cells that are easy to mix up.
        {"Ctrl-2", "", "00 03"},
        {"Ctrl-6", "", "1E"},
        {"Ctrl-1", "", ""},
        {"Ctrl-Minus", "", "1F"},
        {"Ctrl-Break", "", "03"},
        {"Break", "", ""},
        {"Shift-Break", "", ""},
        {"PrintScreen", "", ""},
        {"Ctrl-PrintScreen", "", "00 72"},
        {"Alt-A", "", "00 1E"},
        {"Alt-Q", "", "00 10"},
        {"Alt-1", "", "00 78"},
        {"Alt-0", "", "00 81"},
        {"Ctrl-F1", "", "00 5E"},
        {"Alt-F10", "", "00 71"},
        {"Shift-Tab", "", "00 0F"},
        {"Ctrl-Backspace", "", "7F"},
        {"Ctrl-Enter", "", "0A"},
        {"Ctrl-PgUp", "", "00 84"},
        {"Ctrl-Home", "", "00 77"},
        {"Ctrl-Up", "", ""},
        {"Ctrl-Delete", "", ""},
        {"Alt-Left", "", ""},
        {"Alt-Esc", "", ""},
        {"Alt-;", "", ""},
        {"Space", "", "20"},
        {"Alt-Space", "", "20"},
        // The enhanced-only keys.
        {"F11", "", ""},
        {"F12", "", ""},
        {"Shift-F11", "", ""},
        {"Ctrl-F12", "", ""},
        // Modifier priority: Alt over Ctrl over Shift.
        {"Ctrl-Shift-A", "", "01"},
        {"Ctrl-Alt-A", "", "00 1E"},
        {"Shift-Alt-F4", "", "00 6B"},
        // CapsLock changes letters only, and Shift reverses it.
        {"r", "Caps", "52"},
        {"R", "Caps", "72"},
        {"1", "Caps", "31"},
        {"Ctrl-R", "Caps", "12"},
        // The keypad: NumLock gives digits, Shift swaps back; the grey block ignores both.
        {"Kp8", "", "00 48"},
        {"Kp8", "Num", "38"},
        {"Shift-Kp8", "", "38"},
        {"Shift-Kp8", "Num", "00 48"},
        {"Kp5", "", ""},
        {"Kp5", "Num", "35"},
        {"KpPeriod", "", "00 53"},
        {"KpPeriod", "Num", "2E"},
        {"Kp0", "", "00 52"},
        {"Ctrl-Kp7", "Num", "00 77"},
        {"Ctrl-Kp8", "Num", ""},
        {"Alt-Kp7", "Num", ""},
        {"Up", "Num", "00 48"},
        {"Shift-Up", "Num", "00 48"},
        {"KpStar", "", "2A"},
        {"KpSlash", "Num", "2F"},
        {"KpEnter", "", "0D"},
        {"Ctrl-KpPlus", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.keystroke) + " " + row.locks);
        const auto keystroke = Parse(row.keystroke, row.locks);
        ASSERT_TRUE(keystroke.has_value());
        EXPECT_EQ(Hex(KeystrokeBytes(keystroke->first, keystroke->second)), row.bytes);
    }
}

TEST(Keymap, EveryPrintableCharacterTypesItself) {
    // On a US layout the key KeyForCharacter names, with its Shift, types the character back.
    for (char c = ' '; c <= '~'; ++c) {
        SCOPED_TRACE(std::string(1, c));
        const auto typed = KeyForCharacter(c);
        ASSERT_TRUE(typed.has_value());
        Modifiers mods;
        mods.Shift = typed->Shift;
        EXPECT_EQ(KeystrokeBytes(typed->key, mods), std::vector<std::uint8_t>{std::uint8_t(c)});
    }
    EXPECT_FALSE(KeyForCharacter('\t').has_value());
    EXPECT_FALSE(KeyForCharacter('\x7f').has_value());
}

TEST(Keymap, NamesAreExact) {
    for (const char* name : {"esc", "ESC", "F13", "F0", "Pgup", "", "r", "Ctrl-B", "Kp10"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(KeyByName(name).has_value());
    }
}

}  // namespace
