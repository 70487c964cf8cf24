// The locale of a Charset's code page, found through the library's one
// table of Charset names.
#include "charset_locale.h"

#include <mifdriver/feature.h>

#include <clocale>
#include <cstring>
#include <langinfo.h>

namespace mif {
namespace {

struct CodePageLocale {
    const char* codepage;      // as the library's Charset table names it
    const char* codesets[2];   // what nl_langinfo(CODESET) may say for it
    const char* candidates[6]; // locale names to try, the first named in the warning
};

const CodePageLocale kLocales[] = {
    {"CP1252",
     {"CP1252", "ISO-8859-1"},
     {"en_US.CP1252", "en_US.ISO-8859-1", "en_US.iso88591", "de_DE.ISO-8859-1", "fr_FR.ISO-8859-1",
      "en_US"}},
    {"CP1251",
     {"CP1251", nullptr},
     {"ru_RU.CP1251", "ru_RU.cp1251", "be_BY.CP1251", "bg_BG.CP1251", nullptr, nullptr}},
    {"CP936",
     {"GBK", "GB18030"},
     {"zh_CN.GBK", "zh_CN.gbk", "zh_SG.GBK", "zh_CN.GB18030", nullptr, nullptr}},
    {"CP932",
     {"SHIFT_JIS", "SJIS"},
     {"ja_JP.SJIS", "ja_JP.sjis", "ja_JP.SHIFT_JIS", "japanese.sjis", nullptr, nullptr}},
    {"UTF-8",
     {"UTF-8", nullptr},
     {"C.UTF-8", "C.utf8", "en_US.UTF-8", "en_US.utf8", nullptr, nullptr}},
};

// Neutral is plain ASCII: the C locale.
const CodePageLocale kNeutral = {
    nullptr, {"ANSI_X3.4-1968", nullptr}, {"C", nullptr, nullptr, nullptr, nullptr, nullptr}};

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

const CodePageLocale* LocaleOf(const std::string& charset) {
    if (SameName(charset.c_str(), "Neutral")) return &kNeutral;
    const char* codepage = mifdriver::charset_codepage(charset);
    if (codepage == nullptr) return nullptr;
    for (const CodePageLocale& entry : kLocales)
        if (std::strcmp(entry.codepage, codepage) == 0) return &entry;
    return nullptr;
}

} // namespace

void UseCharsetLocale(const std::string& charset, const std::string& path,
                      features::Report& report) {
    if (charset.empty()) return;
    const CodePageLocale* entry = LocaleOf(charset);
    if (entry == nullptr) return;
    for (const char* name : entry->candidates)
        if (name != nullptr && TryLocale(name, entry->codesets)) return;
    static bool warned = false;
    if (!warned) {
        warned = true;
        report.Warning(path + ": its Charset \"" + charset + "\" needs the locale " +
                       entry->candidates[0] +
                       ", which is not installed; column names are read in the current locale");
    }
}

} // namespace mif
