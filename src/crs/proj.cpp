/*
 * Wraps PROJ's C API for the component: a per-thread context whose log callback keeps PROJ's last
 * error message, helpers that turn a failure into an Error carrying that message, and lookups of
 * EPSG codes on PROJ objects. Each thread gets its own context, and take_error clears what it
 * returns, so a message is reported at most once. datum_code falls back to PROJ's database when a
 * parsed CRS names its geodetic CRS but not its datum.
 */
#include "crs/proj.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace mifdriver::crs::detail {

Context::Context() : m_pCtx(proj_context_create()) {
    // The callback is handed this object's address, so the Context must stay in place while the
    // PROJ context exists; copying is deleted for that reason.
    proj_log_func(m_pCtx, this, &Context::log);
    proj_log_level(m_pCtx, PJ_LOG_ERROR);
    // Only the local database: nothing is fetched while converting.
    proj_context_set_enable_network(m_pCtx, 0);
}

Context::~Context() {
    proj_context_destroy(m_pCtx);
}

void Context::log(void* self, int level, const char* message) {
    // Only error-level messages are kept, and each one replaces the one before, so take_error
    // returns the most recent.
    if (level <= PJ_LOG_ERROR && message) static_cast<Context*>(self)->m_LastMessage = message;
}

std::string Context::take_error() {
    std::string out = std::move(m_LastMessage);
    m_LastMessage.clear();
    int code = proj_context_errno(m_pCtx);
    // PROJ's errno text is used only when no message was logged; with neither, the result is
    // empty.
    if (out.empty() && code != 0) out = proj_context_errno_string(m_pCtx, code);
    return out;
}

Context& thread_context() {
    thread_local Context context;
    return context;
}

Error proj_failure(Context& ctx, const std::string& what) {
    std::string message = ctx.take_error();
    // An empty message leaves just the caller's description, e.g. "the CRS" instead of "the CRS:
    // ".
    return Error(message.empty() ? what : what + ": " + message);
}

int epsg_code(const PJ* obj) {
    if (!obj) return 0;
    // Walks the identifiers in order until PROJ returns no authority name; the first EPSG
    // identifier wins, and a non-numeric code reads as 0 through atoi.
    for (int i = 0;; ++i) {
        const char* auth = proj_get_id_auth_name(obj, i);
        if (!auth) return 0;
        if (std::strcmp(auth, "EPSG") == 0) {
            const char* code = proj_get_id_code(obj, i);
            return code ? std::atoi(code) : 0;
        }
    }
}

int datum_code(Context& ctx, const PJ* crs) {
    Pj geodetic(proj_crs_get_geodetic_crs(ctx.get(), crs));
    if (!geodetic) return 0;
    Pj datum(proj_crs_get_datum_forced(ctx.get(), geodetic.get()));
    if (int code = epsg_code(datum.get())) return code;
    // WKT and PROJJSON keep the geodetic CRS's code but not its datum's.
    int base = epsg_code(geodetic.get());
    if (!base) return 0;
    Pj known(proj_create_from_database(ctx.get(), "EPSG", std::to_string(base).c_str(),
                                       PJ_CATEGORY_CRS, 0, nullptr));
    Pj known_datum(known ? proj_crs_get_datum_forced(ctx.get(), known.get()) : nullptr);
    return epsg_code(known_datum.get());
}

} // namespace mifdriver::crs::detail
