// The whole of act two played headless and compared with its golden summary.
#include "tests/act_golden.h"

namespace {

TEST(ActTwoGolden, TheWholeActShowsAndPlaysWhatItDidBefore) {
  kiv_expect_act_golden("kiv2.dat", "tests/act_two/golden/act_two.txt");
}

}  // namespace
