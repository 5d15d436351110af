#pragma once

#include <QString>

#include <exception>
#include <string>

// The one failure type of the program. It carries a number, a source and a
// description, as the failures the program raises itself are documented
// (opening the database fails with -2147219992, "CDatabase::dbOpen",
// "Error opening the database."). Arithmetic and conversion failures use the
// numbers below so that a caller can tell them apart.
namespace ErrorNumber {
constexpr long InvalidArgument = 5;      // missing key, bad position
constexpr long Overflow = 6;             // Currency or Integer range left
constexpr long SubscriptOutOfRange = 9;  // grid row or column beyond the table
constexpr long TypeMismatch = 13;        // text that is not a number
constexpr long DuplicateKey = 457;       // key already in a keyed collection
constexpr long DatabaseOpen = -2147219992;  // 0x800405E8
constexpr long Database = -2147217900;      // any other job database failure
constexpr long ConnectionLost = -2147217899;  // the link to a database server lost or given up
}  // namespace ErrorNumber

class BrennockError : public std::exception {
public:
    BrennockError(long number, QString source, QString description)
        : m_number(number),
          m_source(std::move(source)),
          m_description(std::move(description)),
          m_what(m_description.toStdString())
    {
    }

    long number() const { return m_number; }
    const QString& source() const { return m_source; }
    const QString& description() const { return m_description; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    long m_number;
    QString m_source;
    QString m_description;
    std::string m_what;
};
