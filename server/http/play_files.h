// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "server/http/service_module.h"

namespace pellumo::server {

// The game for the browser at /play/: the files of a web build (make web),
// read once at start, each sent as the browser accepts it (brotli, gzip or
// as it is, from the build's own precompressed copies), revalidated by its
// tag on every load so that a new build replaces the old at once, under a
// Content-Security-Policy that allows exactly what the game does.
// /play/game.conf hands the page the settings the game itself reads.
class PlayFiles final : public ServiceModule {
  public:
    // Nothing, and why, when the folder holds no web build.
    static std::unique_ptr<PlayFiles> Load(const std::filesystem::path& dir, std::string gameConfig,
                                           std::string* error);
    void Register(httplib::Server& http) override;

    struct File {
        std::string type;
        // By content coding: "" (as it is), "br", "gzip".
        std::map<std::string, std::shared_ptr<const std::string>> bodies;
        std::string tag;
    };
    const File* Find(const std::string& path) const;
    size_t size() const { return files_.size(); }

    static const char* const kContentSecurityPolicy;

  private:
    PlayFiles() = default;
    std::map<std::string, File> files_;
};

// The content coding to send of those a file has, for an Accept-Encoding
// header: the browser's most preferred, brotli before gzip on a tie, and ""
// (as it is) when it takes neither.
std::string ChooseContentCoding(const std::string& acceptEncoding, bool haveBrotli, bool haveGzip);

// The type a file's name says; nothing for a kind the game does not have.
std::string PlayFileType(const std::string& name);

}  // namespace pellumo::server
