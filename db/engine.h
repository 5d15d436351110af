#pragma once

// What a database engine gives the stored-query layer: a stored query looked
// up and prepared, values bound by position, an action run, or the rows of a
// select walked forward with each value handed over as the engine holds it.
// Parameter names, field names, conversions and the words of the failures
// are the layer's own, written once for every engine (stored_query.h).

#include "stored_query.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// What a prepared stored query takes and gives. Shared by the statement and
// the rows opened from it, so that the rows can still name their fields after
// the statement has gone back to its connection.
struct StatementShape {
    QString name;                     // as the catalogue spells it
    std::vector<QString> parameters;  // in binding order
    std::vector<QString> columns;
    std::vector<FieldKind> kinds;     // one per column
    bool readOnly = true;
};

// One value of the current row. Text (UTF-8) and blob bytes stay valid until
// the rows move on or are let go.
struct FieldValue {
    enum class Type : uint8_t { Null, Integer, Real, Text, Blob };
    Type type = Type::Null;
    int64_t integer = 0;
    double real = 0;
    const char* bytes = nullptr;
    int size = 0;

    QString text() const { return QString::fromUtf8(bytes, size); }
};

class EngineRows {
public:
    virtual ~EngineRows() = default;
    // Makes the next row current (the first one on the first call); false
    // once the rows are used up, after which nothing of the database is held.
    virtual bool next() = 0;
    // The value of a column (0-based) of the current row.
    virtual FieldValue value(int column) const = 0;
    // The engine's own text of a value that is not Null, numbers included:
    // what a message quotes.
    virtual QString text(int column) const = 0;
    // Keeps the current row readable while letting go of everything the rows
    // hold of the database (a statement, a read of the file).
    virtual void detach() = 0;
};

class EngineStatement {
public:
    virtual ~EngineStatement() = default;
    virtual const std::shared_ptr<const StatementShape>& shape() const = 0;

    // index: the parameter's position in shape().parameters.
    virtual void bindNull(int index) = 0;
    virtual void bindInteger(int index, int64_t value) = 0;
    // A Single keeps its exact value: it reads back as the same float.
    virtual void bindSingle(int index, float value) = 0;
    // False, binding nothing, for a text longer than the engine takes
    // (Connection::MaxValueBytes).
    virtual bool bindText(int index, const QString& value) = 0;
    // Binary data, as it is; false, binding nothing, for more than
    // Connection::MaxValueBytes.
    virtual bool bindBlob(int index, const QByteArray& value) = 0;

    // Runs an action query; the values stay bound for a further run.
    // Throws BrennockError saying why it failed ("The stored query ...
    // failed. ..."), a stop by the time limit or the user included.
    virtual void execute() = 0;
    // Runs a select query. The statement is spent: the rows take what they
    // need of it, and a further run prepares the query again. next() throws
    // as execute() does ("Reading the stored query ... failed. ...").
    virtual std::unique_ptr<EngineRows> open() = 0;
    // The same for a result that may be too large to hold whole: an engine
    // that would otherwise take the whole result at once fetches it a batch
    // at a time. Other queries may still run on the connection meanwhile.
    virtual std::unique_ptr<EngineRows> openInBatches() { return open(); }
};
