#include "session/scenes.h"

#include "board/qipan.h"
#include "services/services.h"
#include "session/menu_scenes.h"
#include "session/mydeze.h"
#include "session/shell_setup.h"
#include "session/time_score.h"
#include "ui/main_camera_controller.h"
#include "ui/toolbar.h"

namespace pellumo {

void RegisterGameScenes(engine::Engine& engine) {
    // The board, the shell and the toolbar exist before the controller
    // starts, which deals the first game on them.
    engine.RegisterScene("MahjongScene", [](engine::Engine& e) {
        e.Spawn<Qipan>();
        ConfigureShell(e, *e.Spawn<MainCameraController>(), services::CurrentServicesConfig());
        e.Spawn<Toolbar>();
        e.Spawn<MyDeze>();
        services::SpawnServices(e, session::TimeScoreText);
    });
    RegisterMenuScenes(engine);
}

}  // namespace pellumo
