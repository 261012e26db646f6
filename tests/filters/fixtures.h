#pragma once
// Media fixtures and file helpers of the filter tests.

#include <cstdint>
#include <string>
#include <vector>

#include "test_media.h"

namespace fxt {

// The media files come from the shared fixture library (test_media.h lists
// them).
using tmedia::Fixture;
using tmedia::FixtureDir;

std::vector<std::uint8_t> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& data);

}  // namespace fxt
