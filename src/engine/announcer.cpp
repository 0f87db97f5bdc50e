// SPDX-License-Identifier: Apache-2.0
#include "engine/announcer.h"

#include <dlfcn.h>

namespace pellumo::engine {
namespace {

// Speech Dispatcher's C interface, as its library exports it.
struct SpdConnection;
using SpdOpen = SpdConnection* (*)(const char*, const char*, const char*, int);
using SpdSay = int (*)(SpdConnection*, int, const char*);
using SpdCancel = int (*)(SpdConnection*);
using SpdSetLanguage = int (*)(SpdConnection*, const char*);
using SpdClose = void (*)(SpdConnection*);
constexpr int kSpdModeSingle = 0;
// Speech Dispatcher's own priority numbers, where a smaller one is more urgent.
constexpr int kSpdImportant = 1, kSpdMessage = 2, kSpdText = 3;

// Owns both the library handle and the connection. The function pointers lead into the loaded
// library, so they are good only while it stays open.
class SpeechDispatcher : public Announcer {
  public:
    SpeechDispatcher(void* library, SpdConnection* connection)
        : library_(library), connection_(connection) {
        // dlsym gives null for a name the library lacks; each pointer is therefore tested before
        // its call, and a missing function makes that call do nothing.
        say_ = reinterpret_cast<SpdSay>(dlsym(library, "spd_say"));
        cancel_ = reinterpret_cast<SpdCancel>(dlsym(library, "spd_cancel"));
        setLanguage_ = reinterpret_cast<SpdSetLanguage>(dlsym(library, "spd_set_language"));
        close_ = reinterpret_cast<SpdClose>(dlsym(library, "spd_close"));
    }
    ~SpeechDispatcher() override {
        // The connection closes first: close_ is code inside the library, which dlclose may unmap.
        if (close_) close_(connection_);
        dlclose(library_);
    }
    void Say(const Announcement& a) override {
        if (!say_) return;
        // Cancelling comes before the new line is queued; the other way round it would cut off the
        // new line as well.
        if (a.mayInterrupt && cancel_) cancel_(connection_);
        const int priority = a.priority == AnnouncePriority::High     ? kSpdImportant
                             : a.priority == AnnouncePriority::Normal ? kSpdMessage
                                                                      : kSpdText;
        say_(connection_, priority, a.text.c_str());
    }
    void SetLanguage(const std::string& language) override {
        // Speech Dispatcher names languages as ISO 639 codes with a region.
        const std::string code = language == "zh-CHS"   ? "zh-CN"
                                 : language == "zh-CHT" ? "zh-TW"
                                                        : "en";
        if (setLanguage_) setLanguage_(connection_, code.c_str());
    }

  private:
    void* library_;
    SpdConnection* connection_;
    SpdSay say_ = nullptr;
    SpdCancel cancel_ = nullptr;
    SpdSetLanguage setLanguage_ = nullptr;
    SpdClose close_ = nullptr;
};

}  // namespace

std::unique_ptr<Announcer> OpenSpeechDispatcher(const std::string& library, std::string* why) {
    // RTLD_NOW resolves the library's undefined functions here, so a broken installation fails at
    // this call and not in the middle of speech. RTLD_LOCAL keeps its symbols from libraries
    // loaded later.
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (why) *why = std::string("no speech: ") + dlerror();
        return nullptr;
    }
    auto open = reinterpret_cast<SpdOpen>(dlsym(handle, "spd_open"));
    // A library without spd_open takes the same path as a server that refuses: the connection is
    // null and the handle is closed again.
    SpdConnection* connection = open ? open("pellumo", "main", nullptr, kSpdModeSingle) : nullptr;
    if (!connection) {
        if (why) *why = "no speech: the speech server does not answer";
        dlclose(handle);
        return nullptr;
    }
    // From here the object owns the handle and the connection, and its destructor releases them.
    return std::make_unique<SpeechDispatcher>(handle, connection);
}

}  // namespace pellumo::engine
