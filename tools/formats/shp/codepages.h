// Code pages of .dbf files: the MIF Charset names, the .cpg texts and the
// language driver byte (LDID) of the dBASE header, and conversion from UTF-8.
#ifndef MIFKIT_FORMATS_SHP_CODEPAGES_H
#define MIFKIT_FORMATS_SHP_CODEPAGES_H

#include <cstddef>
#include <string>
#include <string_view>

namespace formats::shp {

struct CodePage {
    std::string charset; // the MIF Charset name ("WindowsCyrillic")
    std::string iconv;   // "" for none (Neutral: bytes as they are)
    std::string cpg;     // the .cpg text ("1251", "UTF-8"); "" for none
    int ldid = 0;        // the dBASE language driver byte; 0 for none
};

// The code page of a MIF Charset name; one without iconv name when unknown.
CodePage CodePageOfCharset(std::string_view charset);
// The MIF Charset of a .cpg text ("1251", "CP1251", "ANSI 1251", "UTF-8",
// "ISO-8859-5", "88595"...); "" when unknown.
std::string CharsetOfCpg(std::string_view cpg);
// The MIF Charset of a language driver byte; "" for 0 and unknown ones.
std::string CharsetOfLdid(int ldid);

// Text from UTF-8 into a code page; a character the page lacks becomes '?'.
class Encoder {
  public:
    explicit Encoder(const std::string& iconvName); // "" or UTF-8: no conversion
    ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    // utf8 in the code page; replaced counts the characters written as '?'.
    std::string Encode(std::string_view utf8, size_t& replaced);
    // The longest prefix of utf8 whose encoding takes at most width bytes,
    // never cutting a character: its encoding, and in used the UTF-8 bytes taken.
    std::string Fit(std::string_view utf8, size_t width, size_t& used);
    // True when text passes unchanged (UTF-8, or no code page known).
    bool Passthrough() const { return m_Cd == nullptr; }

  private:
    void* m_Cd = nullptr;
};

// The length of the UTF-8 character starting with byte c (1 for a stray byte).
size_t Utf8Length(unsigned char c);

} // namespace formats::shp

#endif
