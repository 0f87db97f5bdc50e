/*
 * Checks how settings are resolved from parsed file text and command line overrides. An override
 * beats the file, and a page or check address the file leaves out is derived from the server
 * address. Values that cannot be read fall back to defaults and are reported by key.
 */
#include <gtest/gtest.h>

#include "services/services_config.h"

namespace pellumo::services {
namespace {

common::Config File(const char* text) {
    common::Config c;
    EXPECT_TRUE(c.Parse(text).ok());
    return c;
}

TEST(ServicesConfig, NothingConfiguredIsOffline) {
    const ServicesConfig c = ResolveServicesConfig(File(""), {});
    EXPECT_EQ(c.serverUrl, "");
    EXPECT_EQ(c.webUrl, "");
    EXPECT_EQ(c.checkUrl, "");
    // Unset is not the same as empty: an empty installer is a value of its own.
    EXPECT_FALSE(c.installer.has_value());
    EXPECT_EQ(c.ads, AdsMode::House);
}

TEST(ServicesConfig, PagesAndHealthFollowTheServer) {
    const ServicesConfig c =
        ResolveServicesConfig(File("server_url = http://127.0.0.1:8746/\n"), {});
    // The trailing slash is dropped, so adding /health gives one slash and not two.
    EXPECT_EQ(c.serverUrl, "http://127.0.0.1:8746");
    EXPECT_EQ(c.webUrl, "http://127.0.0.1:8746");
    EXPECT_EQ(c.checkUrl, "http://127.0.0.1:8746/health");
}

TEST(ServicesConfig, FileKeysAndCommandLineOverrides) {
    // Ports 1, 2 and 3 differ so that each address shows which key it came from.
    const auto file = File(
        "server_url = http://127.0.0.1:1\nweb_url = http://127.0.0.1:2\ncheck_url = "
        "http://127.0.0.1:3/ok\n"
        "store = com.amazon.venezia\nads = none\nad_load_seconds = 0.25\n");
    ServicesConfig c = ResolveServicesConfig(file, {});
    EXPECT_EQ(c.webUrl, "http://127.0.0.1:2");
    EXPECT_EQ(c.checkUrl, "http://127.0.0.1:3/ok");
    EXPECT_EQ(c.installer, "com.amazon.venezia");
    EXPECT_EQ(c.ads, AdsMode::None);
    EXPECT_DOUBLE_EQ(c.adLoadSeconds, 0.25);

    // --server moves the pages and the check with it; --store "" is "none".
    c = ResolveServicesConfig(file, {"http://127.0.0.1:9", std::string(), AdsMode::Fail});
    // The file's own web_url (port 2) and check_url (port 3) lose to an overridden server.
    EXPECT_EQ(c.webUrl, "http://127.0.0.1:9");
    EXPECT_EQ(c.checkUrl, "http://127.0.0.1:9/health");
    EXPECT_EQ(c.installer, "");
    EXPECT_EQ(c.ads, AdsMode::Fail);
}

TEST(ServicesConfig, BadValuesKeepDefaultsAndAreNamed) {
    std::string problems;
    const ServicesConfig c =
        ResolveServicesConfig(File("ads = lots\nad_load_seconds = soon\n"), {}, &problems);
    EXPECT_EQ(c.ads, AdsMode::House);
    EXPECT_DOUBLE_EQ(c.adLoadSeconds, 1.0);
    EXPECT_NE(problems.find("ads"), std::string::npos);
    EXPECT_NE(problems.find("ad_load_seconds"), std::string::npos);
}

}  // namespace
}  // namespace pellumo::services
