// The whole of act one played headless and compared with its golden summary.
#include "tests/act_golden.h"

namespace {

TEST(ActGolden, TheWholeActShowsAndPlaysWhatItDidBefore) {
  kiv_expect_act_golden("kiv1.dat", "tests/act_one/golden/act_one.txt");
}

}  // namespace
