/*
 * Converts between text and numbers, formats table values, hashes, encodes and cuts text, and
 * forwards swallowed failures to an observer. Number parsing trims white space and accepts a text
 * only when it is consumed whole; the Safe variants turn a failed parse into a default. Number
 * formatting takes the shortest scientific digits from std::to_chars and lays them out again in
 * FormatShortest. The failure listener is shared by all threads under a mutex, while compiled
 * patterns are cached per thread, so Split needs no lock.
 */
#include "foundation/core/VORN_FormatHelper.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <mutex>
// GCC 12 reports a false maybe-uninitialized inside <regex> when built with sanitizers (clang has no
// such warning).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#include <unordered_map>

#include <openssl/evp.h>

#include "platform/core/Diagnostics.h"
#include "platform/core/Value.h"

const char* const VORN_FormatHelper::FullWidthDigits[10] = {"０", "１", "２", "３", "４",
                                                            "５", "６", "７", "８", "９"};

namespace {

// ---- failure hook listeners

using Listener = VORN_FormatHelper::ScopedExceptionListener::Listener;

// Guards g_listener only; a listener is never called while it is held.
std::mutex g_listenerMutex;
std::shared_ptr<Listener> g_listener;

void Notify(std::string_view title, const std::exception* e) {
    platform::Diagnostics::Report(platform::Diagnostics::Kind::SwallowedException, title,
                                  e ? e->what() : "not a std::exception");
    // The shared pointer is copied under the lock and called after its release. The listener can
    // then log or open a scope itself without a deadlock, and it stays alive if its scope ends on
    // another thread during the call.
    std::shared_ptr<Listener> listener;
    {
        std::lock_guard lock(g_listenerMutex);
        listener = g_listener;
    }
    if (listener) {
        try {
            (*listener)(title, e);
        } catch (...) {
            // the hook never throws
        }
    }
}

// ---- number parsing

bool IsWhite(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view TrimWhite(std::string_view s) {
    while (!s.empty() && IsWhite(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsWhite(s.back())) s.remove_suffix(1);
    return s;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

template <typename Int>
std::optional<Int> ParseInteger(std::string_view text) {
    std::string_view s = TrimWhite(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    // Accumulate toward the negative side, which holds the larger magnitude.
    Int value = 0;
    constexpr Int kMin = std::numeric_limits<Int>::min();
    for (char c : s) {
        if (!IsDigit(c)) return std::nullopt;
        Int d = static_cast<Int>(c - '0');
        // Tests before multiplying, so the step below cannot overflow. For int32_t with value
        // -214748364, digit 8 gives the bound -214748364 and passes, reaching -2147483648; digit 9
        // gives -214748363 and fails.
        if (value < (kMin + d) / 10) return std::nullopt;
        value = static_cast<Int>(value * 10 - d);
    }
    if (!negative) {
        // The minimum has no positive counterpart: "-2147483648" parses as int32_t, "2147483648"
        // does not.
        if (value == kMin) return std::nullopt;
        value = static_cast<Int>(-value);
    }
    return value;
}

// ---- shortest number text

std::string FormatShortest(char* first, char* last, int fixedLimit) {
    // The input is the scientific text of std::to_chars. It is taken apart into sign, digits
    // without the point and decimal exponent; exponents from -4 up to but not including fixedLimit
    // are then written positionally. Negative zero keeps its sign and gives "-0".
    std::string_view sci(first, static_cast<size_t>(last - first));
    if (sci == "nan" || sci == "-nan") return "NaN";
    if (sci == "inf") return "Infinity";
    if (sci == "-inf") return "-Infinity";
    std::string sign;
    if (sci.front() == '-') {
        sign = "-";
        sci.remove_prefix(1);
    }
    size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.') digits += c;
    int exp = 0;
    // std::from_chars accepts no leading plus, so it is skipped: "e+20" is read from the 2.
    std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exp);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    // For example 1.5e+20 gives "1.5E+20", and 1e-05 gives "1E-05" with the exponent padded to two
    // digits.
    if (exp >= fixedLimit || exp < -4) {
        std::string out = sign + digits[0];
        if (digits.size() > 1) out += "." + digits.substr(1);
        int a = exp < 0 ? -exp : exp;
        out += exp < 0 ? "E-" : "E+";
        if (a < 10) out += '0';
        out += std::to_string(a);
        return out;
    }
    if (exp < 0) return sign + "0." + std::string(static_cast<size_t>(-exp - 1), '0') + digits;
    size_t intLen = static_cast<size_t>(exp) + 1;
    // 1.2e+03 has digits "12" and four whole places, so two zeros fill it up to "1200"; 1.2345e+03
    // is cut after four digits below, to "1234.5".
    if (digits.size() <= intLen) return sign + digits + std::string(intLen - digits.size(), '0');
    return sign + digits.substr(0, intLen) + "." + digits.substr(intLen);
}

// ---- split patterns

const std::regex& CachedPattern(std::string_view pattern) {
    // The returned reference points into this map and stays valid until the same thread asks for a
    // new pattern while 64 are held, which clears it. Callers must not keep it across another
    // call.
    thread_local std::unordered_map<std::string, std::regex> cache;
    auto it = cache.find(std::string(pattern));
    if (it != cache.end()) return it->second;
    std::regex compiled{std::string(pattern)};  // throws for a bad pattern before the cache changes
    if (cache.size() >= 64) cache.clear();
    return cache.emplace(std::string(pattern), std::move(compiled)).first->second;
}

}  // namespace

// ---- failure hook

void VORN_FormatHelper::LogException(const std::exception& e, std::string_view title) {
    Notify(title, &e);
}

void VORN_FormatHelper::LogException(std::string_view title) {
    Notify(title, nullptr);
}

VORN_FormatHelper::ScopedExceptionListener::ScopedExceptionListener(Listener listener)
    : m_listener(std::make_shared<Listener>(std::move(listener))) {
    std::lock_guard lock(g_listenerMutex);
    // Scopes form a stack through m_previous, so they must end in the reverse order of their
    // start; otherwise the destructor would put back the wrong listener.
    m_previous = g_listener;
    g_listener = m_listener;
}

VORN_FormatHelper::ScopedExceptionListener::~ScopedExceptionListener() {
    std::lock_guard lock(g_listenerMutex);
    g_listener = m_previous;
}

// ---- values

std::string VORN_FormatHelper::GetValue(std::string_view key, const platform::Table* dict,
                                        std::string_view defaultValue) {
    if (!dict) return std::string(defaultValue);
    const platform::Value* v = dict->Find(platform::Key(key));
    // An empty string is a value of its own and comes back as "", not as the default.
    if (!v || v->IsNull()) return std::string(defaultValue);
    return ValueText(*v);
}

std::string VORN_FormatHelper::ValueText(const platform::Value& v) {
    switch (v.Type()) {
        case platform::ValueType::Null:
            return "";
        case platform::ValueType::Bool:
            return *v.AsBool() ? "True" : "False";
        case platform::ValueType::Int32:
            return std::to_string(*v.AsInt32());
        case platform::ValueType::Int64:
            return std::to_string(*v.AsInt64());
        case platform::ValueType::Float32:
            // The float overload prints 0.1f as "0.1"; widened to double it would come out as
            // "0.10000000149011612".
            return FormatNumber(*v.AsFloat32());
        case platform::ValueType::Float64:
            return FormatNumber(*v.AsFloat64());
        case platform::ValueType::String:
            return *v.AsString();
        case platform::ValueType::Array:
        case platform::ValueType::Table:
            return platform::ToJsonText(v);
    }
    return "";
}

std::string VORN_FormatHelper::FormatNumber(double v) {
    char buf[64];
    // Without a precision argument, std::to_chars writes the fewest digits that read back exactly;
    // 64 bytes hold any double in this form.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    return FormatShortest(buf, r.ptr, 15);
}

std::string VORN_FormatHelper::FormatNumber(float v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    return FormatShortest(buf, r.ptr, 7);
}

// ---- parsing

std::optional<int32_t> VORN_FormatHelper::TryParseInt(std::string_view text) {
    return ParseInteger<int32_t>(text);
}

std::optional<int64_t> VORN_FormatHelper::TryParseLong(std::string_view text) {
    return ParseInteger<int64_t>(text);
}

std::optional<float> VORN_FormatHelper::TryParseFloat(std::string_view text) {
    // Accepted characters are copied into clean, without a leading plus and the commas, and clean
    // is converted at the end. "1,234.5e2" becomes "1234.5e2" and gives 123450. Comma positions
    // are not checked, so "1,,2" reads as 12, but a comma before the first digit or after the
    // point fails.
    std::string_view s = TrimWhite(text);
    std::string clean;
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-') clean += '-';
        ++i;
    }
    bool digits = false;
    for (; i < s.size(); ++i) {
        if (IsDigit(s[i])) {
            clean += s[i];
            digits = true;
        } else if (s[i] == ',' && digits) {
            // digit group separator, only after a digit of the whole part
        } else {
            break;
        }
    }
    if (i < s.size() && s[i] == '.') {
        clean += '.';
        for (++i; i < s.size() && IsDigit(s[i]); ++i) {
            clean += s[i];
            digits = true;
        }
    }
    if (!digits) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        std::string exp = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) exp += s[j++];
        size_t start = j;
        while (j < s.size() && IsDigit(s[j])) exp += s[j++];
        // An exponent without digits is not consumed, so "1e" fails at the length check below.
        if (j > start) {
            clean += exp;
            i = j;
        }
    }
    if (i != s.size()) return std::nullopt;

    float value = 0;
    auto r = std::from_chars(clean.data(), clean.data() + clean.size(), value);
    // The error does not say which limit was passed, so the text is read again as a double: "1e39"
    // is not below 1 and fails, "-1e-60" gives -0.
    if (r.ec == std::errc::result_out_of_range) {
        // Too large fails; too small is zero of its sign.
        double d = 0;
        auto rd = std::from_chars(clean.data(), clean.data() + clean.size(), d);
        if (rd.ec == std::errc() && std::fabs(d) < 1.0) return clean.front() == '-' ? -0.0f : 0.0f;
        if (rd.ec == std::errc::result_out_of_range) {
            // beyond the double range too: the exponent's sign tells which way
            size_t e = clean.find('e');
            if (e != std::string::npos && clean.size() > e + 1 && clean[e + 1] == '-')
                return clean.front() == '-' ? -0.0f : 0.0f;
        }
        return std::nullopt;
    }
    if (r.ec != std::errc() || r.ptr != clean.data() + clean.size()) return std::nullopt;
    return value;
}

int32_t VORN_FormatHelper::SafeParseInt(std::string_view text) {
    return TryParseInt(text).value_or(0);
}

int64_t VORN_FormatHelper::SafeParseLong(std::string_view text, int64_t defaultValue) {
    return TryParseLong(text).value_or(defaultValue);
}

// ---- hashing and encoding

std::string VORN_FormatHelper::Md5Sum(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // A failed digest, for instance when the library offers no MD5, gives empty text.
    if (EVP_Digest(text.data(), text.size(), digest, &len, EVP_md5(), nullptr) != 1) return "";
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(len * 2);
    for (unsigned int i = 0; i < len; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 0x0F];
    }
    return out;
}

std::string VORN_FormatHelper::GetMd5(const std::vector<std::string>& texts) {
    std::string joined;
    for (size_t i = 0; i < texts.size(); ++i) {
        // The separator stands between elements even when one is empty: "a" and "" hash as "a;",
        // and an empty list hashes as empty text.
        if (i) joined += ';';
        joined += texts[i];
    }
    return Md5Sum(joined);
}

std::string VORN_FormatHelper::ToBase64(std::string_view text, bool makeVariant) {
    if (text.empty()) return "";
    // Keeps the encoded length within the int that EVP_EncodeBlock returns; longer text comes back
    // unencoded.
    if (text.size() > static_cast<size_t>(std::numeric_limits<int>::max() / 4 * 3 - 3))
        return std::string(text);
    // Every started group of three bytes becomes four characters, and EVP_EncodeBlock also writes
    // a closing NUL. Four bytes need 8 + 1; n is then 8, and the resize drops the NUL.
    std::string out(4 * ((text.size() + 2) / 3) + 1, '\0');
    int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) return std::string(text);
    out.resize(static_cast<size_t>(n));
    if (makeVariant) {
        for (char& c : out) {
            if (c == '+')
                c = '-';
            else if (c == '/')
                c = '_';
        }
    }
    return out;
}

// ---- texts

std::vector<std::string> VORN_FormatHelper::Split(std::string_view text, std::string_view separator) {
    const std::regex& re = CachedPattern(separator);
    std::vector<std::string> pieces;
    size_t last = 0;
    using It = std::cregex_iterator;
    for (It it(text.data(), text.data() + text.size(), re), end; it != end; ++it) {
        size_t pos = static_cast<size_t>(it->position(0));
        size_t len = static_cast<size_t>(it->length(0));
        pieces.emplace_back(text.substr(last, pos - last));
        last = pos + len;
    }
    // The rest after the last match is added even when empty: "a,b," split at "," gives "a", "b"
    // and "". Text without a match comes back as one piece.
    pieces.emplace_back(text.substr(last));
    return pieces;
}

std::string VORN_FormatHelper::SubstringBefore(std::string_view text, std::string_view separator) {
    size_t pos = text.find(separator);
    if (pos == std::string_view::npos) return std::string(text);
    return std::string(text.substr(0, pos));
}

std::string VORN_FormatHelper::SubstringAfter(std::string_view text, std::string_view separator) {
    size_t pos = text.find(separator);
    if (pos == std::string_view::npos) return std::string(text);
    // Only the first occurrence counts: "a=b=c" cut at "=" gives "b=c".
    return std::string(text.substr(pos + separator.size()));
}

std::string VORN_FormatHelper::GetDigits(std::string_view text) {
    std::string out;
    for (char c : text)
        if (IsDigit(c)) out += c;
    return out;
}

std::string VORN_FormatHelper::GetFullWidthString(std::string_view text, bool skipSpace) {
    // The mapped characters are all ASCII, and an ASCII byte never occurs inside a multi-byte UTF-8
    // sequence, so a byte walk maps code point by code point and leaves every other one intact.
    std::string out;
    out.reserve(text.size() * 3);
    for (char c : text) {
        switch (c) {
            case ' ':
                out += skipSpace ? " " : "\u3000";
                break;
            case '-':
                out += "\uFF0D";
                break;
            case ':':
                out += "\uFF1A";
                break;
            case '>':
                out += "\uFF1E";
                break;
            case '~':
                out += "\uFF5E";
                break;
            default:
                if (IsDigit(c))
                    out += FullWidthDigits[c - '0'];
                else
                    out += c;
        }
    }
    return out;
}

std::string VORN_FormatHelper::GetNumberDisplayString(int64_t number) {
    // A minus sign would index the table at '-' - '0', which is -3.
    if (number < 0) return "";
    std::string out;
    for (char c : std::to_string(number)) out += FullWidthDigits[c - '0'];
    return out;
}

int VORN_FormatHelper::GetNonZeroCount(int64_t number) {
    int count = 0;
    // Looks at the last digit, then drops it: 1050 gives 2.
    for (; number > 0; number /= 10)
        if (number % 10) ++count;
    return count;
}

std::vector<float> VORN_FormatHelper::ParseFloats(std::string_view text, char separator) {
    std::vector<float> out;
    size_t start = 0;
    while (true) {
        size_t pos = text.find(separator, start);
        std::string_view piece =
            text.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start);
        // A piece that fails keeps its place as 0, so indexes match the pieces: "1;;2" at ';'
        // gives 1, 0, 2, and empty text gives a single 0.
        out.push_back(TryParseFloat(piece).value_or(0.0f));
        if (pos == std::string_view::npos) break;
        start = pos + 1;
    }
    return out;
}
