// The runtime's collation as ORDER BY, the list sorts and MAX/MIN use it:
// 200,000 words of Hungarian syllables (accented letters, the double
// letters and their doubled forms, some capitals) sorted by the case-insensitive
// collation of the session, by the case-sensitive one and through the
// collate facet of a locale object, in the Hungarian locale and in "C".
// Reports comparisons per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <locale>
#include <string>
#include <vector>

#include "Crt.h"
#include "LocaleFactory.h"

namespace {

constexpr int kWords = 200000;

// Code page 1250 syllables as Hungarian writes them: consonants, double
// letters and doubled ones written short before a vowel, plain and accented
// vowels, some capitals.
const char* const kSyllables[] = {
    "a",      "\xE1", "e",      "\xE9", "i",      "o",       "\xF6",   "\xF5",   "u",       "\xFC",  "ba",
    "be",     "ke",   "ko",     "ri",   "ra",     "mo",      "ma",     "ne",     "no",      "lo",    "la",
    "te",     "ta",   "de",     "da",   "ge",     "so",      "ze",     "ci",     "csa",     "cse",   "ccso",
    "dze",    "dzsu", "ddzsa",  "gyo",  "ggyi",   "lyu",     "llye",   "ny\xE1", "nny\xE9", "sza",   "ssze",
    "ty\xFA", "ttyo", "zs\xF3", "zzsi", "Csa",    "Gy\xF6",  "SZE",    "Ny\xED", "\xC1",    "Ke",    "Ma",
    "ker",    "mon",  "tel",    "bor",  "h\xE1z", "f\xF6ld", "v\xE1r", "j\xF3",  "p\xE9",   "r\xF3",
};

std::vector<std::string> MakeWords() {
    std::vector<std::string> words;
    words.reserve(kWords);
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    const size_t syllables = sizeof kSyllables / sizeof *kSyllables;
    for (int i = 0; i < kWords; ++i) {
        std::string word;
        const unsigned parts = 2 + next() % 4;
        for (unsigned p = 0; p < parts; ++p) word += kSyllables[next() % syllables];
        words.push_back(std::move(word));
    }
    return words;
}

const std::vector<std::string>& Words() {
    static const std::vector<std::string> words = MakeWords();
    return words;
}

template <typename Less>
void SortWords(benchmark::State& state, const char* locale, Less less) {
    win::crt::SetLocale(locale);
    long long compares = 0;
    for (auto _ : state) {
        std::vector<std::string> words = Words();
        std::sort(words.begin(), words.end(), [&](const std::string& a, const std::string& b) {
            ++compares;
            return less(a, b);
        });
        benchmark::DoNotOptimize(words.data());
    }
    state.counters["compares"] = benchmark::Counter(static_cast<double>(compares), benchmark::Counter::kIsRate);
    win::crt::SetLocale("C");
}

void CaseInsensitive(benchmark::State& state, const char* locale) {
    SortWords(state, locale,
              [](const std::string& a, const std::string& b) { return win::crt::StrIColl(a.c_str(), b.c_str()) < 0; });
}

void CaseSensitive(benchmark::State& state, const char* locale) {
    SortWords(state, locale,
              [](const std::string& a, const std::string& b) { return win::crt::StrColl(a.c_str(), b.c_str()) < 0; });
}

void Facet(benchmark::State& state, const char* locale) {
    const auto& collate = std::use_facet<std::collate<char>>(win::TableLocale(locale));
    SortWords(state, "C", [&collate](const std::string& a, const std::string& b) {
        return collate.compare(a.data(), a.data() + a.size(), b.data(), b.data() + b.size()) < 0;
    });
}

BENCHMARK_CAPTURE(CaseInsensitive, hu_HU, "hu_HU")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(CaseInsensitive, C, "C")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(CaseSensitive, hu_HU, "hu_HU")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(CaseSensitive, en_US, "en_US")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Facet, hu_HU, "hu_HU")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    Words();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
