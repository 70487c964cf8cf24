// The driver's error object. It never throws: buffers come from
// new (std::nothrow), and a buffer that cannot be had leaves the object
// without a description.
#include "mifdriver/fgn_error.h"

#include "platform/resources.h"

#include <cstring>
#include <new>

namespace {

// Every description buffer has this size; longer resource texts are cut.
constexpr int description_size = 512;

// A new description buffer holding a copy of the text in source (a
// description buffer, so terminated within its size); null when source is
// null or no memory is left.
char* copy_description(const char* source) {
    if (source == nullptr) return nullptr;
    char* copy = new (std::nothrow) char[description_size];
    if (copy != nullptr) std::memcpy(copy, source, std::strlen(source) + 1);
    return copy;
}

} // namespace

// Set when the library is loaded, so error objects made on different threads
// only read it (SetStringId asks again if a host's static objects come first).
const mifdriver_module* MIFErr::m_hDllModuleHandle =
    mifdriver::platform::GetModuleHandleA("TESSERA.DLL");

MIFErr::MIFErr() : m_nStringId(0), m_pszDescription(nullptr) {}

MIFErr::MIFErr(const MIFErr& other)
    : CFgnErr(other), m_nStringId(other.m_nStringId),
      m_pszDescription(copy_description(other.m_pszDescription)) {
    // Without its text the copy must not claim the identifier, or a
    // SetStringId with the same id would keep it without a description.
    if (m_pszDescription == nullptr) m_nStringId = 0;
}

MIFErr& MIFErr::operator=(const MIFErr& other) {
    if (this == &other) return *this;
    CFgnErr::operator=(other);
    char* description = copy_description(other.m_pszDescription);
    delete[] m_pszDescription;
    m_pszDescription = description;
    m_nStringId = description != nullptr ? other.m_nStringId : 0;
    return *this;
}

MIFErr::~MIFErr() {
    delete[] m_pszDescription;
}

const char* MIFErr::GetDescription(TFgnFmtErr& err) const {
    err = m_pszDescription != nullptr ? FgnErrNone : FgnErrFailed;
    return m_pszDescription;
}

TFgnFmtErr MIFErr::SetStringId(unsigned id) {
    if (id == m_nStringId) return FgnErrNone;

    delete[] m_pszDescription;
    m_pszDescription = new (std::nothrow) char[description_size];
    if (m_pszDescription == nullptr) {
        m_nStringId = 0;
        return FgnErrFailed;
    }
    const mifdriver_module* module = m_hDllModuleHandle != nullptr
                                         ? m_hDllModuleHandle
                                         : mifdriver::platform::GetModuleHandleA("TESSERA.DLL");
    if (mifdriver::platform::LoadStringA(module, id, m_pszDescription, description_size) > 0) {
        m_nStringId = id;
        return FgnErrNone;
    }
    delete[] m_pszDescription;
    m_pszDescription = nullptr;
    m_nStringId = 0;
    return FgnErrFailed;
}
