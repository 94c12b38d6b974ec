/*
 * Turns value trees into tagged bytes and back. The writer recurses through WriteValueAt and
 * WriteTableAt, appending to the caller's string and counting container depth from 1. The reader
 * mirrors it with ReadValueAt and ReadTableBody, moving m_pos through the input and bounding each
 * count before it reserves room. SkipValueAt walks the same layout without building values, so a
 * change of layout has to be made in writer, reader and skipper alike. The free functions at the
 * end wrap one whole value and refuse leftover bytes when decoding.
 */
#include "platform/core/BinaryCodec.h"

#include <bit>

namespace platform {

namespace {

// These numbers are part of the encoded bytes, so changing or reusing one makes existing data
// unreadable. kString and kInt32 also mark table keys. The reader and the skipper both refuse a
// tag they have no case for.
enum Tag : uint8_t {
    kNull = 0,
    kFalse = 1,
    kTrue = 2,
    kInt32 = 3,
    kInt64 = 4,
    kFloat32 = 5,
    kFloat64 = 6,
    kString = 7,
    kArray = 8,
    kTable = 9,
    kInt32s = 10,
    kInt64s = 11,
    kFloat32s = 12,
    kFloat64s = 13,
    kStrings = 14,
};

// Interleaves the signs: 0, -1, 1, -2 become 0, 1, 2, 3. For a negative v, v >> 63 is all ones and
// flips the doubled bits: -2 doubles to -4, whose complement is 3. The left shift is done unsigned
// so that no sign bit is shifted out of a signed type.
uint64_t ZigZag(int64_t v) {
    return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63);
}
// The low bit carries the sign: for 3, u >> 1 is 1, and 1 ^ -1 gives -2 back.
int64_t UnZigZag(uint64_t u) {
    return static_cast<int64_t>(u >> 1) ^ -static_cast<int64_t>(u & 1);
}

// Shifting puts the lowest byte first whatever the byte order of the machine: 0x0102 in two bytes
// is written as 02 01.
void WriteFixed(std::string& out, uint64_t bits, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xff));
}
uint64_t ReadFixed(const char* p, int bytes) {
    uint64_t bits = 0;
    // The step through uint8_t matters where char is signed: without it a byte such as 0xff would
    // widen to all ones and spoil the higher bytes.
    for (int i = 0; i < bytes; ++i) bits |= static_cast<uint64_t>(static_cast<uint8_t>(p[i])) << (8 * i);
    return bits;
}

// The packed tag an array can be written with, or kArray.
Tag PackedTag(const Array& a) {
    // Also guards front(), which an empty array does not have.
    if (a.size() < 2) return kArray;
    const ValueType t = a.front().Type();
    Tag tag;
    switch (t) {
        case ValueType::Int32:
            tag = kInt32s;
            break;
        case ValueType::Int64:
            tag = kInt64s;
            break;
        case ValueType::Float32:
            tag = kFloat32s;
            break;
        case ValueType::Float64:
            tag = kFloat64s;
            break;
        case ValueType::String:
            tag = kStrings;
            break;
        default:
            return kArray;
    }
    // One element of another type keeps the whole array unpacked: an int32 beside an int64 needs a
    // tag each, or the reader could not restore both types.
    for (const auto& e : a)
        if (e.Type() != t) return kArray;
    return tag;
}

}  // namespace

void BinaryWriter::WriteVarUint(uint64_t v) {
    // Seven bits per byte, lowest first, with the high bit set while more follow. 300 is written
    // as AC 02: its low seven bits are 0x2C, plus 0x80, and then 300 >> 7 = 2. Zero skips the loop
    // and still takes one byte.
    while (v >= 0x80) {
        m_out.push_back(static_cast<char>((v & 0x7f) | 0x80));
        v >>= 7;
    }
    m_out.push_back(static_cast<char>(v));
}

void BinaryWriter::WriteVarInt(int64_t v) {
    WriteVarUint(ZigZag(v));
}

void BinaryWriter::WriteString(std::string_view s) {
    WriteVarUint(s.size());
    m_out.append(s);
}

bool BinaryWriter::WriteValue(const Value& v) {
    return WriteValueAt(v, 1);
}

bool BinaryWriter::WriteTable(const Table& t) {
    return WriteTableAt(t, 1);
}

// The depth test comes before the tag, but containers around this one have already been written,
// so a refusal leaves a partial encoding in the output.
bool BinaryWriter::WriteTableAt(const Table& t, size_t depth) {
    if (depth > kMaxValueDepth) return false;
    WriteByte(kTable);
    WriteVarUint(t.Size());
    // Entries go out in the table's own iteration order, which is how the key order reaches the
    // reader.
    for (const auto& e : t) {
        if (const std::string* s = e.key.AsString()) {
            WriteByte(kString);
            WriteString(*s);
        } else {
            WriteByte(kInt32);
            WriteVarInt(*e.key.AsInt());
        }
        if (!WriteValueAt(e.value, depth + 1)) return false;
    }
    return true;
}

// depth: the level the value sits at if it is a container
bool BinaryWriter::WriteValueAt(const Value& v, size_t depth) {
    // Only arrays and tables test the depth, so a scalar inside a container at the deepest allowed
    // level is still written.
    switch (v.Type()) {
        case ValueType::Null:
            WriteByte(kNull);
            return true;
        case ValueType::Bool:
            WriteByte(*v.AsBool() ? kTrue : kFalse);
            return true;
        case ValueType::Int32:
            WriteByte(kInt32);
            WriteVarInt(*v.AsInt32());
            return true;
        case ValueType::Int64:
            WriteByte(kInt64);
            WriteVarInt(*v.AsInt64());
            return true;
        case ValueType::Float32:
            WriteByte(kFloat32);
            // The bit pattern is written, not a converted number, so negative zero and NaN
            // survive.
            WriteFixed(m_out, std::bit_cast<uint32_t>(*v.AsFloat32()), 4);
            return true;
        case ValueType::Float64:
            WriteByte(kFloat64);
            WriteFixed(m_out, std::bit_cast<uint64_t>(*v.AsFloat64()), 8);
            return true;
        case ValueType::String:
            WriteByte(kString);
            WriteString(*v.AsString());
            return true;
        case ValueType::Array: {
            if (depth > kMaxValueDepth) return false;
            const Array& a = *v.AsArray();
            const Tag tag = PackedTag(a);
            WriteByte(tag);
            WriteVarUint(a.size());
            // PackedTag() has compared the type of every element, so the dereferences in the
            // packed cases hold. Only kArray elements carry a tag and can nest, which is why just
            // the default case passes a depth.
            for (const auto& e : a) {
                switch (tag) {
                    case kInt32s:
                        WriteVarInt(*e.AsInt32());
                        break;
                    case kInt64s:
                        WriteVarInt(*e.AsInt64());
                        break;
                    case kFloat32s:
                        WriteFixed(m_out, std::bit_cast<uint32_t>(*e.AsFloat32()), 4);
                        break;
                    case kFloat64s:
                        WriteFixed(m_out, std::bit_cast<uint64_t>(*e.AsFloat64()), 8);
                        break;
                    case kStrings:
                        WriteString(*e.AsString());
                        break;
                    default:
                        if (!WriteValueAt(e, depth + 1)) return false;
                }
            }
            return true;
        }
        case ValueType::Table:
            return WriteTableAt(*v.AsTable(), depth);
    }
    return false;
}

// Comparing n with what is left avoids the sum m_pos + n, which could wrap for a huge n. p points
// into the input itself, so it is good only as long as the caller's buffer.
bool BinaryReader::Take(size_t n, const char*& p) {
    if (m_failed || n > Remaining()) return Fail();
    p = m_in.data() + m_pos;
    m_pos += n;
    return true;
}

bool BinaryReader::ReadByte(uint8_t& b) {
    const char* p;
    if (!Take(1, p)) return false;
    b = static_cast<uint8_t>(*p);
    return true;
}

// Reverses WriteVarUint: AC 02 gives 0x2C, then 2 << 7 = 256, together 300. The shift runs from 0
// to 63, so ten bytes are the limit, and v is set only on success.
bool BinaryReader::ReadVarUint(uint64_t& v) {
    if (m_failed) return false;
    uint64_t out = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (m_pos >= m_in.size()) return Fail();
        const auto b = static_cast<uint8_t>(m_in[m_pos++]);
        // the tenth byte may hold only the top bit
        if (shift == 63 && b > 1) return Fail();
        out |= static_cast<uint64_t>(b & 0x7f) << shift;
        if (!(b & 0x80)) {
            v = out;
            return true;
        }
    }
    return Fail();
}

bool BinaryReader::ReadVarInt(int64_t& v) {
    uint64_t u;
    if (!ReadVarUint(u)) return false;
    v = UnZigZag(u);
    return true;
}

bool BinaryReader::ReadInt32(int32_t& v) {
    uint64_t u;
    if (!ReadVarUint(u)) return false;
    // Zigzag maps the int32 range exactly onto 0 to UINT32_MAX, with INT32_MIN at the top, so this
    // one comparison checks both ends.
    if (u > UINT32_MAX) return Fail();
    v = static_cast<int32_t>(UnZigZag(u));
    return true;
}

bool BinaryReader::ReadString(std::string& s) {
    uint64_t n;
    const char* p;
    // The length is compared as 64 bits before the cast, so it cannot be cut down to a small
    // number where size_t is narrower.
    if (!ReadVarUint(n) || n > Remaining() || !Take(static_cast<size_t>(n), p)) return Fail();
    s.assign(p, static_cast<size_t>(n));
    return true;
}

// A count of items that take at least minBytesEach bytes each: never more than the bytes left hold.
bool BinaryReader::ReadCount(size_t minBytesEach, size_t& n) {
    uint64_t u;
    if (!ReadVarUint(u)) return false;
    // Dividing avoids the product u * minBytesEach, which could overflow. With 8 bytes left and 3
    // per item, a count of 2 passes and 3 fails. minBytesEach must not be zero.
    if (u > Remaining() / minBytesEach) return Fail();
    n = static_cast<size_t>(u);
    return true;
}

// Expects the key's tag to have been read already and takes only its body. Any tag other than
// string or int32 is malformed as a key.
bool BinaryReader::ReadKey(uint8_t tag, Key& key) {
    if (tag == kString) {
        uint64_t n;
        const char* p;
        if (!ReadVarUint(n) || n > Remaining() || !Take(static_cast<size_t>(n), p)) return Fail();
        key = Key(std::string_view(p, static_cast<size_t>(n)));
        return true;
    }
    if (tag == kInt32) {
        int32_t i;
        if (!ReadInt32(i)) return false;
        key = Key(i);
        return true;
    }
    return Fail();
}

bool BinaryReader::ReadValue(Value& v) {
    return ReadValueAt(v, 1);
}

bool BinaryReader::ReadTable(Table& t) {
    uint8_t tag;
    if (!ReadByte(tag)) return false;
    if (tag != kTable) return Fail();
    return ReadTableBody(t, 1);
}

// The caller has already consumed the table tag.
bool BinaryReader::ReadTableBody(Table& t, size_t depth) {
    if (depth > kMaxValueDepth) return Fail();
    size_t n;
    // The smallest entry is an empty string key with a null value: 07 00 00.
    if (!ReadCount(3, n)) return false;  // key tag, key body, value tag
    // From here on the old content is gone, even if a later entry turns out to be malformed.
    t.Clear();
    t.Reserve(n);
    for (size_t i = 0; i < n; ++i) {
        uint8_t keyTag;
        if (!ReadByte(keyTag)) return false;
        Value* slot;
        // Read in place: the value is this table's, and nothing but it grows while it is read.
        if (keyTag == kString) {
            uint64_t len;
            const char* p;
            if (!ReadVarUint(len) || len > Remaining() || !Take(static_cast<size_t>(len), p)) return Fail();
            // A repeated key is meant to land in the slot it already has, which keeps its first
            // place in the order.
            slot = &t.Slot(Key(std::string_view(p, static_cast<size_t>(len))));
        } else if (keyTag == kInt32) {
            int32_t k;
            if (!ReadInt32(k)) return false;
            slot = &t.Slot(Key(k));
        } else {
            return Fail();
        }
        // ReadValueAt assigns a whole new value, so for a repeated key the earlier value is
        // replaced, not merged.
        if (!ReadValueAt(*slot, depth + 1)) return false;
    }
    return true;
}

// Bodies are read into locals and v is assigned last, so a failed read leaves v as it was.
bool BinaryReader::ReadValueAt(Value& v, size_t depth) {
    uint8_t tag;
    if (!ReadByte(tag)) return false;
    switch (tag) {
        case kNull:
            v = Value();
            return true;
        case kFalse:
        case kTrue:
            v = Value(tag == kTrue);
            return true;
        case kInt32: {
            int32_t i;
            if (!ReadInt32(i)) return false;
            v = Value(i);
            return true;
        }
        case kInt64: {
            int64_t i;
            if (!ReadVarInt(i)) return false;
            v = Value(i);
            return true;
        }
        case kFloat32: {
            const char* p;
            if (!Take(4, p)) return false;
            v = Value(std::bit_cast<float>(static_cast<uint32_t>(ReadFixed(p, 4))));
            return true;
        }
        case kFloat64: {
            const char* p;
            if (!Take(8, p)) return false;
            v = Value(std::bit_cast<double>(ReadFixed(p, 8)));
            return true;
        }
        case kString: {
            std::string s;
            if (!ReadString(s)) return false;
            v = Value(std::move(s));
            return true;
        }
        case kTable: {
            Table t;
            // The depth is passed on unchanged because it is this table's own level; ReadTableBody
            // checks it and adds one for the entries.
            if (!ReadTableBody(t, depth)) return false;
            v = Value(std::move(t));
            return true;
        }
        case kArray:
        case kInt32s:
        case kInt64s:
        case kFloat32s:
        case kFloat64s:
        case kStrings: {
            if (depth > kMaxValueDepth) return Fail();
            // The fewest bytes one element can take: a varint, a string's length or a tagged
            // element's tag is at least 1, while floats have a fixed size.
            const size_t minBytes = tag == kFloat32s ? 4 : tag == kFloat64s ? 8 : 1;
            size_t n;
            if (!ReadCount(minBytes, n)) return false;
            Array a;
            a.reserve(n);
            for (size_t i = 0; i < n; ++i) {
                switch (tag) {
                    case kInt32s: {
                        int32_t x;
                        if (!ReadInt32(x)) return false;
                        a.emplace_back(x);
                        break;
                    }
                    case kInt64s: {
                        int64_t x;
                        if (!ReadVarInt(x)) return false;
                        a.emplace_back(x);
                        break;
                    }
                    case kFloat32s: {
                        const char* p;
                        if (!Take(4, p)) return false;
                        a.emplace_back(std::bit_cast<float>(static_cast<uint32_t>(ReadFixed(p, 4))));
                        break;
                    }
                    case kFloat64s: {
                        const char* p;
                        if (!Take(8, p)) return false;
                        a.emplace_back(std::bit_cast<double>(ReadFixed(p, 8)));
                        break;
                    }
                    case kStrings: {
                        std::string s;
                        if (!ReadString(s)) return false;
                        a.emplace_back(std::move(s));
                        break;
                    }
                    default: {
                        // Elements of an unpacked array bring their own tags and may be
                        // containers, so they are read one level deeper.
                        Value e;
                        if (!ReadValueAt(e, depth + 1)) return false;
                        a.push_back(std::move(e));
                    }
                }
            }
            v = Value(std::move(a));
            return true;
        }
        default:
            return Fail();
    }
}

// out is a view into the input, not a copy, and covers the value from its tag to its last byte. It
// is set only when the whole value checks out.
bool BinaryReader::SkipValue(std::string_view& out) {
    const size_t start = m_pos;
    if (!SkipValueAt(1)) return false;
    out = m_in.substr(start, m_pos - start);
    return true;
}

// Applies the same limits on depth, counts and ranges as ReadValueAt, so what it steps over can
// also be decoded later.
bool BinaryReader::SkipValueAt(size_t depth) {
    uint8_t tag;
    if (!ReadByte(tag)) return false;
    const char* p;
    uint64_t u;
    size_t n;
    switch (tag) {
        case kNull:
        case kFalse:
        case kTrue:
            return true;
        case kInt32: {
            // Read through ReadInt32 for its range check. An int64 needs none, since every 64-bit
            // pattern is a valid zigzag number.
            int32_t i;
            return ReadInt32(i);
        }
        case kInt64:
            return ReadVarUint(u);
        case kFloat32:
            return Take(4, p);
        case kFloat64:
            return Take(8, p);
        case kString:
            return ReadVarUint(u) && u <= Remaining() && Take(static_cast<size_t>(u), p);
        case kTable:
            if (depth > kMaxValueDepth || !ReadCount(3, n)) return Fail();
            for (size_t i = 0; i < n; ++i) {
                uint8_t keyTag;
                // The key is parsed only to check it and move past it; the initial 0 is just
                // something for ReadKey to overwrite.
                Key key(0);
                if (!ReadByte(keyTag) || !ReadKey(keyTag, key) || !SkipValueAt(depth + 1)) return false;
            }
            return true;
        case kArray:
            if (depth > kMaxValueDepth || !ReadCount(1, n)) return Fail();
            for (size_t i = 0; i < n; ++i)
                if (!SkipValueAt(depth + 1)) return false;
            return true;
        case kInt32s:
            if (depth > kMaxValueDepth || !ReadCount(1, n)) return Fail();
            for (size_t i = 0; i < n; ++i) {
                int32_t x;
                if (!ReadInt32(x)) return false;
            }
            return true;
        case kInt64s:
            if (depth > kMaxValueDepth || !ReadCount(1, n)) return Fail();
            for (size_t i = 0; i < n; ++i)
                if (!ReadVarUint(u)) return false;
            return true;
        case kFloat32s:
        case kFloat64s: {
            const size_t each = tag == kFloat32s ? 4 : 8;
            if (depth > kMaxValueDepth || !ReadCount(each, n)) return Fail();
            // Fixed-size elements are stepped over in one move: three float64 values are 24 bytes.
            // The product cannot overflow because ReadCount held n to Remaining() / each.
            return Take(n * each, p);
        }
        case kStrings:
            if (depth > kMaxValueDepth || !ReadCount(1, n)) return Fail();
            for (size_t i = 0; i < n; ++i)
                if (!ReadVarUint(u) || u > Remaining() || !Take(static_cast<size_t>(u), p)) return Fail();
            return true;
        default:
            return Fail();
    }
}

std::optional<std::string> EncodeBinary(const Value& v) {
    std::string out;
    // A refused value may have left partial bytes in out; they are dropped here and do not reach
    // the caller.
    if (!BinaryWriter(out).WriteValue(v)) return std::nullopt;
    return out;
}

std::optional<std::string> EncodeBinary(const Table& t) {
    std::string out;
    if (!BinaryWriter(out).WriteTable(t)) return std::nullopt;
    return out;
}

std::optional<Value> DecodeBinaryValue(std::string_view bytes) {
    BinaryReader r(bytes);
    Value v;
    // The AtEnd() test refuses trailing bytes: 00 alone decodes to null, while 00 00 gives none
    // because a byte is left over.
    if (!r.ReadValue(v) || !r.AtEnd()) return std::nullopt;
    return v;
}

std::optional<Table> DecodeBinaryTable(std::string_view bytes) {
    BinaryReader r(bytes);
    Table t;
    if (!r.ReadTable(t) || !r.AtEnd()) return std::nullopt;
    return t;
}

}  // namespace platform
