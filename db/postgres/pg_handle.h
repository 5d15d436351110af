#pragma once

// Owning handles for libpq's two kinds of object: a connection and a result.
// Each frees its object once, whatever way the scope is left.

#include <libpq-fe.h>

#include <memory>

struct PgConnFree {
    void operator()(PGconn* conn) const { PQfinish(conn); }
};
struct PgResultFree {
    void operator()(PGresult* result) const { PQclear(result); }
};
struct PgMemFree {
    void operator()(void* p) const { PQfreemem(p); }
};
struct PgConninfoFree {
    void operator()(PQconninfoOption* options) const { PQconninfoFree(options); }
};

using PgConnHandle = std::unique_ptr<PGconn, PgConnFree>;
using PgResultHandle = std::unique_ptr<PGresult, PgResultFree>;
using PgConninfoHandle = std::unique_ptr<PQconninfoOption, PgConninfoFree>;

// Type OIDs of the built-in types the job tables use; they are fixed by the
// server (pg_type.dat) and never change between versions.
namespace PgType {
constexpr Oid Bool = 16;
constexpr Oid Bytea = 17;
constexpr Oid Char = 18;
constexpr Oid Name = 19;
constexpr Oid Int8 = 20;
constexpr Oid Int2 = 21;
constexpr Oid Int4 = 23;
constexpr Oid Text = 25;
constexpr Oid Oid_ = 26;
constexpr Oid Float4 = 700;
constexpr Oid Float8 = 701;
constexpr Oid BpChar = 1042;
constexpr Oid VarChar = 1043;
constexpr Oid Date = 1082;
constexpr Oid Timestamp = 1114;
constexpr Oid TimestampTz = 1184;
constexpr Oid Numeric = 1700;
}  // namespace PgType
