// A small stand-in for libFuzzer's main(), so the fuzz targets also run
// with g++: it replays corpus files and, on request, mutates them at random.
// Every target built with it (fuzz_command, fuzz_script) takes the same
// arguments:
//
//   fuzz_command DIR_OR_FILE...                  replay every file once (ctest does this)
//   fuzz_command -runs=N [-seed=S] DIR...        then N mutated inputs
//   fuzz_command -seconds=T [-seed=S] DIR...     then mutated inputs for T seconds
//
// For example, from the build directory:
//   ./fuzz_command -seconds=60 ../main/tests/fuzz/corpus/command
// The input being run when the process dies of a signal is written to
// fuzz-crash-input.bin in the current directory; replay it by naming the file.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {
using Bytes = std::vector<uint8_t>;

// The input being run, for the crash handler (only read there).
const uint8_t* volatile g_current = nullptr;
volatile size_t g_currentSize = 0;

void OnCrash(int sig) {
    const int fd = ::open("fuzz-crash-input.bin", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        ssize_t n = ::write(fd, g_current, g_currentSize);
        (void)n;
        ::close(fd);
    }
    static const char note[] = "fuzz: input written to fuzz-crash-input.bin\n";
    ssize_t n = ::write(STDERR_FILENO, note, sizeof note - 1);
    (void)n;
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void Run(const Bytes& input) {
    g_current = input.data();
    g_currentSize = input.size();
    LLVMFuzzerTestOneInput(input.data(), input.size());
}

void Load(const std::filesystem::path& path, std::vector<Bytes>& corpus) {
    if (std::filesystem::is_directory(path)) {
        for (const auto& entry : std::filesystem::directory_iterator(path))
            if (entry.is_regular_file())
                Load(entry.path(), corpus);
        return;
    }
    std::ifstream in(path, std::ios::binary);
    corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Mutations that matter to a command line: its separators and quotes, the
// escapes, digits and the words the tables know.
class Mutator {
  public:
    explicit Mutator(uint32_t seed) : m_rng(seed) {}

    Bytes Mutate(const std::vector<Bytes>& corpus) {
        Bytes b = corpus[Pick(corpus.size())];
        const int steps = 1 + static_cast<int>(Pick(4));
        for (int i = 0; i < steps; ++i) Step(b, corpus);
        if (b.size() > 4096)
            b.resize(4096);
        return b;
    }

  private:
    size_t Pick(size_t n) {
        return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(m_rng);
    }

    void Step(Bytes& b, const std::vector<Bytes>& corpus) {
        static const char kBytes[] = " \"\\=:.,-+0123456789\t\r\n\0#x";
        static const char* const kWords[] = {
            "screen=", "transmit", "play",  "\\\"", "\"",   "2147483647", "99999999999", "-",
            ":",       "color=",   "rect=", "..",   "\"\"", "seek",       "showcon"};
        const size_t at = Pick(b.size() + 1);
        switch (Pick(6)) {
            case 0:
                if (!b.empty())
                    b[Pick(b.size())] ^= static_cast<uint8_t>(1u << Pick(8));
                break;
            case 1:
                b.insert(b.begin() + at, static_cast<uint8_t>(kBytes[Pick(sizeof kBytes - 1)]));
                break;
            case 2:
                if (!b.empty())
                    b.erase(b.begin() + Pick(b.size()));
                break;
            case 3: {
                const char* w = kWords[Pick(std::size(kWords))];
                b.insert(b.begin() + at, w, w + std::strlen(w));
                break;
            }
            case 4: {  // repeat a piece
                if (b.empty())
                    break;
                const size_t from = Pick(b.size());
                const size_t len = 1 + Pick(std::min<size_t>(64, b.size() - from));
                Bytes piece(b.begin() + from, b.begin() + from + len);
                b.insert(b.begin() + at, piece.begin(), piece.end());
                break;
            }
            default: {  // splice in another input
                const Bytes& other = corpus[Pick(corpus.size())];
                if (other.empty())
                    break;
                const size_t from = Pick(other.size());
                b.insert(b.begin() + at, other.begin() + from, other.end());
                break;
            }
        }
    }

    std::mt19937 m_rng;
};

bool Flag(const char* arg, const char* name, long long& value) {
    const size_t n = std::strlen(name);
    if (std::strncmp(arg, name, n) != 0)
        return false;
    value = std::atoll(arg + n);
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    for (int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS}) ::signal(sig, OnCrash);
    long long runs = 0, seconds = 0, seed = 1;
    std::vector<Bytes> corpus;
    for (int i = 1; i < argc; ++i) {
        if (Flag(argv[i], "-runs=", runs) || Flag(argv[i], "-seconds=", seconds) ||
            Flag(argv[i], "-seed=", seed))
            continue;
        if (!std::filesystem::exists(argv[i])) {
            std::fprintf(stderr, "fuzz: no such file or folder: %s\n", argv[i]);
            return 2;
        }
        Load(argv[i], corpus);
    }
    if (corpus.empty())
        corpus.emplace_back();
    for (const Bytes& input : corpus) Run(input);
    std::printf("fuzz: replayed %zu inputs\n", corpus.size());

    Mutator mutator(static_cast<uint32_t>(seed));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    long long done = 0;
    while ((runs > 0 && done < runs) || (seconds > 0 && std::chrono::steady_clock::now() < until)) {
        Run(mutator.Mutate(corpus));
        ++done;
    }
    if (done > 0)
        std::printf("fuzz: %lld mutated inputs, seed %lld\n", done, seed);
    return 0;
}
