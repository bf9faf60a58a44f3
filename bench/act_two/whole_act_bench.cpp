// Act two on the headless clock, from its title picture to its closing scroll.
#include "bench/whole_act.h"

namespace {

void BM_WholeActTwoHeadless(benchmark::State& state) { kiv_bench_whole_act(state, "kiv2.dat"); }
BENCHMARK(BM_WholeActTwoHeadless)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
