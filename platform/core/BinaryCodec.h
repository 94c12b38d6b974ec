#pragma once
// The compact binary form of wire values, as the realtime service carries them. It keeps every type
// the Value layer has: an int32 stays an int32 and a float32 a float32, a table keeps its key order
// and its string or int32 keys.
//
// Layout: one tag byte per value, then its body.
//   null, false, true            the tag alone
//   int32, int64                 zigzag varint
//   float32, float64             IEEE bits, little-endian (4 or 8 bytes)
//   string                       varint byte count, the bytes
//   array                        varint count, the elements
//   table                        varint count, then per entry the key (a string or int32 tag and body)
//                                and the value
//   packed arrays                varint count, then the bodies without tags: what an array of two or
//                                more int32, int64, float32, float64 or string elements is written as
// A decoded packed array is an ordinary array of values of that type, so the packing never shows.
//
// Reading checks everything: a truncated buffer, an unknown tag, an overlong varint, a count larger
// than the bytes left could hold, or nesting deeper than kMaxValueDepth is an error, never a crash or
// an allocation beyond the buffer's size. A key repeated in one table keeps its first place and takes
// the last value (as the JSON reader does). Values nested deeper than kMaxValueDepth are refused by
// the writer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Value.h"

namespace platform {

// Appends to a byte string (std::string used as bytes).
class BinaryWriter {
public:
    explicit BinaryWriter(std::string& out) : m_out(out) {}

    void WriteByte(uint8_t b) { m_out.push_back(static_cast<char>(b)); }
    void WriteVarUint(uint64_t v);
    // zigzag, so small negative numbers stay short
    void WriteVarInt(int64_t v);
    void WriteString(std::string_view s);
    void WriteBytes(std::string_view bytes) { m_out.append(bytes); }
    // False when the value is nested deeper than kMaxValueDepth; what was written is then unusable.
    bool WriteValue(const Value& v);
    bool WriteTable(const Table& t);

private:
    bool WriteValueAt(const Value& v, size_t depth);
    bool WriteTableAt(const Table& t, size_t depth);
    std::string& m_out;
};

// Reads from a byte view it does not own. Every read returns false on malformed input and leaves the
// reader failed (later reads fail too).
class BinaryReader {
public:
    explicit BinaryReader(std::string_view in) : m_in(in) {}

    bool ReadByte(uint8_t& b);
    bool ReadVarUint(uint64_t& v);
    bool ReadVarInt(int64_t& v);
    // A varint that must fit in an int32.
    bool ReadInt32(int32_t& v);
    bool ReadString(std::string& s);
    bool ReadValue(Value& v);
    bool ReadTable(Table& t);
    // Checks that one whole value follows and steps over it, without building it; out gets its
    // bytes.
    bool SkipValue(std::string_view& out);

    bool AtEnd() const { return m_pos == m_in.size(); }
    bool Failed() const { return m_failed; }
    size_t Remaining() const { return m_in.size() - m_pos; }

private:
    bool Fail() {
        m_failed = true;
        return false;
    }
    bool Take(size_t n, const char*& p);
    bool ReadCount(size_t minBytesEach, size_t& n);
    bool ReadKey(uint8_t tag, Key& key);
    bool ReadValueAt(Value& v, size_t depth);
    bool ReadTableBody(Table& t, size_t depth);
    bool SkipValueAt(size_t depth);

    std::string_view m_in;
    size_t m_pos = 0;
    bool m_failed = false;
};

// One whole value as bytes; none when nested deeper than kMaxValueDepth.
std::optional<std::string> EncodeBinary(const Value& v);
std::optional<std::string> EncodeBinary(const Table& t);
// The value the bytes hold; none when they are malformed or hold more than one value.
std::optional<Value> DecodeBinaryValue(std::string_view bytes);
// As DecodeBinaryValue, and the value must be a table.
std::optional<Table> DecodeBinaryTable(std::string_view bytes);

}  // namespace platform
