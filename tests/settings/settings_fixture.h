/*
 * Gives each settings test a scratch directory, fresh records and helpers that reach the profile
 * without going through the settings code. SetUp points the program directory and the user profile
 * into the scratch directory, and TearDown undoes both. The Put helpers seed keys before a load,
 * and the Stored helpers fetch raw bytes after a save, so that widths and terminators can be
 * checked as well as values.
 */
#pragma once
// A program directory of its own and a user profile of its own for each test.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "core/app_records.h"
#include "platform/fixed_text.h"
#include "platform/profile.h"
#include "settings/settings.h"

class SettingsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (std::filesystem::temp_directory_path() / "corvalin-set-XXXXXX").string();
    // mkdtemp replaces the X's in place, so dir_ can take the name only after this call.
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    settings_ = std::make_unique<Settings>();
    globals_ = std::make_unique<AppGlobals>();
    static const char* const names[20] = {"Corvalin", "Frame",   "Drive",    "DrList", "Dir",     "DirCnr1", "DirCnr2",
                                          "DirData1", "DirData2", "LWPB",     "RWPB",   "Win1",    "WinCnr1", "WinData1",
                                          "Win2",     "WinCnr2",  "WinData1", "Button", "Help",    "Panel"};
    for (int i = 0; i < 20; ++i) CopyText(globals_->windowNames[i], names[i]);
    CopyText(globals_->programDirectory, dir_);
    ini_ = dir_ + "/CORVALIN.INI";
    platform::SetUserProfilePath(dir_ + "/user/OS2.INI");
  }
  void TearDown() override {
    platform::SetUserProfilePath("");
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of TearDown.
    std::filesystem::remove_all(dir_, ec);
  }

  std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Writes keys of "Corvalin" into the program's profile.
  void Put(const char* key, const std::string& bytes) {
    HINI h = PrfOpenProfile(0, ini_.c_str());
    // A failed ASSERT leaves this helper only; the calling test goes on with the failure recorded.
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(PrfWriteProfileData(h, "Corvalin", key, bytes.data(), bytes.size()));
    ASSERT_TRUE(PrfCloseProfile(h));
  }
  // Texts are stored with their terminator, so "vi" takes three bytes.
  void PutString(const char* key, const std::string& text) { Put(key, text + '\0'); }
  template <class T>
  void PutValue(const char* key, const T& value) {
    // The width of T becomes the stored width, which lets a test store a value of the wrong size
    // on purpose.
    Put(key, std::string(reinterpret_cast<const char*>(&value), sizeof value));
  }
  std::optional<std::string> Stored(HINI h, const char* app, const char* key) {
    ULONG size = 0;
    // A missing key gives nullopt, which keeps it apart from a stored empty value. With a null key
    // the profile answers its list of key names instead.
    if (!PrfQueryProfileSize(h, app, key, &size)) return std::nullopt;
    std::string out(size, '\0');
    PrfQueryProfileData(h, app, key, out.data(), &size);
    return out;
  }
  std::optional<std::string> StoredInIni(const char* key) {
    HINI h = PrfOpenProfile(0, ini_.c_str());
    EXPECT_NE(h, nullptr);
    if (!h) return std::nullopt;
    auto v = Stored(h, "Corvalin", key);
    PrfCloseProfile(h);
    return v;
  }

  std::string dir_, ini_;
  std::unique_ptr<Settings> settings_;
  std::unique_ptr<AppGlobals> globals_;
};
