// Runs a libFuzzer entry without libFuzzer, for the builds that cannot link it (g++ with the
// sanitizers): every file named or found in a named folder, then a fixed series of pseudo-random
// inputs, half of them those files with a few bytes changed (so the generated inputs get as far
// into the input's format as the files do). The same arguments give the same run.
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

std::vector<uint8_t> RunFile(const std::filesystem::path& file) {
    std::ifstream f(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    long count = 100;
    std::vector<std::vector<uint8_t>> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-n" && i + 1 < argc) {
            count = std::strtol(argv[++i], nullptr, 10);
            continue;
        }
        const std::filesystem::path path(arg);
        if (std::filesystem::is_directory(path)) {
            for (const auto& e : std::filesystem::directory_iterator(path))
                if (e.is_regular_file()) files.push_back(RunFile(e.path()));
        } else {
            files.push_back(RunFile(path));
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
        if (!files.empty() && next() % 2 == 0) {
            input = files[next() % files.size()];
            for (uint64_t k = 1 + next() % 8; k > 0 && !input.empty(); --k) {
                const size_t at = next() % input.size();
                switch (next() % 3) {
                    case 0:
                        input[at] = static_cast<uint8_t>(next());
                        break;
                    case 1:
                        input.insert(input.begin() + static_cast<std::ptrdiff_t>(at),
                                     static_cast<uint8_t>(next()));
                        break;
                    default:
                        input.erase(input.begin() + static_cast<std::ptrdiff_t>(at));
                        break;
                }
            }
        } else {
            input.resize(next() % 1025);
            for (uint8_t& b : input) b = static_cast<uint8_t>(next());
        }
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("%zu files and %ld generated inputs, no fault\n", files.size(), count);
    return 0;
}
