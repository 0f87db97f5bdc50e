// SPDX-License-Identifier: Apache-2.0
#include "engine/preferences.h"

#include <nlohmann/json.hpp>

#include "common/atomic_file.h"
#include "engine/log.h"

namespace pellumo::engine {

// Holds the settings in a map filled from a JSON file at construction; the getters read just the
// map, while each change updates it and rewrites the whole file through Persist. An empty file_
// means memory only: it may be passed in that way, or Load clears it when a damaged file cannot be
// moved aside. A failed save is logged and the new value stays in memory.
Preferences::Preferences(std::filesystem::path file, const Logger& log)
    : file_(std::move(file)), log_(&log) {
    if (file_.empty()) return;
    // Only this program writes here, so leftovers can only be from a run that died mid-write.
    common::RemoveStaleTemporaries(file_);
    Load();
}

void Preferences::Load() {
    std::string error;
    common::ReadFailure failure = common::ReadFailure::None;
    auto text = common::ReadWholeFile(file_, &error, &failure);
    // No file yet is a normal first start; any other read failure leaves `text` empty and is
    // handled as damage below.
    if (failure == common::ReadFailure::Missing) return;
    bool good = false;
    if (text) {
        // With exceptions off, broken JSON gives a discarded value, which fails the is_object
        // test.
        auto json = nlohmann::json::parse(*text, nullptr, false);
        if (json.is_object()) {
            good = true;
            for (auto& [key, v] : json.items()) {
                if (v.is_number_integer()) {
                    values_[key] = {true, v.get<int>(), {}};
                } else if (v.is_string()) {
                    values_[key] = {false, 0, v.get<std::string>()};
                } else {
                    // A single value of another type, such as 1.5 or true, condemns the whole
                    // file.
                    good = false;
                }
            }
        }
    }
    if (good) return;
    // Drops the entries read before the bad one, so a file counts entirely or not at all.
    values_.clear();
    auto aside = common::MoveAside(file_, &error);
    if (!aside) {
        log_->Error("preferences: " + file_.filename().string() +
                    " cannot be read and cannot be moved aside (" + error +
                    "); using defaults without saving");
        file_.clear();  // never overwrite what we could not keep
        return;
    }
    keptAside_ = *aside;
    log_->Error("preferences: " + file_.filename().string() + " is damaged; kept as " +
                aside->filename().string() + ", using defaults");
}

void Preferences::Persist() {
    if (file_.empty()) return;
    nlohmann::json json = nlohmann::json::object();
    for (const auto& [key, v] : values_) {
        if (v.isInt)
            json[key] = v.i;
        else
            json[key] = v.s;
    }
    std::string error;
    // Whatever was stored, saving never throws: a byte that is no UTF-8
    // is written as U+FFFD rather than losing every setting.
    if (!common::WriteFileAtomic(
            file_, json.dump(1, ' ', false, nlohmann::json::error_handler_t::replace), &error))
        log_->Error("preferences: cannot save: " + error);
}

bool Preferences::HasKey(const std::string& key) const {
    return values_.count(key) != 0;
}

int Preferences::GetInt(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    // A key holding a text gives the fallback here, although HasKey says true for it.
    return it != values_.end() && it->second.isInt ? it->second.i : fallback;
}

std::string Preferences::GetString(const std::string& key, const std::string& fallback) const {
    auto it = values_.find(key);
    return it != values_.end() && !it->second.isInt ? it->second.s : fallback;
}

void Preferences::SetInt(const std::string& key, int value) {
    values_[key] = {true, value, {}};
    Persist();
}

void Preferences::SetString(const std::string& key, const std::string& value) {
    values_[key] = {false, 0, value};
    Persist();
}

void Preferences::DeleteKey(const std::string& key) {
    // Deleting an absent key writes nothing to disk.
    if (values_.erase(key)) Persist();
}

}  // namespace pellumo::engine
