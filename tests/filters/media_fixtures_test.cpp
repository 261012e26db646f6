// The shared media fixtures fail the test that needs them when they cannot
// be made; they never skip it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "test_media.h"

namespace {

TEST(MediaFixtures, AMissingToolFailsWithItsName) {
  const char* path = std::getenv("PATH");
  const std::string saved = path ? path : "";
  setenv("PATH", "/nonexistent", 1);
  std::string message;
  try {
    tmedia::Make("never_made.wav", "-f lavfi -i sine=duration=0.1 OUT");
  } catch (const std::runtime_error& e) {
    message = e.what();
  }
  setenv("PATH", saved.c_str(), 1);
  EXPECT_NE(message.find("ffmpeg tool is missing"), std::string::npos) << message;
}

TEST(MediaFixtures, AFailingRecipeFailsWithTheCommand) {
  EXPECT_THROW(tmedia::Make("broken.wav", "-f lavfi -i no_such_source OUT"), std::runtime_error);
}

}  // namespace
