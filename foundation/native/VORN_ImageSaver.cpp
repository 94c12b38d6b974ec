/*
 * Turns an image into PNG bytes and writes them to disk when the object starts. Start asks the
 * installed picture source, or DefaultPicture without one, for the pixels, encodes them and
 * replaces the file in one atomic write. The encoder needs no compression library, since it wraps
 * the rows in stored blocks. A failure on this path is logged and does not leave Start.
 */
#include "foundation/native/VORN_ImageSaver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <stdexcept>

#include "foundation/core/VORN_FormatHelper.h"
#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/GameObject.h"

namespace {

// Guards g_source, which all savers share.
std::mutex g_sourceMutex;
VORN_ImageSaver::PictureSource g_source;

// Passing an earlier result as crc continues that checksum over more data, since the inversion on
// entry undoes the one on return. No data with the default start gives 0.
uint32_t Crc32(const uint8_t* data, size_t n, uint32_t crc = 0) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void PutBE32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

void PutChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& body) {
    PutBE32(out, static_cast<uint32_t>(body.size()));
    // Taken after the length is written, because a chunk's checksum covers its type and body but
    // not its length.
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    PutBE32(out, Crc32(out.data() + start, out.size() - start));
}

// Out-of-range colours are cut to 0 and 255, and halves round up: 0.5 becomes 127.5 and then 128.
uint8_t Channel(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

void VORN_ImageSaver::SetPictureSource(PictureSource source) {
    std::lock_guard lock(g_sourceMutex);
    g_source = std::move(source);
}

VORN_ImageSaver::Picture VORN_ImageSaver::DefaultPicture(const platform::Image& image) {
    Picture p;
    p.width = std::max(1, image.sprite.width);
    p.height = std::max(1, image.sprite.height);
    const uint8_t px[4] = {Channel(image.color.r), Channel(image.color.g), Channel(image.color.b),
                           Channel(image.color.a)};
    p.rgba.resize(static_cast<size_t>(p.width) * p.height * 4);
    for (size_t i = 0; i < p.rgba.size(); i += 4)
        std::copy(px, px + 4, p.rgba.begin() + static_cast<long>(i));
    return p;
}

std::vector<uint8_t> VORN_ImageSaver::EncodeToPNG(const Picture& picture) {
    // Bounding both sides first keeps the size arithmetic below positive and small: the widest row
    // is 32768 * 4 = 131072 bytes.
    if (picture.width <= 0 || picture.height <= 0 || picture.width > 1 << 15 || picture.height > 1 << 15)
        return {};
    size_t rowBytes = static_cast<size_t>(picture.width) * 4;
    if (picture.rgba.size() != rowBytes * picture.height) return {};

    std::vector<uint8_t> raw;  // each row behind its filter byte (none)
    raw.reserve((rowBytes + 1) * picture.height);
    for (int y = 0; y < picture.height; ++y) {
        raw.push_back(0);
        auto row = picture.rgba.begin() + static_cast<long>(rowBytes * y);
        raw.insert(raw.end(), row, row + static_cast<long>(rowBytes));
    }

    std::vector<uint8_t> z = {0x78, 0x01};
    size_t pos = 0;
    do {
        // A stored block has a 16-bit length, so longer data is split: 70000 bytes become blocks
        // of 65535 and 4465, and only the second carries the last-block flag.
        size_t n = std::min<size_t>(65535, raw.size() - pos);
        bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        // The length is repeated inverted, low byte first: 4465 is 0x1171, giving 71 11 and then
        // 8E EE.
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<long>(pos), raw.begin() + static_cast<long>(pos + n));
        pos += n;
    } while (pos < raw.size());
    // The Adler-32 sum covers the uncompressed bytes, filter bytes included, not the block
    // headers. A single zero byte gives a = 1 and b = 1, stored as 00 01 00 01.
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    PutBE32(z, (b << 16) | a);

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    PutBE32(ihdr, static_cast<uint32_t>(picture.width));
    PutBE32(ihdr, static_cast<uint32_t>(picture.height));
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, deflate, no filter set, no interlace
    PutChunk(out, "IHDR", ihdr);
    PutChunk(out, "IDAT", z);
    PutChunk(out, "IEND", {});
    return out;
}

void VORN_ImageSaver::Start() {
    targetImage = GetComponent<platform::Image>();
    if (!targetImage) return;
    try {
        PictureSource source;
        {
            // The lock is held only for the copy, so the source runs unlocked and may itself call
            // SetPictureSource without a deadlock.
            std::lock_guard lock(g_sourceMutex);
            source = g_source;
        }
        Picture picture = source ? source(*targetImage) : DefaultPicture(*targetImage);
        std::vector<uint8_t> png = EncodeToPNG(picture);
        // An empty result is the encoder's refusal; throwing sends it to the same log entry as a
        // failed write.
        if (png.empty()) throw std::runtime_error("the picture has no pixels");
        std::string error;
        if (!platform::WriteFileAtomically(
                SavedFilename, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), 0644,
                &error))
            throw std::runtime_error(error);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "VORN_ImageSaver.Start: " + SavedFilename);
    }
}

void VORN_ImageSaver::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(targetImage);
}
