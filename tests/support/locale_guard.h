// Test support: switches the process to a decimal-comma locale for one scope,
// the way a host application may have done, and restores the previous one.
//
// Both the C locale (setlocale) and the global C++ locale are switched. When
// no German (or other decimal-comma) locale is installed, the C locale stays
// and the global C++ locale gets a facet with ',' as decimal point and '.'
// grouping every three digits, which is what streams would pick up from it.
#ifndef MIFDRIVER_TESTS_LOCALE_GUARD_H
#define MIFDRIVER_TESTS_LOCALE_GUARD_H

#include <clocale>
#include <locale>
#include <string>

class LocaleGuard {
  public:
    LocaleGuard() : m_previous(std::locale()) {
        const char* old = std::setlocale(LC_ALL, nullptr);
        m_cLocale = old != nullptr ? old : "C";
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8"}) {
            try {
                std::locale loc(name);
                if (std::setlocale(LC_ALL, name) == nullptr) continue;
                std::locale::global(loc);
                std::setlocale(LC_ALL, name); // std::locale::global may have reset it
                m_native = name;
                return;
            } catch (const std::exception&) {
            }
        }
        std::locale::global(std::locale(std::locale::classic(), new comma_numpunct));
        std::setlocale(LC_ALL, m_cLocale.c_str()); // locale::global sets "C" for unnamed locales
    }
    ~LocaleGuard() {
        std::locale::global(m_previous);
        std::setlocale(LC_ALL, m_cLocale.c_str());
    }
    LocaleGuard(const LocaleGuard&) = delete;
    LocaleGuard& operator=(const LocaleGuard&) = delete;

    // Name of the installed locale in use, empty when the synthetic facet is.
    const std::string& native() const { return m_native; }

  private:
    struct comma_numpunct : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };

    std::locale m_previous;
    std::string m_cLocale;
    std::string m_native;
};

// Switches LC_CTYPE alone for one scope; ok() is false when the locale is not installed.
class CtypeLocale {
  public:
    explicit CtypeLocale(const char* name) {
        const char* old = std::setlocale(LC_CTYPE, nullptr);
        m_old = old != nullptr ? old : "C";
        m_ok = std::setlocale(LC_CTYPE, name) != nullptr;
    }
    ~CtypeLocale() { std::setlocale(LC_CTYPE, m_old.c_str()); }
    CtypeLocale(const CtypeLocale&) = delete;
    CtypeLocale& operator=(const CtypeLocale&) = delete;
    bool ok() const { return m_ok; }

  private:
    std::string m_old;
    bool m_ok;
};

#endif
