// SPDX-License-Identifier: Apache-2.0
#include "app/driver.h"
#include "common/atomic_file.h"
#include "session/mydeze.h"
#include "storage/high_scores.h"

namespace pellumo {

void RegisterStorageCommands(Driver& driver) {
    driver.AddStateWriter([&driver](nlohmann::json& j) {
        if (MyDeze* g = driver.game()) j["saved"] = g->savedGame().IsSaved();
        // Read straight from the file, quietly: the list in memory is only
        // as fresh as the last Load(), and a state line should not log.
        auto list = nlohmann::json::array();
        const auto& folder = driver.engine().dataDir;
        std::string why;
        if (!folder.empty())
            if (auto bytes = common::ReadWholeFile(folder / kHighScoreFileName, &why))
                if (auto records = DecodeHighScoreFile(*bytes, &why))
                    for (const auto& r : *records)
                        list.push_back(
                            {{"name", r.name}, {"score", r.totalScore}, {"date", r.dateRecorded}});
        j["highScores"] = list;
    });
}

}  // namespace pellumo
