// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstring>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace pellumo::testing {

// This process's environment with some variables set, made before a fork:
// between fork and exec a child of a threaded test may not allocate (another
// thread may have held the allocator's lock at the fork, and the child would
// wait for it forever), so it hands this to execve instead of calling setenv.
class ChildEnvironment {
  public:
    explicit ChildEnvironment(const std::vector<std::pair<std::string, std::string>>& set) {
        for (char** e = environ; e && *e; ++e) {
            bool replaced = false;
            for (const auto& [name, value] : set)
                replaced = replaced || (std::strncmp(*e, name.c_str(), name.size()) == 0 &&
                                        (*e)[name.size()] == '=');
            if (!replaced) entries_.emplace_back(*e);
        }
        for (const auto& [name, value] : set) entries_.push_back(name + "=" + value);
        for (const std::string& entry : entries_) pointers_.push_back(entry.c_str());
        pointers_.push_back(nullptr);
    }
    char* const* get() const { return const_cast<char* const*>(pointers_.data()); }

  private:
    std::vector<std::string> entries_;
    std::vector<const char*> pointers_;
};

}  // namespace pellumo::testing
