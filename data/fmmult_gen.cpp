// Writes FMMult.dat from the readable table fmmult.csv: one record of six
// little-endian IEEE 754 32-bit floats per table row, no header. The build
// fails on anything but 18 rows of six numbers between 0 and 1, so a typing
// slip in the table cannot reach the program as a silently wrong multiplier.
//
// Usage: fmmult_gen <table.csv> <FMMult.dat>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int Rows = 18;
constexpr int Columns = 6;

std::string trim(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

bool parseValue(const std::string& field, float& value)
{
    const std::string text = trim(field);
    if (text.empty())
        return false;
    const char* begin = text.data();
    const char* end = begin + text.size();
    // The nearest float to the printed decimal, read without the C locale's help.
    auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::fixed);
    return ec == std::errc() && ptr == end && std::isfinite(value) && value >= 0.0f &&
           value <= 1.0f;
}

int fail(const std::string& where, const std::string& why)
{
    std::cerr << where << ": " << why << '\n';
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: fmmult_gen <table.csv> <FMMult.dat>\n";
        return 2;
    }
    const std::string source = argv[1];
    const std::filesystem::path target = argv[2];

    std::ifstream in(source);
    if (!in)
        return fail(source, "cannot be read");

    std::vector<std::array<float, Columns>> table;
    std::string line;
    int lineNumber = 0;
    bool headerSeen = false;
    while (std::getline(in, line)) {
        ++lineNumber;
        const std::string where = source + ":" + std::to_string(lineNumber);
        const std::string text = trim(line);
        if (text.empty() || text[0] == '#')
            continue;
        if (!headerSeen) {  // the column names
            headerSeen = true;
            continue;
        }
        std::vector<std::string> fields;
        std::stringstream ss(text);
        std::string field;
        while (std::getline(ss, field, ','))
            fields.push_back(field);
        if (fields.size() != Columns + 1)
            return fail(where, "expected a band and " + std::to_string(Columns) + " values");
        std::array<float, Columns> row{};
        for (int c = 0; c < Columns; ++c) {
            if (!parseValue(fields[c + 1], row[c]))
                return fail(where, "column " + std::to_string(c) + " is not a number from 0 to 1");
        }
        table.push_back(row);
    }
    if (static_cast<int>(table.size()) != Rows)
        return fail(source, "expected " + std::to_string(Rows) + " rows, found " +
                                std::to_string(table.size()));

    std::vector<unsigned char> bytes;
    bytes.reserve(Rows * Columns * 4);
    for (const auto& row : table) {
        for (float v : row) {
            const auto bits = std::bit_cast<std::uint32_t>(v);
            for (int b = 0; b < 4; ++b)
                bytes.push_back(static_cast<unsigned char>(bits >> (8 * b)));
        }
    }

    // Written beside and renamed into place, so a program never reads half a table.
    std::error_code ec;
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), ec);
    std::filesystem::path temporary = target;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out.flush())
            return fail(temporary.string(), "cannot be written");
    }
    std::filesystem::rename(temporary, target, ec);
    if (ec)
        return fail(target.string(), ec.message());
    return 0;
}
