// Small helpers over SQLite for the GeoPackage source and sink.
#ifndef MIFKIT_FORMATS_GPKG_SQL_H
#define MIFKIT_FORMATS_GPKG_SQL_H

#include <sqlite3.h>

#include <string>
#include <string_view>

namespace formats::gpkg {

// A prepared statement, finalized when it goes.
class Statement {
  public:
    Statement() = default;
    Statement(sqlite3* db, const std::string& sql) { Prepare(db, sql); }
    ~Statement() { sqlite3_finalize(m_S); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& o) noexcept : m_S(o.m_S) { o.m_S = nullptr; }
    Statement& operator=(Statement&& o) noexcept {
        std::swap(m_S, o.m_S);
        return *this;
    }

    int Prepare(sqlite3* db, const std::string& sql) {
        sqlite3_finalize(m_S);
        m_S = nullptr;
        return sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &m_S, nullptr);
    }
    sqlite3_stmt* get() const { return m_S; }
    explicit operator bool() const { return m_S != nullptr; }

    // Binds text (copied by SQLite) at 1-based index i.
    void Text(int i, std::string_view s) {
        sqlite3_bind_text(m_S, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    void Int(int i, long long v) { sqlite3_bind_int64(m_S, i, v); }
    void Double(int i, double v) { sqlite3_bind_double(m_S, i, v); }
    void Null(int i) { sqlite3_bind_null(m_S, i); }
    int Step() { return sqlite3_step(m_S); }
    void Reset() {
        sqlite3_reset(m_S);
        sqlite3_clear_bindings(m_S);
    }
    std::string ColumnText(int i) const {
        const unsigned char* t = sqlite3_column_text(m_S, i);
        return t != nullptr ? std::string(reinterpret_cast<const char*>(t),
                                          static_cast<size_t>(sqlite3_column_bytes(m_S, i)))
                            : std::string();
    }

  private:
    sqlite3_stmt* m_S = nullptr;
};

// name quoted as an SQL identifier: "name" with inner quotes doubled.
inline std::string Quote(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// text quoted as an SQL string literal.
inline std::string Literal(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

// Runs sql (one or more statements); false with error set from SQLite.
inline bool Exec(sqlite3* db, const std::string& sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
    error = message != nullptr ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return false;
}

// The application_id of a GeoPackage ("GPKG") and the user_version of the
// release written (1.3.0).
constexpr long kApplicationId = 0x47504B47;
constexpr long kUserVersion = 10300;

} // namespace formats::gpkg

#endif
