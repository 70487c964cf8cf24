// Internal header: the boundary between the host interface and the library.
//
// Nothing may cross the interface as an exception, and a fatal stop of the
// runtime must fail the call that hit it instead of ending the host process.
// Every interface operation that reaches library code runs its body under one
// of these guards.
#ifndef MIFDRIVER_INTERFACE_CALL_GUARD_H
#define MIFDRIVER_INTERFACE_CALL_GUARD_H

#include "mifdriver/fgn_types.h"
#include "runtime/zev.h"

#include <new>

namespace mifdriver {

// Runs body (returning TFgnFmtErr); a fatal stop, an exhausted allocation or
// any other exception becomes FgnErrFailed.
template <class Body>
TFgnFmtErr guarded_call(Body&& body) noexcept {
    try {
        return body();
    } catch (const zev_stop&) {
        zev_recover();
    } catch (...) {
    }
    return FgnErrFailed;
}

// For getters: runs body (returning a value and setting err); on a stop or
// exception returns fallback and sets err to FgnErrFailed.
template <class T, class Body>
T guarded_get(TFgnFmtErr& err, T fallback, Body&& body) noexcept {
    try {
        return body();
    } catch (const zev_stop&) {
        zev_recover();
    } catch (...) {
    }
    err = FgnErrFailed;
    return fallback;
}

} // namespace mifdriver

#endif
