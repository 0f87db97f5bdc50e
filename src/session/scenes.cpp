#include "session/scenes.h"

#include "board/qipan.h"

namespace pellumo {
namespace {

// Until the game controller exists: the board dealt in sorted order.
class BoardPreview : public engine::Behaviour {
public:
    void Start() override {
        Qipan* q = Qipan::instance;
        q->SetQiziScale();
        q->ZhunbeiKongPai();
        q->XiPai_Sort();
        q->ResetQiziPosition();
    }
};

}  // namespace

void RegisterGameScenes(engine::Engine& engine) {
    engine.RegisterScene("MahjongScene", [](engine::Engine& e) {
        e.Spawn<Qipan>();
        e.Spawn<BoardPreview>();
    });
}

}  // namespace pellumo
