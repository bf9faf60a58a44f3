// The act started in a scratch show folder as for the ending's scenes, with what the 3D story
// keeps alive around its scenes: the main and star pipelines and the star world.
#pragma once
#include "act_two/script.h"
#include "act_two/state.h"
#include "engine/camera.h"
#include "engine/object.h"
#include "engine/pipeline.h"
#include "engine/world.h"
#include "files/igl1lib.h"
#include "tests/act_two/ending_fixture.h"

namespace story {

class StoryScene : public ending::EndingScene {
 protected:
  // The act's start-up, then the story's pipelines and star world as the script makes them.
  void startStory() {
    start();
    act2.clockRunning = 1;  // as at program start; an earlier test's shutdown cleared it
    makeStoryWorlds();
  }
  void TearDown() override {
    freeStoryWorlds();
    EndingScene::TearDown();
  }
};

}  // namespace story
