// The act started in a scratch show folder as for the ending's scenes, with what the 3D story
// keeps alive around its scenes: the main and star pipelines and the star world.
#pragma once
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
    act2.mainPipeline = allocPipeline(3500, kiv2Render);
    act2.starPipeline = allocPipeline(1500, kiv2Render);
    act2.starWorld = allocWorld(2);
    Object* stars = objectLoadBinary("STARS.BIN", 0, igl1_file_ops);
    worldAddObjects(act2.starWorld, stars);
    stars->faceMode = 3;
    cameraSetPosition(&act2.starWorld->camera, 0, 0, 0);
    cameraSetAngles(&act2.starWorld->camera, 0, 0, 0);
    pipelineSetCamera(act2.starPipeline, &act2.starWorld->camera);
  }
  void TearDown() override {
    if (act2.starWorld) freeWorld(act2.starWorld);
    for (Pipeline** p : {&act2.mainPipeline, &act2.starPipeline})
      if (*p) freePipeline(*p);
    act2.starWorld = nullptr;
    act2.mainPipeline = act2.starPipeline = nullptr;
    EndingScene::TearDown();
  }
};

}  // namespace story
