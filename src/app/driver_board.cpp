#include "app/driver.h"
#include "board/qipan.h"

namespace pellumo {

void RegisterBoardCommands(Driver& driver) {
    driver.AddStateWriter([&driver](nlohmann::json& j) {
        auto tiles = nlohmann::json::array();
        if (Qipan* q = driver.board()) {
            for (const auto& t : q->arrayQizi) {
                tiles.push_back({{"index", t->iArrayIndex},
                                 {"cell", t->iPosition},
                                 {"live", t->bActive},
                                 {"faceUp", t->IsFaceUp()},
                                 {"selected", t->bSelected},
                                 {"hinted", t->ShowsHintMark()},
                                 {"scale", t->CurrentScale()}});
            }
        }
        j["tiles"] = std::move(tiles);
    });
}

}  // namespace pellumo
