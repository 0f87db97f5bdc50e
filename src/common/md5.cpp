// SPDX-License-Identifier: Apache-2.0
#include "common/md5.h"

#include <openssl/evp.h>

#include <memory>

namespace pellumo::common {

std::string Md5Hex(std::string_view text) {
    // Fetched once: a fetch takes a lock inside OpenSSL, which every request
    // thread would otherwise queue on. (Deliberately never freed.)
    static EVP_MD* const md = EVP_MD_fetch(nullptr, "MD5", nullptr);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!md || !ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), text.data(), text.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) {
        return {};
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 0x0f]);
    }
    return hex;
}

}  // namespace pellumo::common
