// Internal header: the library's own module handle and string resources.
//
// The error object loads its descriptions by identifier from a string table
// that belongs to the library's module. These two functions provide that
// service without any platform resource mechanism: the table is compiled in,
// and there is exactly one module, the library itself.
#ifndef MIFDRIVER_PLATFORM_RESOURCES_H
#define MIFDRIVER_PLATFORM_RESOURCES_H

// Defined in resources.cpp; opaque everywhere else.
struct mifdriver_module;

namespace mifdriver::platform {

// Handle of a loaded module; null stands for none.
using module_handle_t = const mifdriver_module*;

// The handle of the library's own module. The library is the only module this
// layer knows, so every name (the library calls itself "TESSERA.DLL") and
// null give that same non-null handle.
module_handle_t GetModuleHandleA(const char* name);

// Copies string resource id of module into buffer: at most length - 1 bytes,
// always terminated when length > 0. Returns the bytes copied; 0 when module
// is not the library's, the id has no entry, buffer is null or length <= 0.
int LoadStringA(module_handle_t module, unsigned id, char* buffer, int length);

} // namespace mifdriver::platform

#endif
