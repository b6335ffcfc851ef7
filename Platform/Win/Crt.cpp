// The runtime's class and case tables. Two sets exist: "C" (ASCII only) and
// code page 1250, which every locale of the locale table uses, because all
// text of the system is code page 1250.
//
// Collation, kept simple: characters compare first by letter (accented
// letters share their base letter; digits and other signs come before
// letters, by code), then by accent (plain first), then by case (lower
// first), then by byte, so that only the same text compares equal. In the
// Hungarian locale ö/ő and ü/ű are letters of their own that follow o and u,
// and the double letters cs, dz, dzs, gy, ly, ny, sz, ty, zs are letters
// that follow their first letter (see ElementReader). The "C" locale
// compares bytes.
#include "Crt.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "Locale.h"

namespace win::crt {

namespace {

struct CaseTables {
    std::array<uint16_t, 256> classes{};
    std::array<unsigned char, 256> upper{};
    std::array<unsigned char, 256> lower{};
};

void FillAscii(CaseTables& t) {
    for (int c = 0; c < 256; ++c) {
        uint16_t bits = 0;
        if (c < 0x20 || c == 0x7F) bits |= kControl;
        if (c >= 0x09 && c <= 0x0D) bits |= kSpace;
        if (c == 0x09 || c == 0x20) bits |= kBlank;
        if (c == 0x20) bits |= kSpace;
        if (c >= '0' && c <= '9') bits |= kDigit | kHex;
        if (c >= 'A' && c <= 'Z') bits |= kUpper | kAlpha;
        if (c >= 'a' && c <= 'z') bits |= kLower | kAlpha;
        if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) bits |= kHex;
        if (c > 0x20 && c < 0x7F && !(bits & (kDigit | kAlpha))) bits |= kPunct;
        t.classes[c] = bits;
        t.upper[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 0x20 : c);
        t.lower[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
    }
}

const CaseTables& CTables() {
    static const CaseTables tables = [] {
        CaseTables t;
        FillAscii(t);
        return t;
    }();
    return tables;
}

// Upper/lower pairs of code page 1250 above ASCII; ß (0xDF) and µ (0xB5)
// are lower-case letters without an upper case.
constexpr unsigned char kCp1250Pairs[][2] = {
    {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8D, 0x9D}, {0x8E, 0x9E}, {0x8F, 0x9F},
    {0xA3, 0xB3}, {0xA5, 0xB9}, {0xAA, 0xBA}, {0xAF, 0xBF}, {0xBC, 0xBE},
};

const CaseTables& Cp1250Tables() {
    static const CaseTables tables = [] {
        CaseTables t;
        FillAscii(t);
        auto pair = [&t](unsigned char up, unsigned char low) {
            t.classes[up] = kUpper | kAlpha;
            t.classes[low] = kLower | kAlpha;
            t.lower[up] = low;
            t.upper[low] = up;
        };
        for (int c = 0x80; c < 0x100; ++c) t.classes[c] = kPunct;
        for (const auto& p : kCp1250Pairs) pair(p[0], p[1]);
        for (int c = 0xC0; c <= 0xDE; ++c) {
            if (c != 0xD7) pair(static_cast<unsigned char>(c), static_cast<unsigned char>(c + 0x20));
        }
        t.classes[0xDF] = kLower | kAlpha;
        t.classes[0xB5] = kLower | kAlpha;
        // Bytes the code page leaves undefined stand for C1 controls.
        for (int c : {0x81, 0x83, 0x88, 0x90, 0x98}) t.classes[c] = kControl;
        t.classes[0xA0] = kSpace | kBlank;  // no-break space
        return t;
    }();
    return tables;
}

// Collation weights of one byte; see the file comment.
struct Weight {
    uint16_t primary = 0;
    uint8_t accent = 0;
    uint8_t upper = 0;
};

using WeightTable = std::array<Weight, 256>;

// Letters are kLetterStep apart, so that the Hungarian double letters fit
// between a letter and the next (d < dz < dzs < e).
constexpr uint16_t kFirstLetter = 0x100;
constexpr uint16_t kLetterStep = 4;

// The Hungarian double letters cs, dz, dzs, gy, ly, ny, sz, ty, zs: each is
// the letter after its first letter (dzs after dz). They are written with
// ASCII letters only, in any case.
constexpr std::string_view kHungarianDoubleLetters[] = {"cs", "dz", "gy", "ly", "ny", "sz", "ty", "zs"};

struct Collation {
    WeightTable weights{};
    // Hungarian: the second letter (lower case) of the double letter a byte
    // may begin, else 0; and the bytes a double letter may hold.
    std::array<unsigned char, 256> second{};
    std::array<bool, 256> inDoubleLetter{};
    std::array<unsigned char, 256> lower{};  // the case tables' lower case
};

Collation BuildCollation(bool hungarian) {
    // Letter groups in alphabet order: the plain letter first, then its
    // accented forms in code page 1250 (escaped, the source being UTF-8).
    const std::string o = hungarian ? "o\xF3\xF4" : "o\xF3\xF4\xF6\xF5";
    const std::string u = hungarian ? "u\xFA\xF9" : "u\xFA\xF9\xFC\xFB";
    std::string groups[] = {
        "a\xE1\xE2\xE3\xE4\xB9",
        "b",
        "c\xE6\xE7\xE8",
        "d\xEF\xF0",
        "e\xE9\xEA\xEB\xEC",
        "f",
        "g",
        "h",
        "i\xED\xEE",
        "j",
        "k",
        "l\xE5\xBE\xB3",
        "m\xB5",
        "n\xF1\xF2",
        o,
        hungarian ? "\xF6\xF5" : "",
        "p",
        "q",
        "r\xE0\xF8",
        "s\x9C\x9A\xBA\xDF",
        "t\x9D\xFE",
        u,
        hungarian ? "\xFC\xFB" : "",
        "v",
        "w",
        "x",
        "y\xFD",
        "z\x9F\x9E\xBF",
    };
    const CaseTables& t = Cp1250Tables();
    Collation c;
    c.lower = t.lower;
    WeightTable& w = c.weights;
    for (int b = 0; b < 256; ++b) w[b].primary = static_cast<uint16_t>(b);
    uint16_t letter = kFirstLetter;
    for (const std::string& group : groups) {
        if (group.empty()) continue;
        for (size_t i = 0; i < group.size(); ++i) {
            const auto low = static_cast<unsigned char>(group[i]);
            const Weight lowWeight{letter, static_cast<uint8_t>(i), 0};
            w[low] = lowWeight;
            const unsigned char up = t.upper[low];
            if (up != low) w[up] = Weight{letter, static_cast<uint8_t>(i), 1};
        }
        letter = static_cast<uint16_t>(letter + kLetterStep);
    }
    if (hungarian) {
        for (const std::string_view letters : kHungarianDoubleLetters) {
            for (const char x : letters) {
                const auto low = static_cast<unsigned char>(x);
                c.inDoubleLetter[low] = c.inDoubleLetter[t.upper[low]] = true;
            }
            const auto lead = static_cast<unsigned char>(letters[0]);
            c.second[lead] = c.second[t.upper[lead]] = static_cast<unsigned char>(letters[1]);
        }
    }
    return c;
}

// One unit of the alphabet in a text: a letter (or another character) and
// its accent.
struct Element {
    uint16_t primary = 0;
    uint8_t accent = 0;
};

// Reads a text as the alphabet's letters. In Hungarian a double letter is one
// letter, taken greedily from the left (dzs before dz), and a doubled one
// written short (ccs, ddzs, ssz) counts twice; no dictionary decides where a
// compound word joins. The reading of a letter looks ahead only as long as
// the bytes can still be part of a double letter.
class ElementReader {
public:
    ElementReader(const Collation& c, std::string_view text)
        : m_c(c), m_p(reinterpret_cast<const unsigned char*>(text.data())), m_end(m_p + text.size()) {}

    bool Next(Element& e) {
        if (m_repeat) {
            m_repeat = false;
            e = m_last;
            return true;
        }
        if (m_p == m_end) return false;
        if (m_c.second[*m_p] != 0) {
            if (m_end - m_p > 2 && m_c.lower[m_p[1]] == m_c.lower[m_p[0]]) {
                if (const size_t n = DoubleLetterAt(m_p + 1, e)) {
                    m_last = e;
                    m_repeat = true;
                    m_p += 1 + n;
                    return true;
                }
            }
            if (const size_t n = DoubleLetterAt(m_p, e)) {
                m_p += n;
                return true;
            }
        }
        const Weight& w = m_c.weights[*m_p++];
        e = Element{w.primary, w.accent};
        return true;
    }

private:
    // The length of the double letter at p (0: none), which e receives.
    size_t DoubleLetterAt(const unsigned char* p, Element& e) const {
        const unsigned char second = m_c.second[*p];
        if (second == 0 || m_end - p < 2 || m_c.lower[p[1]] != second) return 0;
        const uint16_t lead = m_c.weights[*p].primary;
        const bool dzs = m_c.lower[p[0]] == 'd' && m_end - p > 2 && m_c.lower[p[2]] == 's';
        e = Element{static_cast<uint16_t>(lead + (dzs ? 2 : 1)), 0};
        return dzs ? 3 : 2;
    }

    const Collation& m_c;
    const unsigned char* m_p;
    const unsigned char* m_end;
    bool m_repeat = false;
    Element m_last;
};

int Sign(int d) { return (d > 0) - (d < 0); }

// Compares the letters of two texts, and where they are the same letters,
// their accents (the first that differs).
int CompareLetters(const Collation& c, std::string_view a, std::string_view b) {
    int accents = 0;
    const auto compare = [&accents](uint16_t px, uint8_t ax, uint16_t py, uint8_t ay) {
        if (px != py) return px < py ? -1 : 1;
        if (accents == 0 && ax != ay) accents = ax < ay ? -1 : 1;
        return 0;
    };
    // A byte that begins no double letter is a letter of its own: the texts
    // are compared byte by byte until one might begin one.
    const size_t shorter = std::min(a.size(), b.size());
    size_t i = 0;
    for (; i < shorter; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if ((c.second[x] | c.second[y]) != 0) break;
        const Weight& wx = c.weights[x];
        const Weight& wy = c.weights[y];
        if (const int d = compare(wx.primary, wx.accent, wy.primary, wy.accent)) return d;
    }
    ElementReader readerX(c, a.substr(i));
    ElementReader readerY(c, b.substr(i));
    for (Element ex, ey;;) {
        const bool hasX = readerX.Next(ex);
        const bool hasY = readerY.Next(ey);
        if (!hasX || !hasY) return hasX != hasY ? static_cast<int>(hasX) - static_cast<int>(hasY) : accents;
        if (const int d = compare(ex.primary, ex.accent, ey.primary, ey.accent)) return d;
    }
}

// Compares the bytes of two texts mapped through map; a text that is the
// other's beginning comes first.
template <typename Map>
int CompareBytes(std::string_view a, std::string_view b, Map map) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int d = map(static_cast<unsigned char>(a[i])) - map(static_cast<unsigned char>(b[i]));
        if (d != 0) return Sign(d);
    }
    return Sign(static_cast<int>(a.size() > b.size()) - static_cast<int>(a.size() < b.size()));
}

int SameByte(unsigned char x) { return x; }

// The one collation of the table locales. Levels: the letters, then their
// accents (vowel length), then case (lower first, not when ignoring case),
// then the bytes (lower-cased when ignoring case). The last level makes two
// texts equal only when they are the same text (the same up to case), also
// where double letters read two texts as the same letters (ccs, cscs).
int CompareCollated(const Collation& c, std::string_view a, std::string_view b, bool ignoreCase) {
    // What both texts begin with is equal at every level: the letters are
    // read from the last place before its end that no double letter spans,
    // the other levels from its end.
    const auto& lower = c.lower;
    const auto folded = [&lower](char x) { return lower[static_cast<unsigned char>(x)]; };
    const size_t shorter = std::min(a.size(), b.size());
    size_t common = 0;
    if (ignoreCase) {
        while (common < shorter && folded(a[common]) == folded(b[common])) ++common;
    } else {
        while (common < shorter && a[common] == b[common]) ++common;
    }
    if (common == a.size() && common == b.size()) return 0;
    size_t from = common;
    while (from > 0 && c.inDoubleLetter[static_cast<unsigned char>(a[from - 1])]) --from;
    if (const int d = CompareLetters(c, a.substr(from), b.substr(from))) return d;

    a.remove_prefix(common);
    b.remove_prefix(common);
    if (ignoreCase) return CompareBytes(a, b, [&lower](unsigned char x) { return static_cast<int>(lower[x]); });
    const WeightTable& w = c.weights;
    if (const int d = CompareBytes(a, b, [&w](unsigned char x) { return static_cast<int>(w[x].upper); })) return d;
    return CompareBytes(a, b, SameByte);
}

// A key whose byte order (as unsigned characters) is the order of
// CompareCollated, case-sensitive: each level's weights, all above 1, with
// 1 between the levels, and the text's bytes last.
std::string CollatedKey(const Collation& c, std::string_view text) {
    constexpr char kLevelEnd = 1;
    constexpr int kLowest = 2;
    std::string key;
    key.reserve(text.size() * 5 + 3);
    ElementReader letters(c, text);
    for (Element e; letters.Next(e);) {
        key += static_cast<char>((e.primary >> 7) + kLowest);
        key += static_cast<char>((e.primary & 0x7F) + kLowest);
    }
    key += kLevelEnd;
    ElementReader accents(c, text);
    for (Element e; accents.Next(e);) key += static_cast<char>(e.accent + kLowest);
    key += kLevelEnd;
    for (const char x : text) key += static_cast<char>(c.weights[static_cast<unsigned char>(x)].upper + kLowest);
    key += kLevelEnd;
    key.append(text);
    return key;
}

const Collation& CollationOf(LCID lcid) {
    static const Collation hungarian = BuildCollation(true);
    static const Collation general = BuildCollation(false);
    return PrimaryLangId(LangIdFromLcid(lcid)) == PrimaryLangId(LCID_HUNGARIAN) ? hungarian : general;
}

// The runtime's collation: null is "C", which compares bytes.
int Collate(const Collation* c, std::string_view a, std::string_view b) {
    if (c == nullptr) return CompareBytes(a, b, SameByte);
    return CompareCollated(*c, a, b, false);
}

struct RuntimeLocale {
    std::string name;
    const CaseTables* tables;
    const Collation* collation;  // null: byte order
};

RuntimeLocale& Current() {
    static RuntimeLocale current{"C", &CTables(), nullptr};
    return current;
}

int Byte(int c) { return (c < -1 && c >= -128) ? (c & 0xFF) : c; }

}  // namespace

const char* SetLocale(const char* name) {
    if (name == nullptr) return Current().name.c_str();
    if (std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0) {
        Current() = RuntimeLocale{"C", &CTables(), nullptr};
        return Current().name.c_str();
    }
    const LCID lcid = *name == '\0' ? GetUserDefaultLCID() : LocaleFromName(name);
    if (lcid == 0) return nullptr;
    Current() = RuntimeLocale{WindowsLocaleName(lcid), &Cp1250Tables(), &CollationOf(lcid)};
    return Current().name.c_str();
}

const char* LocaleName() { return Current().name.c_str(); }

uint16_t CharClass(int c) {
    c = Byte(c);
    return (c >= 0 && c < 256) ? Current().tables->classes[c] : 0;
}

bool IsType(int c, uint16_t bits) { return (CharClass(c) & bits) != 0; }

int ToUpper(int c) {
    const int b = Byte(c);
    return (b >= 0 && b < 256) ? Current().tables->upper[b] : c;
}

int ToUpperCp1250(int c) {
    const int b = Byte(c);
    return (b >= 0 && b < 256) ? Cp1250Tables().upper[b] : c;
}

std::string UpperCp1250(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = static_cast<char>(ToUpperCp1250(static_cast<unsigned char>(c)));
    return upper;
}

int ToLower(int c) {
    const int b = Byte(c);
    return (b >= 0 && b < 256) ? Current().tables->lower[b] : c;
}

char* StrUpr(char* text) {
    if (text == nullptr) return text;
    const auto& upper = Current().tables->upper;
    for (char* p = text; *p; ++p) *p = static_cast<char>(upper[static_cast<unsigned char>(*p)]);
    return text;
}

bool IsUpperText(const char* text, size_t length) {
    const auto& upper = Current().tables->upper;
    for (size_t i = 0; i < length && text[i] != '\0'; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (upper[c] != c) return false;
    }
    return true;
}

char* StrLwr(char* text) {
    if (text == nullptr) return text;
    const auto& lower = Current().tables->lower;
    for (char* p = text; *p; ++p) *p = static_cast<char>(lower[static_cast<unsigned char>(*p)]);
    return text;
}

int StrNICmp(const char* a, const char* b, unsigned count) {
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    for (unsigned i = 0; i < count; ++i) {
        const int d = ToLower(x[i]) - ToLower(y[i]);
        if (d != 0 || x[i] == 0) return d;
    }
    return 0;
}

int StrICmp(const char* a, const char* b) { return StrNICmp(a, b, ~0u); }

int StrColl(const char* a, const char* b) { return Collate(Current().collation, a, b); }

int StrCollIn(LCID lcid, std::string_view a, std::string_view b) {
    return Collate(lcid != 0 ? &CollationOf(lcid) : nullptr, a, b);
}

std::string SortKeyIn(LCID lcid, std::string_view text) {
    return lcid != 0 ? CollatedKey(CollationOf(lcid), text) : std::string(text);
}

int StrIColl(const char* a, const char* b) {
    const Collation* c = Current().collation;
    if (c == nullptr) return StrICmp(a, b);
    return CompareCollated(*c, a, b, true);
}

}  // namespace win::crt
