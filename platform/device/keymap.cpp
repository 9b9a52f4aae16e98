// The keystroke table of the PC keyboard's basic read on a US layout, and the two look-ups the
// key scripts need (a character's key, a key's name). The window, the web page and the key
// scripts all turn keystrokes into bytes here, so what the tests prove about key codes holds
// for every device.
#include "platform/device/keymap.h"

#include <array>

namespace {

// One cell of the table: nothing, one character code, or 0 followed by a scan code.
struct Cell {
    enum Kind : std::uint8_t { None, Char, Extended };
    Kind kind = None;
    std::uint8_t code = 0;
};

constexpr Cell None{};
constexpr Cell Ch(std::uint8_t c) {
    return {Cell::Char, c};
}
constexpr Cell Ext(std::uint8_t scan) {
    return {Cell::Extended, scan};
}

// The four columns of a key, in the order the modifiers are looked at.
struct Row {
    Cell plain, shift, ctrl, alt;
};

constexpr std::uint8_t CtrlBreak = 3;  // the break key's empty word, as the program's read gives it
constexpr std::uint8_t CtrlPrintScreen = 0x72;

// Scan codes of the letter keys, A to Z: the Alt column gives these, not anything alphabetical.
constexpr std::array<std::uint8_t, 26> LetterScan = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// Digit1..Digit0: the character, its shifted form, and the Ctrl cell (only Ctrl-2 and Ctrl-6
// give anything). Alt-1..Alt-0 run 00 78..00 81.
constexpr std::array<Row, 10> DigitRows = {{
    {Ch('1'), Ch('!'), None, Ext(0x78)},
    {Ch('2'), Ch('@'), Ext(0x03), Ext(0x79)},  // Ctrl-2 is the NUL character: 00 03
    {Ch('3'), Ch('#'), None, Ext(0x7A)},
    {Ch('4'), Ch('$'), None, Ext(0x7B)},
    {Ch('5'), Ch('%'), None, Ext(0x7C)},
    {Ch('6'), Ch('^'), Ch(0x1E), Ext(0x7D)},
    {Ch('7'), Ch('&'), None, Ext(0x7E)},
    {Ch('8'), Ch('*'), None, Ext(0x7F)},
    {Ch('9'), Ch('('), None, Ext(0x80)},
    {Ch('0'), Ch(')'), None, Ext(0x81)},
}};

// The punctuation keys, Backquote..Slash in the enum's order. Alt with most of them is an
// enhanced-only keystroke, which the basic read throws away.
constexpr std::array<Row, 11> PunctuationRows = {{
    {Ch('`'), Ch('~'), None, None},
    {Ch('-'), Ch('_'), Ch(0x1F), Ext(0x82)},
    {Ch('='), Ch('+'), None, Ext(0x83)},
    {Ch('['), Ch('{'), Ch(0x1B), None},
    {Ch(']'), Ch('}'), Ch(0x1D), None},
    {Ch('\\'), Ch('|'), Ch(0x1C), None},
    {Ch(';'), Ch(':'), None, None},
    {Ch('\''), Ch('"'), None, None},
    {Ch(','), Ch('<'), None, None},
    {Ch('.'), Ch('>'), None, None},
    {Ch('/'), Ch('?'), None, None},
}};

// Space, Enter, Esc, Backspace, Tab.
constexpr std::array<Row, 5> ControlRows = {{
    {Ch(' '), Ch(' '), Ch(' '), Ch(' ')},
    {Ch(0x0D), Ch(0x0D), Ch(0x0A), None},
    {Ch(0x1B), Ch(0x1B), Ch(0x1B), None},
    {Ch(0x08), Ch(0x08), Ch(0x7F), None},
    {Ch(0x09), Ext(0x0F), None, None},  // Shift-Tab is the back-tab, 00 0F
}};

// F1..F10 with Shift, Ctrl and Alt start at these scan codes; F11 and F12 are enhanced-only.
constexpr std::uint8_t F1Plain = 0x3B, F1Shift = 0x54, F1Ctrl = 0x5E, F1Alt = 0x68;

// The grey block, Insert..Right in the enum's order: the same with or without Shift, some
// Ctrl codes, no Alt codes. NumLock does not touch these keys.
struct CursorCodes {
    std::uint8_t scan;
    Cell ctrl;
};
constexpr std::array<CursorCodes, 10> GreyKeys = {{
    {0x52, None},       // Insert
    {0x53, None},       // Delete
    {0x47, Ext(0x77)},  // Home
    {0x4F, Ext(0x75)},  // End
    {0x49, Ext(0x84)},  // PgUp: out of sequence, after the Alt-digit block
    {0x51, Ext(0x76)},  // PgDn
    {0x48, None},       // Up
    {0x50, None},       // Down
    {0x4B, Ext(0x73)},  // Left
    {0x4D, Ext(0x74)},  // Right
}};

// The keypad's digit keys, Kp0..Kp9 and KpPeriod: the cursor key each one is with NumLock off
// (KP 5 is none), and its Ctrl code.
struct KeypadCodes {
    std::uint8_t digit;
    std::uint8_t scan;  // 0: no cursor key
    Cell ctrl;
};
constexpr std::array<KeypadCodes, 11> KeypadKeys = {{
    {'0', 0x52, None},
    {'1', 0x4F, Ext(0x75)},
    {'2', 0x50, None},
    {'3', 0x51, Ext(0x76)},
    {'4', 0x4B, Ext(0x73)},
    {'5', 0, None},
    {'6', 0x4D, Ext(0x74)},
    {'7', 0x47, Ext(0x77)},
    {'8', 0x48, None},
    {'9', 0x49, Ext(0x84)},
    {'.', 0x53, None},
}};

template <typename E>
constexpr int Index(E key, E first) {
    return static_cast<int>(key) - static_cast<int>(first);
}

template <typename E>
constexpr bool InRange(E key, E first, E last) {
    return key >= first && key <= last;
}

// Alt over Ctrl over Shift: only one column ever applies.
Cell Pick(const Row& row, const Modifiers& mods) {
    if (mods.Alt) return row.alt;
    if (mods.Ctrl) return row.ctrl;
    return mods.Shift ? row.shift : row.plain;
}

Cell LetterCell(int letter, const Modifiers& mods) {
    if (mods.Alt) return Ext(LetterScan[letter]);
    if (mods.Ctrl) return Ch(static_cast<std::uint8_t>(letter + 1));
    // CapsLock affects letters only, and Shift reverses it.
    const bool upper = mods.Shift != mods.CapsLock;
    return Ch(static_cast<std::uint8_t>((upper ? 'A' : 'a') + letter));
}

Cell KeypadCell(const KeypadCodes& k, const Modifiers& mods) {
    if (mods.Alt) return None;  // Alt + keypad digits is character entry, which we leave out
    if (mods.Ctrl) return k.ctrl;
    // Shift reverses NumLock on the keypad.
    if (mods.NumLock != mods.Shift) return Ch(k.digit);
    return k.scan != 0 ? Ext(k.scan) : None;
}

Cell Lookup(Key key, const Modifiers& mods) {
    if (InRange(key, Key::A, Key::Z)) return LetterCell(Index(key, Key::A), mods);
    if (InRange(key, Key::Digit1, Key::Digit0))
        return Pick(DigitRows[Index(key, Key::Digit1)], mods);
    if (InRange(key, Key::Backquote, Key::Slash))
        return Pick(PunctuationRows[Index(key, Key::Backquote)], mods);
    if (InRange(key, Key::Space, Key::Tab)) return Pick(ControlRows[Index(key, Key::Space)], mods);
    if (InRange(key, Key::F1, Key::F10)) {
        const auto n = static_cast<std::uint8_t>(Index(key, Key::F1));
        return Pick({Ext(F1Plain + n), Ext(F1Shift + n), Ext(F1Ctrl + n), Ext(F1Alt + n)}, mods);
    }
    if (InRange(key, Key::Insert, Key::Right)) {
        const CursorCodes& k = GreyKeys[Index(key, Key::Insert)];
        return Pick({Ext(k.scan), Ext(k.scan), k.ctrl, None}, mods);
    }
    if (InRange(key, Key::Kp0, Key::KpPeriod))
        return KeypadCell(KeypadKeys[Index(key, Key::Kp0)], mods);
    switch (key) {
        case Key::KpPlus:
            return Pick({Ch('+'), Ch('+'), None, None}, mods);
        case Key::KpMinus:
            return Pick({Ch('-'), Ch('-'), None, None}, mods);
        case Key::KpStar:
            return Pick({Ch('*'), Ch('*'), None, None}, mods);
        case Key::KpSlash:
            return Pick({Ch('/'), Ch('/'), None, None}, mods);
        case Key::KpEnter:
            return Pick({Ch(0x0D), Ch(0x0D), Ch(0x0A), None}, mods);
        // Pause alone freezes the PC; only Ctrl-Break reaches the program.
        case Key::Pause:
            return Pick({None, None, Ch(CtrlBreak), None}, mods);
        // Print Screen alone prints; Ctrl-PrtSc is an extended code.
        case Key::PrintScreen:
            return Pick({None, None, Ext(CtrlPrintScreen), None}, mods);
        default:
            return None;  // F11, F12
    }
}

struct NamedKey {
    std::string_view name;
    Key key;
};

constexpr NamedKey Names[] = {
    {"Esc", Key::Esc},
    {"Enter", Key::Enter},
    {"Tab", Key::Tab},
    {"Space", Key::Space},
    {"Backspace", Key::Backspace},
    {"Insert", Key::Insert},
    {"Delete", Key::Delete},
    {"Home", Key::Home},
    {"End", Key::End},
    {"PgUp", Key::PgUp},
    {"PgDn", Key::PgDn},
    {"Up", Key::Up},
    {"Down", Key::Down},
    {"Left", Key::Left},
    {"Right", Key::Right},
    {"F1", Key::F1},
    {"F2", Key::F2},
    {"F3", Key::F3},
    {"F4", Key::F4},
    {"F5", Key::F5},
    {"F6", Key::F6},
    {"F7", Key::F7},
    {"F8", Key::F8},
    {"F9", Key::F9},
    {"F10", Key::F10},
    {"F11", Key::F11},
    {"F12", Key::F12},
    {"Break", Key::Pause},
    {"KpPlus", Key::KpPlus},
    {"KpMinus", Key::KpMinus},
    {"Minus", Key::Minus},
    {"Equals", Key::Equals},
    {"Kp0", Key::Kp0},
    {"Kp1", Key::Kp1},
    {"Kp2", Key::Kp2},
    {"Kp3", Key::Kp3},
    {"Kp4", Key::Kp4},
    {"Kp5", Key::Kp5},
    {"Kp6", Key::Kp6},
    {"Kp7", Key::Kp7},
    {"Kp8", Key::Kp8},
    {"Kp9", Key::Kp9},
    {"KpPeriod", Key::KpPeriod},
    {"KpStar", Key::KpStar},
    {"KpSlash", Key::KpSlash},
    {"KpEnter", Key::KpEnter},
    {"PrintScreen", Key::PrintScreen},
};

// The printable characters from '!' up whose key is not a letter or a digit, each with the
// key and whether Shift types it.
constexpr std::string_view Unshifted = "`-=[]\\;',./";
constexpr std::string_view Shifted = "~_+{}|:\"<>?";
constexpr std::string_view ShiftedDigits = ")!@#$%^&*(";  // Shift with '0', '1', ... '9'

}  // namespace

std::vector<std::uint8_t> KeystrokeBytes(Key key, Modifiers mods) {
    const Cell cell = Lookup(key, mods);
    switch (cell.kind) {
        case Cell::Char:
            return {cell.code};
        case Cell::Extended:
            return {0, cell.code};
        case Cell::None:
            break;
    }
    return {};
}

std::optional<TypedKey> KeyForCharacter(char c) {
    auto at = [](Key first, std::size_t i) {
        return static_cast<Key>(static_cast<int>(first) + i);
    };
    auto digit = [&](char d) { return d == '0' ? Key::Digit0 : at(Key::Digit1, d - '1'); };
    if (c >= 'a' && c <= 'z') return TypedKey{at(Key::A, c - 'a'), false};
    if (c >= 'A' && c <= 'Z') return TypedKey{at(Key::A, c - 'A'), true};
    if (c >= '0' && c <= '9') return TypedKey{digit(c), false};
    if (c == ' ') return TypedKey{Key::Space, false};
    if (const auto i = ShiftedDigits.find(c); i != std::string_view::npos)
        return TypedKey{digit(static_cast<char>('0' + i)), true};
    if (const auto i = Unshifted.find(c); i != std::string_view::npos)
        return TypedKey{at(Key::Backquote, i), false};
    if (const auto i = Shifted.find(c); i != std::string_view::npos)
        return TypedKey{at(Key::Backquote, i), true};
    return std::nullopt;
}

std::optional<Key> KeyByName(std::string_view name) {
    for (const NamedKey& n : Names)
        if (n.name == name) return n.key;
    return std::nullopt;
}

std::vector<std::string_view> KeyNames() {
    std::vector<std::string_view> names;
    for (const NamedKey& n : Names) names.push_back(n.name);
    return names;
}

HistoryEdit HistoryEditFor(Key key, Modifiers mods) {
    if (key != Key::Backspace || !mods.Alt || mods.Ctrl) return HistoryEdit::NoEdit;
    return mods.Shift ? HistoryEdit::Redo : HistoryEdit::Undo;
}
