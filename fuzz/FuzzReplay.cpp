// Runs a libFuzzer entry without libFuzzer, for the builds that cannot link it (g++ with the
// sanitizers): every file named or found in a named folder, then a fixed series of pseudo-random
// inputs. The same bytes give the same run, so a fault here replays anywhere.
//
//     fuzz_table_replay [-n COUNT] [FILE or FOLDER]...

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void RunFile(const std::filesystem::path& file) {
    std::ifstream f(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    long count = 100;
    size_t files = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-n" && i + 1 < argc) {
            count = std::strtol(argv[++i], nullptr, 10);
            continue;
        }
        const std::filesystem::path path(arg);
        if (std::filesystem::is_directory(path)) {
            for (const auto& e : std::filesystem::directory_iterator(path))
                if (e.is_regular_file()) {
                    RunFile(e.path());
                    ++files;
                }
        } else {
            RunFile(path);
            ++files;
        }
    }
    // xorshift64: lengths up to 1 KiB, so the longer event series are reached too.
    uint64_t state = 0x9e3779b97f4a7c15ull;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    std::vector<uint8_t> input;
    for (long n = 0; n < count; ++n) {
        input.resize(next() % 1025);
        for (uint8_t& b : input) b = static_cast<uint8_t>(next());
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("%zu files and %ld generated inputs, no fault\n", files, count);
    return 0;
}
