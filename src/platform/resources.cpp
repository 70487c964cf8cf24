#include "platform/resources.h"

#include <cstddef>
#include <cstring>

struct mifdriver_module {
    const char* name;
};

namespace mifdriver::platform {

namespace {

const mifdriver_module library_module = {"TESSERA.DLL"};

struct string_resource {
    unsigned id;
    const char* text; // UTF-8, the narrow code page of the hosts this library serves
};

// The string table (language 2052). Id 1: the .MID of the given .MIF cannot be opened.
const string_resource string_table[] = {
    {1, u8"错误: 不能打开指定 .MIF 文件的 .MID 文件。\n"},
};

} // namespace

module_handle_t GetModuleHandleA(const char*) {
    return &library_module;
}

int LoadStringA(module_handle_t module, unsigned id, char* buffer, int length) {
    if (buffer == nullptr || length <= 0) return 0;
    buffer[0] = '\0';
    if (module != &library_module) return 0;
    for (const string_resource& entry : string_table) {
        if (entry.id != id) continue;
        std::size_t count = std::strlen(entry.text);
        if (count > static_cast<std::size_t>(length - 1))
            count = static_cast<std::size_t>(length - 1);
        std::memcpy(buffer, entry.text, count);
        buffer[count] = '\0';
        return static_cast<int>(count);
    }
    return 0;
}

} // namespace mifdriver::platform
