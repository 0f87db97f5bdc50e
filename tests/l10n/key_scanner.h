// SPDX-License-Identifier: Apache-2.0
// Finds the localisation keys that C++ source passes as literals to the lookup functions, so a
// test can insist that every language has a text for each of them.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pellumo::test {

// The functions whose first argument is a localisation key.
inline constexpr std::string_view kLookupFunctions[] = {"NSLocalizedString", "Localize"};

struct KeyUse {
    std::string key;  // the literal's value, escapes resolved
    std::string file;
    int line = 0;
};

// Every call `F("literal" ...` of a lookup function F in `source`, outside comments and other
// literals. Adjacent literals are joined as the compiler joins them; a call whose first argument
// is not a literal (a variable, an expression) cannot be checked and is skipped.
std::vector<KeyUse> FindKeyUses(std::string_view source, std::string_view fileName);

// FindKeyUses over every C++ source and header below `folder`. Names unreadable files in
// `problems`.
std::vector<KeyUse> FindKeyUsesInTree(const std::filesystem::path& folder,
                                      std::vector<std::string>& problems);

}  // namespace pellumo::test
