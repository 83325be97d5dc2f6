#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/prefs/prefs.hpp"
#include "game/progress/keys.hpp"
#include "game/progress/progress.hpp"

namespace {

constexpr int kCars = 12;
constexpr int kOptions = 10;

// A store the size of a well-played save: the first-run grants plus a full set of option states.
void fill(plat::PrefStore& s) {
  progress::first_run_and_start_resets(s, kCars);
  for (int car = 0; car < kCars; ++car)
    for (int o = 0; o < kOptions; ++o) {
      s.set_int(progress::car_neon(car, o), o % 8);
      s.set_int(progress::car_light(car, o), o % 8);
      s.set_int(progress::car_wheel(car, o), o % 8);
    }
}

// What the modification shop does every frame: build "Car"+car+"Neon"+option at the moment of
// use, read the item state, write it back. Counted as two store operations per iteration.
void BM_PrefGetSetIndexedKey(benchmark::State& state) {
  plat::PrefStore s;
  fill(s);
  int car = 0, option = 0;
  for (auto _ : state) {
    const int32_t v = s.get_int(progress::car_neon(car, option));
    s.set_int(progress::car_neon(car, option), v ^ 1);
    if (++option == kOptions) {
      option = 0;
      if (++car == kCars) car = 0;
    }
  }
  state.SetItemsProcessed(state.iterations() * 2);
  state.counters["keys"] = static_cast<double>(s.size());
}

void BM_PrefGetIndexedKey(benchmark::State& state) {
  plat::PrefStore s;
  fill(s);
  int car = 0, option = 0;
  int64_t sum = 0;
  for (auto _ : state) {
    sum += s.get_int(progress::car_neon(car, option));
    if (++option == kOptions) {
      option = 0;
      if (++car == kCars) car = 0;
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}

// A save of that store to a file, flushed to disk: what a scene change or the flush timer costs.
void BM_PrefSaveToDisk(benchmark::State& state) {
  plat::PrefStore s;
  const std::string path = "/tmp/slipangle-bench-prefs-" + std::to_string(getpid()) + ".json";
  s.open(path);
  fill(s);
  int32_t n = 0;
  for (auto _ : state) {
    s.set_int(progress::TCoins, ++n);
    s.save();
  }
  std::remove(path.c_str());
  std::remove((path + ".bak").c_str());
}

// A hand-grown store of N keys (a save edited by a tool, or years of keys from other parts of
// the platform): the file text read back and written out. Both grow as N log N; doubling N should
// a little more than double the time, never quadruple it.
std::string big_store_text(int keys) {
  plat::PrefStore s;
  for (int i = 0; i < keys; ++i) {
    const std::string k = "Key" + std::to_string(i * 7919 % keys);
    if (i % 5 == 0) s.set_float(k, static_cast<float>(i) * 0.25f);
    else s.set_int(k, i);
  }
  return s.serialize();
}

void BM_PrefLoadKeys(benchmark::State& state) {
  const std::string text = big_store_text(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    plat::PrefStore s;
    benchmark::DoNotOptimize(s.load_text(text));
  }
  state.SetComplexityN(state.range(0));
}

void BM_PrefSerializeKeys(benchmark::State& state) {
  plat::PrefStore s;
  s.load_text(big_store_text(static_cast<int>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(s.serialize());
  state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_PrefLoadKeys)->RangeMultiplier(2)->Range(10000, 80000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_PrefSerializeKeys)->RangeMultiplier(2)->Range(10000, 80000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_PrefGetSetIndexedKey);
BENCHMARK(BM_PrefGetIndexedKey);
BENCHMARK(BM_PrefSaveToDisk)->Unit(benchmark::kMicrosecond);

}  // namespace
