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

void RegisterGameScenes(GameContext& context) {
    // The board, the shell and the toolbar exist before the controller
    // starts, which deals the first game on them.
    context.engine.RegisterScene("MahjongScene", [&context](engine::Engine& e) {
        context.board = e.Spawn<Qipan>();
        context.dialogs = e.Spawn<MainCameraController>(context.board);
        context.toolbar = e.Spawn<Toolbar>(context.board);
        context.game = e.Spawn<MyDeze>(context);
        const services::SpawnedServices spawned = services::SpawnServices(
            e, context.config, context.board, context.dialogs, *context.online,
            session::TimeScoreText);
        context.services = spawned.app;
        context.ads = spawned.ads;
        ConfigureShell(context);
    });
    RegisterMenuScenes(context);
}

}  // namespace pellumo
