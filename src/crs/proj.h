// Internal: PROJ handles, the per-thread context, and the helpers every step
// of the component shares.
#ifndef MIFDRIVER_CRS_PROJ_H
#define MIFDRIVER_CRS_PROJ_H

#include "mifdriver/result.h"

#include <proj.h>

#include <memory>
#include <string>

namespace mifdriver::crs::detail {

struct PjDeleter {
    void operator()(PJ* p) const { proj_destroy(p); }
};
// An owned PROJ object; null when PROJ failed.
using Pj = std::unique_ptr<PJ, PjDeleter>;

// A PROJ context that keeps PROJ's last error message instead of printing it.
class Context {
  public:
    Context();
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    PJ_CONTEXT* get() const { return m_pCtx; }
    // PROJ's last message (or its error code in words), then cleared.
    std::string take_error();

  private:
    static void log(void* self, int level, const char* message);
    PJ_CONTEXT* m_pCtx;
    std::string m_LastMessage;
};

// The calling thread's context, made on first use and released at thread exit.
Context& thread_context();

// An Error "what: PROJ's message".
Error proj_failure(Context& ctx, const std::string& what);

constexpr double kDegree = 0.017453292519943295;

// The EPSG code of an object, 0 when it has none.
int epsg_code(const PJ* obj);

// The EPSG code of the datum (or datum ensemble) of a CRS, 0 when it has none.
int datum_code(Context& ctx, const PJ* crs);

} // namespace mifdriver::crs::detail

#endif
