// The SDL 2 key constants, written from SDL 2's scan code and key code enumerations: scan codes
// name physical key positions (USB usage ids); key codes are a character's ASCII value, or the
// scan code with bit 30 set for keys that type no character.
#include "Scripting/SdlKeyConstants.h"

#include <cstdint>
#include <string>

#include "Engine/DefineHandlers.h"

namespace Tarnwell3D
{

namespace
{
// SDL's mark of a key code made from a scan code.
constexpr int32_t kScancodeMask = 1 << 30;

// One published constant: the name without its SDL_SCANCODE_ or SDLK_ prefix, and its value. Every
// name points at a string literal, so the entries stay valid for the program's whole run.
struct tNamedCode
{
    const char* m_pszName;
    // Signed 32 bits hold every value these tables produce, masked key codes included: the largest
    // is SLEEP's 282 with bit 30 set, 1073742106, below 2^31.
    int32_t m_Value;
};

// SDL_SCANCODE_<name>, in SDL's order.
const tNamedCode kScancodes[] = {
    {"UNKNOWN", 0}, {"A", 4}, {"B", 5}, {"C", 6}, {"D", 7}, {"E", 8}, {"F", 9}, {"G", 10}, {"H", 11}, {"I", 12},
    {"J", 13}, {"K", 14}, {"L", 15}, {"M", 16}, {"N", 17}, {"O", 18}, {"P", 19}, {"Q", 20}, {"R", 21}, {"S", 22},
    {"T", 23}, {"U", 24}, {"V", 25}, {"W", 26}, {"X", 27}, {"Y", 28}, {"Z", 29}, {"1", 30}, {"2", 31}, {"3", 32},
    {"4", 33}, {"5", 34}, {"6", 35}, {"7", 36}, {"8", 37}, {"9", 38}, {"0", 39}, {"RETURN", 40}, {"ESCAPE", 41},
    {"BACKSPACE", 42}, {"TAB", 43}, {"SPACE", 44}, {"MINUS", 45}, {"EQUALS", 46}, {"LEFTBRACKET", 47},
    {"RIGHTBRACKET", 48}, {"BACKSLASH", 49}, {"NONUSHASH", 50}, {"SEMICOLON", 51}, {"APOSTROPHE", 52}, {"GRAVE", 53},
    {"COMMA", 54}, {"PERIOD", 55}, {"SLASH", 56}, {"CAPSLOCK", 57}, {"F1", 58}, {"F2", 59}, {"F3", 60}, {"F4", 61},
    {"F5", 62}, {"F6", 63}, {"F7", 64}, {"F8", 65}, {"F9", 66}, {"F10", 67}, {"F11", 68}, {"F12", 69},
    {"PRINTSCREEN", 70}, {"SCROLLLOCK", 71}, {"PAUSE", 72}, {"INSERT", 73}, {"HOME", 74}, {"PAGEUP", 75},
    {"DELETE", 76}, {"END", 77}, {"PAGEDOWN", 78}, {"RIGHT", 79}, {"LEFT", 80}, {"DOWN", 81}, {"UP", 82},
    {"NUMLOCKCLEAR", 83}, {"KP_DIVIDE", 84}, {"KP_MULTIPLY", 85}, {"KP_MINUS", 86}, {"KP_PLUS", 87}, {"KP_ENTER", 88},
    {"KP_1", 89}, {"KP_2", 90}, {"KP_3", 91}, {"KP_4", 92}, {"KP_5", 93}, {"KP_6", 94}, {"KP_7", 95}, {"KP_8", 96},
    {"KP_9", 97}, {"KP_0", 98}, {"KP_PERIOD", 99}, {"NONUSBACKSLASH", 100}, {"APPLICATION", 101}, {"POWER", 102},
    {"KP_EQUALS", 103}, {"F13", 104}, {"F14", 105}, {"F15", 106}, {"F16", 107}, {"F17", 108}, {"F18", 109},
    {"F19", 110}, {"F20", 111}, {"F21", 112}, {"F22", 113}, {"F23", 114}, {"F24", 115}, {"EXECUTE", 116},
    {"HELP", 117}, {"MENU", 118}, {"SELECT", 119}, {"STOP", 120}, {"AGAIN", 121}, {"UNDO", 122}, {"CUT", 123},
    {"COPY", 124}, {"PASTE", 125}, {"FIND", 126}, {"MUTE", 127}, {"VOLUMEUP", 128}, {"VOLUMEDOWN", 129},
    {"KP_COMMA", 133}, {"KP_EQUALSAS400", 134}, {"INTERNATIONAL1", 135}, {"INTERNATIONAL2", 136},
    {"INTERNATIONAL3", 137}, {"INTERNATIONAL4", 138}, {"INTERNATIONAL5", 139}, {"INTERNATIONAL6", 140},
    {"INTERNATIONAL7", 141}, {"INTERNATIONAL8", 142}, {"INTERNATIONAL9", 143}, {"LANG1", 144}, {"LANG2", 145},
    {"LANG3", 146}, {"LANG4", 147}, {"LANG5", 148}, {"LANG6", 149}, {"LANG7", 150}, {"LANG8", 151}, {"LANG9", 152},
    {"ALTERASE", 153}, {"SYSREQ", 154}, {"CANCEL", 155}, {"CLEAR", 156}, {"PRIOR", 157}, {"RETURN2", 158},
    {"SEPARATOR", 159}, {"OUT", 160}, {"OPER", 161}, {"CLEARAGAIN", 162}, {"CRSEL", 163}, {"EXSEL", 164},
    {"KP_00", 176}, {"KP_000", 177}, {"THOUSANDSSEPARATOR", 178}, {"DECIMALSEPARATOR", 179}, {"CURRENCYUNIT", 180},
    {"CURRENCYSUBUNIT", 181}, {"KP_LEFTPAREN", 182}, {"KP_RIGHTPAREN", 183}, {"KP_LEFTBRACE", 184},
    {"KP_RIGHTBRACE", 185}, {"KP_TAB", 186}, {"KP_BACKSPACE", 187}, {"KP_A", 188}, {"KP_B", 189}, {"KP_C", 190},
    {"KP_D", 191}, {"KP_E", 192}, {"KP_F", 193}, {"KP_XOR", 194}, {"KP_POWER", 195}, {"KP_PERCENT", 196},
    {"KP_LESS", 197}, {"KP_GREATER", 198}, {"KP_AMPERSAND", 199}, {"KP_DBLAMPERSAND", 200}, {"KP_VERTICALBAR", 201},
    {"KP_DBLVERTICALBAR", 202}, {"KP_COLON", 203}, {"KP_HASH", 204}, {"KP_SPACE", 205}, {"KP_AT", 206},
    {"KP_EXCLAM", 207}, {"KP_MEMSTORE", 208}, {"KP_MEMRECALL", 209}, {"KP_MEMCLEAR", 210}, {"KP_MEMADD", 211},
    {"KP_MEMSUBTRACT", 212}, {"KP_MEMMULTIPLY", 213}, {"KP_MEMDIVIDE", 214}, {"KP_PLUSMINUS", 215}, {"KP_CLEAR", 216},
    {"KP_CLEARENTRY", 217}, {"KP_BINARY", 218}, {"KP_OCTAL", 219}, {"KP_DECIMAL", 220}, {"KP_HEXADECIMAL", 221},
    {"LCTRL", 224}, {"LSHIFT", 225}, {"LALT", 226}, {"LGUI", 227}, {"RCTRL", 228}, {"RSHIFT", 229}, {"RALT", 230},
    {"RGUI", 231}, {"MODE", 257}, {"AUDIONEXT", 258}, {"AUDIOPREV", 259}, {"AUDIOSTOP", 260}, {"AUDIOPLAY", 261},
    {"AUDIOMUTE", 262}, {"MEDIASELECT", 263}, {"WWW", 264}, {"MAIL", 265}, {"CALCULATOR", 266}, {"COMPUTER", 267},
    {"AC_SEARCH", 268}, {"AC_HOME", 269}, {"AC_BACK", 270}, {"AC_FORWARD", 271}, {"AC_STOP", 272},
    {"AC_REFRESH", 273}, {"AC_BOOKMARKS", 274}, {"BRIGHTNESSDOWN", 275}, {"BRIGHTNESSUP", 276},
    {"DISPLAYSWITCH", 277}, {"KBDILLUMTOGGLE", 278}, {"KBDILLUMDOWN", 279}, {"KBDILLUMUP", 280}, {"EJECT", 281},
    {"SLEEP", 282}, {"APP1", 283}, {"APP2", 284}, {"AUDIOREWIND", 285}, {"AUDIOFASTFORWARD", 286},
};

// SDLK_<name> for the keys that type a character: the character itself.
const tNamedCode kCharacterKeys[] = {
    {"UNKNOWN", 0}, {"RETURN", 13}, {"ESCAPE", 27}, {"BACKSPACE", 8}, {"TAB", 9}, {"SPACE", 32}, {"EXCLAIM", 33},
    {"QUOTEDBL", 34}, {"HASH", 35}, {"PERCENT", 37}, {"DOLLAR", 36}, {"AMPERSAND", 38}, {"QUOTE", 39},
    {"LEFTPAREN", 40}, {"RIGHTPAREN", 41}, {"ASTERISK", 42}, {"PLUS", 43}, {"COMMA", 44}, {"MINUS", 45},
    {"PERIOD", 46}, {"SLASH", 47}, {"0", 48}, {"1", 49}, {"2", 50}, {"3", 51}, {"4", 52}, {"5", 53}, {"6", 54},
    {"7", 55}, {"8", 56}, {"9", 57}, {"COLON", 58}, {"SEMICOLON", 59}, {"LESS", 60}, {"EQUALS", 61}, {"GREATER", 62},
    {"QUESTION", 63}, {"AT", 64}, {"LEFTBRACKET", 91}, {"BACKSLASH", 92}, {"RIGHTBRACKET", 93}, {"CARET", 94},
    {"UNDERSCORE", 95}, {"BACKQUOTE", 96}, {"a", 97}, {"b", 98}, {"c", 99}, {"d", 100}, {"e", 101}, {"f", 102},
    {"g", 103}, {"h", 104}, {"i", 105}, {"j", 106}, {"k", 107}, {"l", 108}, {"m", 109}, {"n", 110}, {"o", 111},
    {"p", 112}, {"q", 113}, {"r", 114}, {"s", 115}, {"t", 116}, {"u", 117}, {"v", 118}, {"w", 119}, {"x", 120},
    {"y", 121}, {"z", 122},
};

// SDLK_<name> for the other keys, in SDL's order: the scan code of that name with bit 30 set.
const char* const kScancodeKeys[] = {
    "CAPSLOCK", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "PRINTSCREEN",
    "SCROLLLOCK", "PAUSE", "INSERT", "HOME", "PAGEUP", "DELETE", "END", "PAGEDOWN", "RIGHT", "LEFT", "DOWN", "UP",
    "NUMLOCKCLEAR", "KP_DIVIDE", "KP_MULTIPLY", "KP_MINUS", "KP_PLUS", "KP_ENTER", "KP_1", "KP_2", "KP_3", "KP_4",
    "KP_5", "KP_6", "KP_7", "KP_8", "KP_9", "KP_0", "KP_PERIOD", "APPLICATION", "POWER", "KP_EQUALS", "F13", "F14",
    "F15", "F16", "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24", "EXECUTE", "HELP", "MENU", "SELECT", "STOP",
    "AGAIN", "UNDO", "CUT", "COPY", "PASTE", "FIND", "MUTE", "VOLUMEUP", "VOLUMEDOWN", "KP_COMMA", "KP_EQUALSAS400",
    "ALTERASE", "SYSREQ", "CANCEL", "CLEAR", "PRIOR", "RETURN2", "SEPARATOR", "OUT", "OPER", "CLEARAGAIN", "CRSEL",
    "EXSEL", "KP_00", "KP_000", "THOUSANDSSEPARATOR", "DECIMALSEPARATOR", "CURRENCYUNIT", "CURRENCYSUBUNIT",
    "KP_LEFTPAREN", "KP_RIGHTPAREN", "KP_LEFTBRACE", "KP_RIGHTBRACE", "KP_TAB", "KP_BACKSPACE", "KP_A", "KP_B",
    "KP_C", "KP_D", "KP_E", "KP_F", "KP_XOR", "KP_POWER", "KP_PERCENT", "KP_LESS", "KP_GREATER", "KP_AMPERSAND",
    "KP_DBLAMPERSAND", "KP_VERTICALBAR", "KP_DBLVERTICALBAR", "KP_COLON", "KP_HASH", "KP_SPACE", "KP_AT", "KP_EXCLAM",
    "KP_MEMSTORE", "KP_MEMRECALL", "KP_MEMCLEAR", "KP_MEMADD", "KP_MEMSUBTRACT", "KP_MEMMULTIPLY", "KP_MEMDIVIDE",
    "KP_PLUSMINUS", "KP_CLEAR", "KP_CLEARENTRY", "KP_BINARY", "KP_OCTAL", "KP_DECIMAL", "KP_HEXADECIMAL", "LCTRL",
    "LSHIFT", "LALT", "LGUI", "RCTRL", "RSHIFT", "RALT", "RGUI", "MODE", "AUDIONEXT", "AUDIOPREV", "AUDIOSTOP",
    "AUDIOPLAY", "AUDIOMUTE", "MEDIASELECT", "WWW", "MAIL", "CALCULATOR", "COMPUTER", "AC_SEARCH", "AC_HOME",
    "AC_BACK", "AC_FORWARD", "AC_STOP", "AC_REFRESH", "AC_BOOKMARKS", "BRIGHTNESSDOWN", "BRIGHTNESSUP",
    "DISPLAYSWITCH", "KBDILLUMTOGGLE", "KBDILLUMDOWN", "KBDILLUMUP", "EJECT", "SLEEP",
};

// Linear search of kScancodes by exact, case-sensitive name, returning the first entry with that
// name. DefineSdlKeyConstants calls it once for each kScancodeKeys entry except DELETE.
int32_t FindScancode(const char* pszName)
{
    for (const tNamedCode& Code : kScancodes)
        if (std::string(Code.m_pszName) == pszName)
            return Code.m_Value;
    // Not found gives 0, the same value as UNKNOWN, so a caller cannot tell a missing name from
    // SDL_SCANCODE_UNKNOWN. Every name in kScancodeKeys appears in kScancodes, so
    // DefineSdlKeyConstants does not reach this return.
    return 0;
}
} // namespace

// Publishes three groups in a fixed order: every scan code with its table value, the scan code
// count, then the key codes, first those equal to a character and then those built from a scan
// code. The SDL_SCANCODE_ and SDLK_ prefixes keep the groups apart, and the two SDLK_ tables share
// no name, so no constant is defined twice by this function.
void DefineSdlKeyConstants(CDefineHandlers& Defines)
{
    // Each full name is a temporary std::string whose c_str() stays valid during the Define call,
    // because the temporary lives to the end of the full expression. Example: {"F1", 58} becomes
    // SDL_SCANCODE_F1 = 58.
    for (const tNamedCode& Code : kScancodes)
        Defines.Define((std::string("SDL_SCANCODE_") + Code.m_pszName).c_str(), Code.m_Value);
    // Not a key but a bound above every scan code in the table, whose largest value is 286
    // (AUDIOFASTFORWARD). The table skips values (1 to 3, 130 to 132, 165 to 175, 222, 223, 232 to
    // 256), so this count is not the number of entries.
    Defines.Define("SDL_NUM_SCANCODES", 512);
    // These values are the characters' ASCII codes, for example SDLK_a = 97 and SDLK_RETURN = 13.
    // Letters use lower-case names, so SDLK_a and SDL_SCANCODE_A both exist with different values
    // (97 and 4).
    for (const tNamedCode& Key : kCharacterKeys)
        Defines.Define((std::string("SDLK_") + Key.m_pszName).c_str(), Key.m_Value);
    // Keys without a character get their scan code with bit 30 set, for example SDLK_F1 = 58 |
    // 0x40000000 = 1073741882. Scan codes such as NONUSHASH, NONUSBACKSLASH, the INTERNATIONAL and
    // LANG keys, AUDIOREWIND and AUDIOFASTFORWARD are absent from kScancodeKeys, so this loop
    // defines no SDLK_ name for them.
    for (const char* pszName : kScancodeKeys)
    {
        // DELETE types a character of its own (127) although it sits among the scan-code keys.
        const int32_t Value = std::string(pszName) == "DELETE" ? 127 : (FindScancode(pszName) | kScancodeMask);
        // The value is looked up by name rather than stored, so these key codes follow kScancodes:
        // changing a scan code there changes its SDLK_ value as well, except for DELETE's fixed
        // 127.
        Defines.Define((std::string("SDLK_") + pszName).c_str(), Value);
    }
}

} // namespace Tarnwell3D
