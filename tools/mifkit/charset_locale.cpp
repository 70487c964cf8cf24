// mifkit runs the library in the code page of the file's Charset. The library
// follows the host's LC_CTYPE (column names are split into characters and
// classified by it), and mifkit is the host: it switches LC_CTYPE to a
// locale of the Charset's code page before reading.
#include "legacy.h"

#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <string>

namespace mifkit {
namespace legacy {
namespace {

struct CharsetLocale {
    const char* charset;       // as the header names it, compared without case
    const char* codesets[2];   // what nl_langinfo(CODESET) may say for it
    const char* candidates[6]; // locale names to try, the first named in the warning
};

const CharsetLocale kCharsetLocales[] = {
    {"WindowsLatin1",
     {"CP1252", "ISO-8859-1"},
     {"en_US.CP1252", "en_US.ISO-8859-1", "en_US.iso88591", "de_DE.ISO-8859-1", "fr_FR.ISO-8859-1",
      "en_US"}},
    {"WindowsCyrillic",
     {"CP1251", nullptr},
     {"ru_RU.CP1251", "ru_RU.cp1251", "be_BY.CP1251", "bg_BG.CP1251", nullptr, nullptr}},
    {"WindowsSimpChinese",
     {"GBK", "GB18030"},
     {"zh_CN.GBK", "zh_CN.gbk", "zh_SG.GBK", "zh_CN.GB18030", nullptr, nullptr}},
    {"WindowsJapanese",
     {"SHIFT_JIS", "SJIS"},
     {"ja_JP.SJIS", "ja_JP.sjis", "ja_JP.SHIFT_JIS", "japanese.sjis", nullptr, nullptr}},
    {"UTF-8",
     {"UTF-8", nullptr},
     {"C.UTF-8", "C.utf8", "en_US.UTF-8", "en_US.utf8", nullptr, nullptr}},
    {"Neutral", {"ANSI_X3.4-1968", nullptr}, {"C", nullptr, nullptr, nullptr, nullptr, nullptr}},
};

bool SameName(const char* a, const char* b) {
    for (; *a != 0 && *b != 0; ++a, ++b)
        if ((*a | 0x20) != (*b | 0x20)) return false;
    return *a == *b;
}

// Sets LC_CTYPE to name when that locale exists and has one of the codesets.
bool TryLocale(const char* name, const char* const* codesets) {
    std::string before = std::setlocale(LC_CTYPE, nullptr);
    if (std::setlocale(LC_CTYPE, name) == nullptr) return false;
    const char* codeset = nl_langinfo(CODESET);
    for (int i = 0; i < 2; ++i)
        if (codesets[i] != nullptr && codeset != nullptr && SameName(codeset, codesets[i]))
            return true;
    if (std::strcmp(name, "C") == 0) return true;
    std::setlocale(LC_CTYPE, before.c_str());
    return false;
}

// The Charset of the pair's header ("" when none or unreadable).
std::string CharsetOf(const Pair& pair) {
    MIFReader reader(pair.mif.c_str(), nullptr);
    if (reader.LoadData() != FgnErrNone) {
        TFgnFmtErr err = FgnErrNone;
        reader.Done(err);
        if (err != FgnErrNone) return std::string();
    }
    const char* charset = reader.GetCharset();
    std::string text = charset != nullptr ? charset : "";
    reader.UnloadData();
    return text;
}

} // namespace

void UseCharsetLocale(const Pair& pair) {
    UseCharsetLocale(CharsetOf(pair), pair.mif);
}

void UseCharsetLocale(const std::string& charset, const std::string& path) {
    if (charset.empty()) return;
    for (const CharsetLocale& entry : kCharsetLocales) {
        if (!SameName(charset.c_str(), entry.charset)) continue;
        for (const char* name : entry.candidates)
            if (name != nullptr && TryLocale(name, entry.codesets)) return;
        static bool warned = false;
        if (!warned) {
            warned = true;
            FileError(path, "its Charset \"" + charset + "\" needs the locale " +
                                entry.candidates[0] +
                                ", which is not installed; column names are read in the "
                                "current locale");
        }
        return;
    }
}

} // namespace legacy
} // namespace mifkit
