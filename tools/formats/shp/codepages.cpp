// Code pages of .dbf files (see codepages.h).
#include "codepages.h"

#include "formats_common.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace formats::shp {

namespace {

// One code page under its charset name, its iconv name, its .cpg text and its .dbf language driver
// byte.
struct Entry {
    const char* charset;
    const char* iconv;
    const char* cpg;
    int ldid;
};

// The language driver bytes are those that dBASE and the Shapefile tools
// give the code pages; 0 where there is none.
const Entry kTable[] = {
    {"WindowsLatin1", "CP1252", "1252", 0x03},
    {"WindowsLatin2", "CP1250", "1250", 0xC8},
    {"WindowsCyrillic", "CP1251", "1251", 0xC9},
    {"WindowsGreek", "CP1253", "1253", 0xCB},
    {"WindowsTurkish", "CP1254", "1254", 0xCA},
    {"WindowsHebrew", "CP1255", "1255", 0x7D},
    {"WindowsArabic", "CP1256", "1256", 0x7E},
    {"WindowsBalticRim", "CP1257", "1257", 0xCC},
    {"WindowsVietnamese", "CP1258", "1258", 0},
    {"WindowsThai", "CP874", "874", 0x7C},
    {"WindowsJapanese", "CP932", "932", 0x7B},
    {"WindowsSimpChinese", "CP936", "936", 0x7A},
    {"WindowsKorean", "CP949", "949", 0x79},
    {"WindowsTradChinese", "CP950", "950", 0x78},
    {"UTF-8", "UTF-8", "UTF-8", 0},
    {"UTF8", "UTF-8", "UTF-8", 0},
    {"ISO8859_1", "ISO-8859-1", "ISO-8859-1", 0},
    {"ISO8859_2", "ISO-8859-2", "ISO-8859-2", 0},
    {"ISO8859_3", "ISO-8859-3", "ISO-8859-3", 0},
    {"ISO8859_4", "ISO-8859-4", "ISO-8859-4", 0},
    {"ISO8859_5", "ISO-8859-5", "ISO-8859-5", 0},
    {"ISO8859_6", "ISO-8859-6", "ISO-8859-6", 0},
    {"ISO8859_7", "ISO-8859-7", "ISO-8859-7", 0},
    {"ISO8859_8", "ISO-8859-8", "ISO-8859-8", 0},
    {"ISO8859_9", "ISO-8859-9", "ISO-8859-9", 0},
    {"ISO8859_15", "ISO-8859-15", "ISO-8859-15", 0},
    {"CodePage437", "CP437", "437", 0x01},
    {"CodePage850", "CP850", "850", 0x02},
    {"CodePage852", "CP852", "852", 0x64},
    {"CodePage855", "CP855", "855", 0},
    {"CodePage857", "CP857", "857", 0x6B},
    {"CodePage860", "CP860", "860", 0},
    {"CodePage861", "CP861", "861", 0x67},
    {"CodePage863", "CP863", "863", 0},
    {"CodePage864", "CP864", "864", 0},
    {"CodePage865", "CP865", "865", 0x66},
    {"CodePage866", "CP866", "866", 0x65},
    {"CodePage869", "CP869", "869", 0},
    {"MacRoman", "MACINTOSH", "10000", 0x04},
};

// Lower-case letters and digits only: "ISO-8859-5", "iso8859_5" and
// "8859-5" compare alike.
std::string Squeeze(std::string_view s) {
    std::string out;
    for (char c : s)
        if (std::isalnum(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

// The byte count of a UTF-8 sequence from its lead byte: 0xC3 gives 2 (0xC3 >> 5 is 6), 0xE2 gives
// 3, 0xF0 gives 4. Continuation bytes and invalid leads give 1, so a caller stepping by it always
// moves forward.
size_t Utf8Length(unsigned char c) {
    return c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
}

CodePage CodePageOfCharset(std::string_view charset) {
    for (const Entry& e : kTable)
        if (SameName(charset, e.charset)) return CodePage{e.charset, e.iconv, e.cpg, e.ldid};
    // An unknown charset keeps its own name, with empty iconv and .cpg names and no driver byte.
    return CodePage{std::string(charset), "", "", 0};
}

std::string CharsetOfCpg(std::string_view cpg) {
    // Each prefix is stripped once and in this order: "ANSI 1251" squeezes to "ansi1251", becomes
    // "1251" and matches WindowsCyrillic. "ISO-8859-5" becomes "88595", which equals the table's
    // .cpg with its "iso" removed.
    std::string s = Squeeze(cpg);
    if (s.rfind("ansi", 0) == 0) s = s.substr(4);
    if (s.rfind("windows", 0) == 0) s = s.substr(7);
    if (s.rfind("cp", 0) == 0) s = s.substr(2);
    if (s.rfind("iso", 0) == 0) s = s.substr(3);
    for (const Entry& e : kTable) {
        std::string c = Squeeze(e.cpg);
        if (c.rfind("iso", 0) == 0) c = c.substr(3);
        if (s == c) return e.charset;
    }
    if (s == "utf8") return "UTF-8";
    return std::string();
}

std::string CharsetOfLdid(int ldid) {
    // 0 means the .dbf has no driver byte; returning here keeps it from matching the table's
    // entries that hold 0.
    if (ldid == 0) return std::string();
    if (ldid == 0x57) return "WindowsLatin1"; // "ANSI": the Windows page of the machine
    for (const Entry& e : kTable)
        if (e.ldid == ldid) return e.charset;
    return std::string();
}

Encoder::Encoder(const std::string& iconvName) {
    // With no converter, Encode returns its input unchanged: this is the case for an empty name,
    // for UTF-8, and for a name iconv_open rejects.
    if (iconvName.empty() || SameName(iconvName, "UTF-8")) return;
    iconv_t cd = iconv_open(iconvName.c_str(), "UTF-8");
    if (cd != reinterpret_cast<iconv_t>(-1)) m_Cd = cd;
}

Encoder::~Encoder() {
    if (m_Cd != nullptr) iconv_close(static_cast<iconv_t>(m_Cd));
}

std::string Encoder::Encode(std::string_view utf8, size_t& replaced) {
    if (m_Cd == nullptr) return std::string(utf8);
    iconv_t cd = static_cast<iconv_t>(m_Cd);
    // Resets the converter's shift state so that nothing carries over from a previous call.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out(utf8.size() * 2 + 16, '\0');
    char* src = const_cast<char*>(utf8.data());
    size_t left = utf8.size();
    char* dst = out.data();
    size_t room = out.size();
    while (left > 0) {
        if (iconv(cd, &src, &left, &dst, &room) != static_cast<size_t>(-1)) break;
        // The output ran out of room: the buffer doubles, and the written length is kept as an
        // offset because resizing may move the data.
        if (errno == E2BIG) {
            size_t done = static_cast<size_t>(dst - out.data());
            out.resize(out.size() * 2);
            dst = out.data() + done;
            room = out.size() - done;
            continue;
        }
        // A character the page lacks, or bytes that are not UTF-8: one '?'.
        if (room == 0) {
            size_t done = static_cast<size_t>(dst - out.data());
            out.resize(out.size() * 2);
            dst = out.data() + done;
            room = out.size() - done;
        }
        *dst++ = '?';
        --room;
        // The whole offending sequence, capped at what is left, is skipped; a three-byte character
        // the page lacks becomes one '?' and three input bytes are consumed.
        size_t skip = std::min(left, Utf8Length(static_cast<unsigned char>(*src)));
        src += skip;
        left -= skip;
        ++replaced;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // Drops the unwritten tail of the buffer.
    out.resize(static_cast<size_t>(dst - out.data()));
    return out;
}

// Each UTF-8 character is encoded on its own, and the loop stops before the first one that would
// overrun width, so a multi-byte encoding is never cut. used counts input bytes: with CP1252 and
// width 3, "aéb c" gives "aéb" and used 4. Replacement counts are discarded.
std::string Encoder::Fit(std::string_view utf8, size_t width, size_t& used) {
    std::string out;
    used = 0;
    size_t replaced = 0;
    while (used < utf8.size()) {
        size_t n = std::min(utf8.size() - used, Utf8Length(static_cast<unsigned char>(utf8[used])));
        std::string one = Encode(utf8.substr(used, n), replaced);
        if (out.size() + one.size() > width) break;
        out += one;
        used += n;
    }
    return out;
}

} // namespace formats::shp
